#include "window/plan_worker.h"

#include <QMetaObject>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>

namespace rebarcut {

// What one run's thread shares with the worker; the thread holds it until it ends.
struct PlanWorker::Run {
    PlanProgress progress;
    std::mutex mutex;
    std::condition_variable ended_signal;
    bool ended = false;
    PlanWorker* receiver = nullptr;  ///< null once the worker no longer wants the end
    // Written by the run's thread before ended is set, read after it.
    std::optional<PlanOutcome> outcome;
    std::optional<PlanErrorInfo> error;
    QString broke;
};

PlanWorker::PlanWorker(QObject* parent) : QObject(parent), job_(run_plan) {
    poll_timer_.setInterval(poll_interval_ms);
    connect(&poll_timer_, &QTimer::timeout, this, &PlanWorker::poll);
}

PlanWorker::~PlanWorker() {
    if (run_) {
        const std::lock_guard lock(run_->mutex);
        run_->receiver = nullptr;
    }
    request_stop();
    release_thread(stop_bound);
}

bool PlanWorker::start(const PlanSettings& settings) {
    if (running_) return false;
    release_thread(stop_bound);
    running_ = true;
    run_ = std::make_shared<Run>();
    run_->receiver = this;
    thread_ = std::thread([run = run_, settings, job = job_] {
        try {
            run->outcome = job(settings, run->progress);
        } catch (const PlanError& e) {
            run->error = e.info();
        } catch (const std::exception& e) {
            run->broke = QString::fromStdString(e.what());
        } catch (...) {
            run->broke = QStringLiteral("unknown failure");
        }
        const std::lock_guard lock(run->mutex);
        run->ended = true;
        run->ended_signal.notify_all();
        // Queued to the worker, so it is dropped if the worker goes away before it arrives.
        if (PlanWorker* worker = run->receiver) {
            QMetaObject::invokeMethod(worker, &PlanWorker::finish, Qt::QueuedConnection);
        }
    });
    poll_timer_.start();
    return true;
}

void PlanWorker::request_stop() {
    if (running_ && run_) run_->progress.stop_requested.store(true, std::memory_order_relaxed);
}

bool PlanWorker::wait_for(std::chrono::milliseconds bound) {
    if (!run_) return true;
    std::unique_lock lock(run_->mutex);
    const bool ended = run_->ended_signal.wait_for(lock, bound, [this] { return run_->ended; });
    lock.unlock();
    if (ended && thread_.joinable()) thread_.join();
    return ended;
}

void PlanWorker::release_thread(std::chrono::milliseconds bound) {
    if (!thread_.joinable()) return;
    // A run that does not end in time goes on alone; it holds all it uses.
    if (!wait_for(bound)) thread_.detach();
}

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
    wait_for(stop_bound);
    poll_timer_.stop();
    running_ = false;
    poll();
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
