#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "search/search_run.h"
#include "window/pending_quit.h"
#include "window/search_worker.h"

class QLabel;

namespace rebarcut {

class CaptionButton;
class CounterBox;

/// The window: one button that starts a search run and three boxes that show its counts.
class MainWindow : public QWidget {
    Q_OBJECT

public:
    /// Shows a failure to the user; the run has already ended.
    using FailureNotice = std::function<void(const QString& message)>;
    /// Asks whether to stop the run that goes on; true to stop.
    using StopQuestion = std::function<bool()>;
    /// Asks whether to go on with a run that would write what forecast says; true to go on.
    using WriteQuestion = std::function<bool(const Forecast& forecast)>;

    explicit MainWindow(RunSettings settings, QWidget* parent = nullptr);
    ~MainWindow() override;

    /// Replaces the message box of a failed run (tests answer it themselves).
    void set_failure_notice(FailureNotice notice) { failure_notice_ = std::move(notice); }
    /// Replaces the question asked on closing during a run.
    void set_stop_question(StopQuestion question) { stop_question_ = std::move(question); }
    /// Replaces the question asked before a run that would write much; true to go on.
    void set_write_question(WriteQuestion question) { write_question_ = std::move(question); }
    /// How many bytes a run may write without the write question (ask_above_bytes).
    void set_ask_above_bytes(double bytes) { ask_above_bytes_ = bytes; }

    bool is_running() const { return worker_.is_running(); }

    /// Stops a run that goes on, without a question, and quits the application with exit
    /// status 128 + signal once it has ended. Only the first call counts.
    void stop_and_quit(int signal);

    /// Shows the counts a run has reached; a count it has not reached leaves its box as it was.
    void show_progress(const ProgressSnapshot& snapshot);

signals:
    /// A run has ended, completed or not, and the window is idle again.
    void run_ended();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void start_run();
    void show_final(const RunCounts& counts);
    void end_run();
    void show_failure(const QString& message);

    RunSettings settings_;
    SearchWorker worker_;
    // The controls keep their object names (Command1, Picture1 ... Label3) for the layout; the
    // members say what they hold.
    CaptionButton* run_button_;
    CounterBox* total_box_;
    QLabel* total_caption_;
    QLabel* examined_caption_;
    CounterBox* examined_box_;
    QLabel* valid_caption_;
    CounterBox* valid_box_;
    bool button_had_focus_ = false;
    bool closing_ = false;  ///< closing waits for a stopped run to end
    PendingQuit pending_quit_;
    QPointer<QMessageBox> stop_box_;  ///< the question whether to stop, while it is open
    FailureNotice failure_notice_;
    StopQuestion stop_question_;
    WriteQuestion write_question_;
    double ask_above_bytes_;
};

}  // namespace rebarcut
