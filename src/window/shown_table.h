#pragma once

#include <QString>
#include <QStringList>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "order/table_columns.h"
#include "runtime/encoding.h"

namespace rebarcut {

/// Blank rows a table shows at least, so that there is room to type without adding rows first.
inline constexpr int least_table_rows = 12;

/// How a table's file was read, so that it is saved the same way.
struct TableSource {
    Encoding encoding = Encoding::utf8;
    char separator = ',';
    bool unreadable = false;  ///< the file is there but could not be read: never saved over
    bool padded = false;      ///< its rows are as wide as its header, trailing cells empty
    /// The lines above the header (the job's title and notes), saved back above it.
    std::vector<std::vector<std::string>> title_rows;
};

/// A table file as the plan window shows it: the column titles (the defaults when the file has
/// no header), the rows under them, how it was read, and what the user hears of its reading.
struct ShownTable {
    QStringList titles;
    std::vector<std::vector<std::string>> rows;
    TableSource source;
    QStringList problems;
};

/// Reads a table file for the window. A missing file is an empty table; a named pipe or a
/// device is not read (nothing could stop the wait); a file that does not read is unreadable,
/// its problem said. forced: the encoding the user gave, else UTF-8 or Big5 as the reader finds.
ShownTable read_shown_table(const std::filesystem::path& path, const std::string& name,
                            TableKind kind, const QStringList& default_titles,
                            Encoding default_encoding, std::optional<Encoding> forced);

}  // namespace rebarcut
