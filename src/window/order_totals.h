#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace rebarcut {

/// The line under the order table: its rows that hold something, and the totals of those whose
/// length and quantity read as numbers: pieces, length, and weight when every such row names a
/// standard size (lengths in millimetres). Rows that do not read are counted apart, so that the
/// totals never pass for the whole order's when they are not.
QString order_totals_text(const QStringList& titles, const QList<QStringList>& rows);

}  // namespace rebarcut
