// The plan window as rebarcut-gui --plan shows it, for a script that drives it with the real
// mouse and keys (plan_window_keys_cases.sh, xdotool under Xvfb): it writes what the script
// cannot see for itself to INFO_FILE several times a second, replaced whole each time:
//   cell R C X Y      the centre of the order table's cell (row R, column C, from 1) on screen
//   rows_visible N    the order table's rows in sight
//   problem TEXT      each problem listed under the tables
//   problem_at K X Y  the centre of the K-th problem of the list on screen
//   current R C       the order table's current cell
//   status TEXT       the status line
// Usage: plan_window_keys DATA_DIR INFO_FILE
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QSaveFile>
#include <QTimer>

#include "window/plan_table.h"
#include "window/plan_window.h"
#include "window/qt_chinese.h"
#include "window/window_lifetime.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    rebarcut::install_qt_chinese(app);
    if (argc != 3) return 2;
    rebarcut::PlanWindow window(rebarcut::plan_settings_for_data_dir(argv[1]));
    rebarcut::tie_process_to_window(window);
    window.show();
    const QString info = QString::fromLocal8Bit(argv[2]);
    auto* order = window.findChild<rebarcut::PlanTable*>(QStringLiteral("OrderTable"));
    auto* problems = window.findChild<QListWidget*>(QStringLiteral("ProblemList"));
    auto* status = window.findChild<QLabel*>(QStringLiteral("StatusLabel"));
    QTimer tell;
    QObject::connect(&tell, &QTimer::timeout, [&] {
        QString text;
        for (const auto& [row, column] : {std::pair{2, 1}, std::pair{6, 2}, std::pair{9, 1}}) {
            const QRect cell = order->visualRect(order->model()->index(row - 1, column - 1));
            if (!cell.isValid()) continue;
            const QPoint at = order->viewport()->mapToGlobal(cell.center());
            text +=
                QStringLiteral("cell %1 %2 %3 %4\n").arg(row).arg(column).arg(at.x()).arg(at.y());
        }
        text += QStringLiteral("rows_visible %1\n")
                    .arg(order->viewport()->height() / std::max(order->rowHeight(0), 1));
        if (problems->isVisible()) {
            for (int i = 0; i < problems->count(); ++i) {
                text += QStringLiteral("problem ") + problems->item(i)->text() + u'\n';
                const QPoint at = problems->viewport()->mapToGlobal(
                    problems->visualItemRect(problems->item(i)).center());
                text += QStringLiteral("problem_at %1 %2 %3\n").arg(i + 1).arg(at.x()).arg(at.y());
            }
        }
        text += QStringLiteral("current %1 %2\n")
                    .arg(order->currentRow() + 1)
                    .arg(order->currentColumn() + 1);
        text += QStringLiteral("status ") + status->text().replace(u'\n', u' ') + u'\n';
        QSaveFile file(info);
        if (!file.open(QIODevice::WriteOnly)) return;
        file.write(text.toUtf8());
        file.commit();
    });
    tell.start(100);
    return QApplication::exec();
}
