#include "window/shown_table.h"

#include <algorithm>

#include "order/plan_error.h"
#include "order/table_file.h"
#include "report/plan_error_message.h"
#include "runtime/file_exists.h"
#include "window/pipe_or_device.h"

namespace rebarcut {

namespace {

// Whether a file's rows are all as wide as its header, some with empty cells at their end, as
// a spreadsheet writes every row: saved so again.
bool padded_rows(const std::vector<std::vector<std::string>>& rows, qsizetype width) {
    bool trailing = false;
    for (const auto& row : rows) {
        if (std::all_of(row.begin(), row.end(), [](const std::string& c) { return c.empty(); }))
            continue;
        if (static_cast<qsizetype>(row.size()) != width) return false;
        trailing = trailing || row.back().empty();
    }
    return trailing;
}

}  // namespace

ShownTable read_shown_table(const std::filesystem::path& path, const std::string& name,
                            TableKind kind, const QStringList& default_titles,
                            Encoding default_encoding, std::optional<Encoding> forced) {
    ShownTable shown;
    shown.titles = default_titles;
    TableSource& source = shown.source;
    source.encoding = forced.value_or(default_encoding);
    if (is_pipe_or_device(path)) {
        shown.problems << pipe_or_device_problem(name);
        source.unreadable = true;
        return shown;
    }
    if (!file_exists(path)) return shown;
    try {
        TableFile file = read_table_file(path, name, forced);
        source.encoding = file.encoding;
        source.separator = file.separator;
        if (file.detected) {
            shown.problems << QStringLiteral(
                                  "%1 不是 UTF-8 編碼，已以 Big5 讀取，儲存時也用 Big5。")
                                  .arg(QString::fromStdString(name));
        }
        if (file.ambiguous) {
            shown.problems << QStringLiteral(
                                  "%1 以 UTF-8 和 Big5 都讀得通，已以 UTF-8 讀取；若字不對，"
                                  "是 Big5 檔。")
                                  .arg(QString::fromStdString(name));
        }
        // The reader's own rule tells whether the first row names the columns. A first row the
        // reader would refuse as a header (3450mm,24支 or names it does not know) is shown as a
        // row, where it can be put right; titles cannot be typed.
        std::size_t first = 0;
        std::size_t header_row = 0;
        bool header = !file.rows.empty() && is_header_row(file.rows[0], kind);
        try {
            const TableLayout layout = table_layout(file.rows, kind, name);
            header = layout.has_header;
            header_row = layout.header_row;
        } catch (const PlanError& e) {
            if (header) shown.problems << QString::fromStdString(chinese_message(e.info()));
            header = false;
        }
        if (header) {
            // The title lines above the header stay in the file, above it.
            for (std::size_t r = 0; r < header_row; ++r)
                source.title_rows.push_back(file.rows[r].cells);
            shown.titles.clear();
            for (const std::string& cell : file.rows[header_row].cells)
                shown.titles << QString::fromStdString(cell);
            first = header_row + 1;
        }
        for (std::size_t r = first; r < file.rows.size(); ++r)
            shown.rows.push_back(file.rows[r].cells);
        source.padded = header && padded_rows(shown.rows, shown.titles.size());
    } catch (const PlanError& e) {
        shown.problems << QString::fromStdString(chinese_message(e.info()));
        shown.rows.clear();
        shown.titles = default_titles;
        source = TableSource{};
        source.encoding = forced.value_or(default_encoding);
        source.unreadable = true;
    }
    return shown;
}

}  // namespace rebarcut
