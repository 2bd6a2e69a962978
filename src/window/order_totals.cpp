/*
 * Sums up an order table in one line of text: its rows, pieces, total length and, where every size
 * has a known mass, its weight. The titles decide which columns hold length, quantity and size.
 * Each row that is not blank is then either put aside as a total, a heading or unreadable, or
 * added to the sums; those put aside still count as rows and are named at the end.
 */
#include "window/order_totals.h"

#include <QLocale>
#include <optional>

#include "order/table_columns.h"
#include "plan/bar_mass.h"

namespace rebarcut {

namespace {

std::optional<double> number(const QString& text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

}  // namespace

QString order_totals_text(const QStringList& titles, const QList<QStringList>& rows) {
    int length_column = -1, quantity_column = -1, size_column = -1;
    for (int c = 0; c < titles.size(); ++c) {
        const TableColumn role = column_named(titles[c].toStdString(), TableKind::order);
        // The first column of a role is taken; a later one of the same role is ignored.
        if (role == TableColumn::length && length_column < 0) length_column = c;
        if (role == TableColumn::quantity && quantity_column < 0) quantity_column = c;
        if (role == TableColumn::size && size_column < 0) size_column = c;
    }
    int filled = 0, unread = 0, headings = 0, totals = 0;
    double pieces = 0, length = 0, kg = 0;
    bool weighed = true;
    for (const QStringList& row : rows) {
        bool blank = true;
        for (const QString& cell : row) blank = blank && cell.trimmed().isEmpty();
        if (blank) continue;
        ++filled;
        // Sections and totals are read as such by the plan, not as pieces.
        CsvRow cells;
        for (const QString& cell : row) cells.cells.push_back(cell.toStdString());
        if (is_total_row(cells)) {
            ++totals;
            continue;
        }
        if (lone_text_cell(cells) == 0) {
            ++headings;
            continue;
        }
        // value() gives empty text for column -1 or a row too short, so such a row ends up unread.
        const std::optional<double> l = number(row.value(length_column));
        const std::optional<double> q = number(row.value(quantity_column));
        if (!l || !q || length_column < 0 || quantity_column < 0) {
            ++unread;
            continue;
        }
        pieces += *q;
        length += *l * *q;
        const std::optional<UnitMass> mass =
            size_column < 0 ? std::nullopt
                            : nominal_unit_mass(row.value(size_column).toStdString());
        if (!mass) {
            // One size without a known mass drops the weight from the text, as the sum would fall
            // short; the row's pieces and length still count.
            weighed = false;
            continue;
        }
        // The mass is a number with its decimals kept apart: 1560 with 3 decimals is 1.56 kg per
        // metre, so 10 bars of 6000 mm add 6 * 10 * 1.56 = 93.6 kg.
        double per_metre = static_cast<double>(mass->value);
        for (int d = 0; d < mass->decimals; ++d) per_metre /= 10;
        kg += *l / 1000 * *q * per_metre;
    }
    const QLocale locale(QLocale::Chinese, QLocale::Taiwan);
    QString text = QStringLiteral("%1 列").arg(filled);
    // Sums are shown only if some row went into them: 5 rows with one heading, one total and one
    // unread leave 2.
    if (filled > unread + headings + totals) {
        text += QStringLiteral("；共 %1 支，總長 %2")
                    .arg(locale.toString(pieces, 'f', 0),
                         locale.toString(length, 'f', QLocale::FloatingPointShortest));
        if (weighed) text += QStringLiteral("，約 %1 kg").arg(locale.toString(kg, 'f', 1));
    }
    QStringList aside;
    if (headings > 0) aside << QStringLiteral("%1 列分段標題").arg(headings);
    if (totals > 0) aside << QStringLiteral("%1 列合計").arg(totals);
    if (unread > 0) aside << QStringLiteral("%1 列讀不出長度或數量").arg(unread);
    if (!aside.isEmpty()) text += QStringLiteral("（%1，未計入）").arg(aside.join(QStringLiteral("、")));
    return text;
}

}  // namespace rebarcut
