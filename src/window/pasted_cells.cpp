#include "window/pasted_cells.h"

namespace rebarcut {

QList<QStringList> pasted_cells(const QString& text) {
    QList<QStringList> rows;
    QStringList row;
    QString cell;
    bool row_open = false;
    qsizetype i = 0;
    const qsizetype n = text.size();
    const auto end_row = [&] {
        row.append(cell);
        rows.append(row);
        row.clear();
        cell.clear();
        row_open = false;
    };
    while (i < n) {
        const QChar c = text[i];
        if (c == u'"' && cell.isEmpty()) {
            // A quoted cell; without its closing quote the rest of the text is the cell.
            ++i;
            while (i < n) {
                if (text[i] == u'"') {
                    if (i + 1 < n && text[i + 1] == u'"') {
                        cell += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                const QChar q = text[i++];
                if (q == u'\r' || q == u'\n') {
                    if (q == u'\r' && i < n && text[i] == u'\n') ++i;
                    cell += u' ';
                } else {
                    cell += q;
                }
            }
            row_open = true;
            continue;
        }
        ++i;
        if (c == u'\t') {
            row.append(cell);
            cell.clear();
            row_open = true;
        } else if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i < n && text[i] == u'\n') ++i;
            end_row();
        } else {
            cell += c;
            row_open = true;
        }
    }
    if (row_open || !row.isEmpty()) end_row();
    return rows;
}

}  // namespace rebarcut
