#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <limits>
#include <memory>
#include <optional>

#include "runtime/run_error.h"
#include "search/run_progress.h"
#include "search/search_run.h"
#include "window/worker_thread.h"

namespace rebarcut {

/// What a run has published so far; a count the run has not reached yet is absent.
struct ProgressSnapshot {
    std::optional<double> total;
    std::optional<double> examined;
    std::uint64_t valid = 0;  ///< 0: no valid pattern yet
};

/// Reads the progress a run has published, from any thread.
ProgressSnapshot snapshot_of(const RunProgress& progress);

/// Runs one search run at a time on its own thread (a WorkerThread, as the plan worker does) and
/// reports to the window's thread: progress by polling, the end by signal. Destroying it stops a
/// run that goes on and waits a bounded time for it. A thread that cannot start ends the run
/// with run_failed (cannot_start, or out_of_memory).
class SearchWorker : public QObject {
    Q_OBJECT

public:
    /// How often the window is shown the run's progress.
    static constexpr int poll_interval_ms = 33;

    explicit SearchWorker(QObject* parent = nullptr);
    ~SearchWorker() override;

    /// Starts a run; false, and nothing happens, when one goes on. A run that would write more
    /// than ask_above_bytes (by its forecast) waits, before its first line, for answer().
    bool start(const RunSettings& settings,
               double ask_above_bytes = std::numeric_limits<double>::infinity());
    /// Answers the last write_question: the run goes on when go is true, else it ends stopped.
    /// Does nothing when no question waits.
    void answer(bool go);
    bool is_running() const { return running_; }
    /// Asks the run to stop; it ends soon after with run_failed(stopped). A question that waits
    /// is answered no.
    void request_stop();
    /// Waits at most timeout for the thread of the last run to end; true when it has. Its end is
    /// still reported by signal.
    bool wait_for(std::chrono::milliseconds timeout);

signals:
    /// The run would write more than it may without asking; answer() it.
    void write_question(const rebarcut::Forecast& forecast);
    void progress_polled(const rebarcut::ProgressSnapshot& snapshot);
    void run_completed(const rebarcut::RunCounts& counts);
    void run_failed(const rebarcut::ErrorInfo& info);
    /// A failure that is no RunError (such as running out of memory); what() of it.
    void run_broke(const QString& what);

private:
    struct Run;
    void poll();
    void finish();

    QTimer poll_timer_;
    std::shared_ptr<Run> run_;
    WorkerThread thread_;
    bool running_ = false;
};

}  // namespace rebarcut
