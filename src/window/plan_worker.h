#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>

#include "order/plan_error.h"
#include "report/run_plan.h"
#include "window/worker_thread.h"

namespace rebarcut {

/// What a plan run has shown so far.
struct PlanSnapshot {
    PlanPhase phase = PlanPhase::reading;
    std::int64_t patterns = 0;
    double lower_bound = 0.0;
    double best_cost = 0.0;
};

/// Runs one plan at a time on its own thread (a WorkerThread, as the search worker does) and
/// reports to the window's thread: progress by polling, the end by signal. A thread that cannot
/// start ends the run with plan_failed (cannot_start, or out_of_memory).
class PlanWorker : public QObject {
    Q_OBJECT

public:
    /// What the run's thread does; run_plan by default. Tests put in a run of their own.
    using Job = std::function<PlanOutcome(const PlanSettings&, PlanProgress&)>;

    /// How often the window is shown the run's progress.
    static constexpr int poll_interval_ms = 100;
    explicit PlanWorker(QObject* parent = nullptr);
    ~PlanWorker() override;

    void set_job(Job job) { job_ = std::move(job); }

    /// Starts a run; false, and nothing happens, when one goes on. A thread that cannot start is
    /// the run's failure, reported by signal as any failure.
    bool start(const PlanSettings& settings);
    bool is_running() const { return running_; }
    /// Asks the run to stop; it ends soon after with plan_failed(stopped).
    void request_stop();
    /// Waits at most bound for the run's thread to end; whether it has. Its end is still reported
    /// by signal.
    bool wait_for(std::chrono::milliseconds bound);

signals:
    void progress_polled(const rebarcut::PlanSnapshot& snapshot);
    void plan_completed(const rebarcut::PlanOutcome& outcome);
    void plan_failed(const rebarcut::PlanErrorInfo& info);
    /// A failure that is no PlanError (such as running out of memory); what() of it.
    void plan_broke(const QString& what);

private:
    struct Run;
    void poll();
    void finish();

    Job job_;
    QTimer poll_timer_;
    std::shared_ptr<Run> run_;
    WorkerThread thread_;
    bool running_ = false;
};

}  // namespace rebarcut
