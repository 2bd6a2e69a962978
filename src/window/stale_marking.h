#pragma once

#include <QObject>
#include <QString>

class QLabel;
class QWidget;

namespace rebarcut {

/// Marks a plan's result as stale while it no longer follows the tables: a pale veil greys the
/// result and a notice over its top says why (表格已修改，請重新計算), until a plan of the tables
/// as they are is shown. A run's plan is stale already when the tables were edited while it ran; a
/// stopped or failed run changes nothing, since the plan shown stays the one of its files.
class StaleMarking : public QObject {
    Q_OBJECT

public:
    /// Marks result (a child of a window, whose other children stay as they are).
    explicit StaleMarking(QWidget* result);

    /// The tables (or a setting the plan follows) changed; why is the notice shown.
    void edited(const QString& why = QStringLiteral("表格已修改，請重新計算"));
    /// A run starts from the tables as they are now.
    void run_started();
    /// The run's plan is shown: current unless edited since run_started. Every scroll area of
    /// the result goes to its top, so that the new plan is seen from its beginning.
    void plan_shown();
    /// A plan read back from its files is shown: current when it follows the tables as they are,
    /// else marked with why.
    void plan_read_back(bool follows_tables, const QString& why);

    /// The edits since the plan shown were undone: it follows the tables again.
    void back_to_plan();

    bool is_stale() const { return stale_; }
    /// The notice over the result, shown while stale.
    QLabel* notice() const { return notice_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void mark(const QString& why);
    void clear();
    void place_over_result();

    QWidget* result_;
    QWidget* veil_;  ///< greys the result
    QLabel* notice_;
    bool plan_shown_ = false;
    bool stale_ = false;
    int edits_ = 0;         ///< edits so far
    int edits_at_run_ = 0;  ///< edits when the last run started
    QString last_why_;
};

}  // namespace rebarcut
