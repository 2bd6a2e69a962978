#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "runtime/run_error.h"
#include "search/run_progress.h"
#include "search/search_run.h"

namespace rebarcut {

/// What a run has published so far; a count the run has not reached yet is absent.
struct ProgressSnapshot {
    std::optional<double> total;
    std::optional<double> examined;
    std::uint64_t valid = 0;  ///< 0: no valid pattern yet
};

/// Reads the progress a run has published, from any thread.
ProgressSnapshot snapshot_of(const RunProgress& progress);

/// Runs one search run at a time on its own thread and reports to the window's thread: progress
/// by polling, the end by signal. Destroying it stops a run that goes on and waits for it.
class SearchWorker : public QObject {
    Q_OBJECT

public:
    /// How often the window is shown the run's progress.
    static constexpr int poll_interval_ms = 33;

    explicit SearchWorker(QObject* parent = nullptr);
    ~SearchWorker() override;

    /// Asks, on the window's thread, whether a run that would write more than 1 GB goes on.
    using LargeRunQuestion = std::function<bool(const Forecast& forecast)>;
    /// Sets the question; without one, every run goes on.
    void set_large_run_question(LargeRunQuestion question) { question_ = std::move(question); }

    /// Starts a run; false, and nothing happens, when one goes on.
    bool start(const RunSettings& settings);
    bool is_running() const { return running_; }
    /// Asks the run to stop; it ends soon after with run_failed(stopped).
    void request_stop();
    /// Blocks until the thread of the last run has ended; its end is still reported by signal.
    void wait();
    /// Like wait(), but gives up after timeout; true when the thread has ended.
    bool wait_for(std::chrono::milliseconds timeout);

signals:
    void progress_polled(const rebarcut::ProgressSnapshot& snapshot);
    void run_completed(const rebarcut::RunCounts& counts);
    void run_failed(const rebarcut::ErrorInfo& info);
    /// A failure that is no RunError (such as running out of memory); what() of it.
    void run_broke(const QString& what);

private:
    bool ask_large_run(const Forecast& forecast, const RunProgress& progress);
    void poll();
    void finish();

    LargeRunQuestion question_;
    QTimer poll_timer_;
    std::unique_ptr<RunProgress> progress_;
    std::thread thread_;
    bool running_ = false;
    std::mutex end_mutex_;
    std::condition_variable end_signal_;
    bool thread_ended_ = true;  ///< guarded by end_mutex_

    // Written by the run's thread before it posts finish(), read after it on the window's thread.
    std::optional<RunCounts> counts_;
    std::optional<ErrorInfo> error_;
    QString broke_;
};

}  // namespace rebarcut
