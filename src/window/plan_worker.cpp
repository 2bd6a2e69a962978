/*
 * Runs a plan job on a second thread and turns its result into signals on the worker's own thread.
 * start() makes a fresh Run that both sides hold: the job publishes progress there, poll() reads
 * it on each timer tick, and request_stop() sets its stop flag. When the job ends, finish() is
 * queued, waits for the thread and emits the one signal that fits the result.
 */
#include "window/plan_worker.h"

#include <exception>
#include <optional>

namespace rebarcut {

// What one run's thread shares with the worker; the thread holds it until it ends.
struct PlanWorker::Run {
    PlanProgress progress;
    // Written by the run's thread before it ends, read after it.
    std::optional<PlanOutcome> outcome;
    std::optional<PlanErrorInfo> error;
    QString broke;
};

PlanWorker::PlanWorker(QObject* parent) : QObject(parent), job_(run_plan) {
    poll_timer_.setInterval(poll_interval_ms);
    connect(&poll_timer_, &QTimer::timeout, this, &PlanWorker::poll);
}

PlanWorker::~PlanWorker() {
    // The receiver goes first, so a run that ends from here on queues no finish() to a worker
    // being destroyed.
    thread_.forget_receiver();
    request_stop();
}

bool PlanWorker::start(const PlanSettings& settings) {
    if (running_) return false;
    running_ = true;
    const auto run = std::make_shared<Run>();
    run_ = run;
    // Captures copies and the shared Run but not this, since a thread that outlasts the stop bound
    // is detached and may outlive the worker.
    const auto body = [run, settings, job = job_](const WorkerThread::Link&) {
        try {
            run->outcome = job(settings, run->progress);
        } catch (const PlanError& e) {
            run->error = e.info();
        } catch (const std::exception& e) {
            run->broke = QString::fromStdString(e.what());
        } catch (...) {
            run->broke = QStringLiteral("unknown failure");
        }
    };
    if (const auto failure = thread_.start(this, body, [this] { finish(); })) {
        // No thread (a thread limit, no memory for its stack): the run fails as any run does.
        PlanErrorInfo e;
        e.kind =
            failure->error_number != 0 ? PlanErrorKind::cannot_start : PlanErrorKind::out_of_memory;
        e.error_number = failure->error_number;
        run->error = e;
        // Queued, so that start() has returned true before the failure signal comes.
        QMetaObject::invokeMethod(this, &PlanWorker::finish, Qt::QueuedConnection);
        return true;
    }
    poll_timer_.start();
    return true;
}

void PlanWorker::request_stop() {
    if (running_ && run_) run_->progress.stop_requested.store(true, std::memory_order_relaxed);
}

bool PlanWorker::wait_for(std::chrono::milliseconds bound) { return thread_.wait_for(bound); }

void PlanWorker::poll() {
    if (!run_) return;
    const PlanProgress& p = run_->progress;
    PlanSnapshot s;
    s.phase = p.phase.load(std::memory_order_relaxed);
    s.patterns = p.patterns.load(std::memory_order_relaxed);
    s.lower_bound = p.lower_bound.load(std::memory_order_relaxed);
    s.best_cost = p.best_cost.load(std::memory_order_relaxed);
    emit progress_polled(s);
}

void PlanWorker::finish() {
    thread_.wait_for(WorkerThread::stop_bound);
    poll_timer_.stop();
    running_ = false;
    poll();
    // Held in a local because running_ is already false: a slot of the signals below may start the
    // next run, which replaces run_.
    const std::shared_ptr<Run> run = run_;
    if (run->outcome) {
        emit plan_completed(*run->outcome);
    } else if (run->error) {
        emit plan_failed(*run->error);
    } else {
        emit plan_broke(run->broke);
    }
}

}  // namespace rebarcut
