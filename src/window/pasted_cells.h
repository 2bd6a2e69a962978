#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace rebarcut {

/// The cells of text copied from a spreadsheet: rows end at line ends, cells at tabs; a cell
/// that starts with a double quote runs to its closing quote (doubled quotes inside are one), as
/// spreadsheets quote cells that hold a tab or a line end. A line end inside a cell becomes a
/// blank, since a table cell holds one line. The line end after the last row adds no row.
QList<QStringList> pasted_cells(const QString& text);

}  // namespace rebarcut
