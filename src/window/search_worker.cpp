#include "window/search_worker.h"

#include <condition_variable>
#include <cstdio>
#include <exception>
#include <mutex>

namespace rebarcut {

ProgressSnapshot snapshot_of(const RunProgress& progress) {
    ProgressSnapshot s;
    if (progress.total_known.load(std::memory_order_acquire)) {
        s.total = progress.total.load(std::memory_order_relaxed);
    }
    if (progress.examined_started.load(std::memory_order_acquire)) {
        s.examined = progress.examined.load(std::memory_order_relaxed);
    }
    s.valid = progress.valid.load(std::memory_order_relaxed);
    return s;
}

// What one run's thread shares with the worker; the thread holds it until it ends.
struct SearchWorker::Run {
    RunProgress progress;

    std::mutex question_mutex;
    std::condition_variable question_answered;
    bool asking = false;         ///< guarded by question_mutex
    std::optional<bool> answer;  ///< guarded by question_mutex

    // Written by the run's thread before it ends, read after it.
    std::optional<RunCounts> counts;
    std::optional<ErrorInfo> error;
    QString broke;

    bool stopped() const { return progress.stop_requested.load(std::memory_order_relaxed); }

    // On the run's thread: asks the window's thread and waits for its answer or a stop.
    bool ask(const Forecast& forecast, SearchWorker* worker, const WorkerThread::Link& link) {
        {
            std::lock_guard lock(question_mutex);
            asking = true;
            answer.reset();
        }
        // Posted to the worker, so it is dropped if the worker is being destroyed (which stops).
        link.post([worker, forecast] { emit worker->write_question(forecast); });
        std::unique_lock lock(question_mutex);
        question_answered.wait(lock, [&] { return answer.has_value() || stopped(); });
        asking = false;
        return answer.value_or(false) && !stopped();
    }
};

SearchWorker::SearchWorker(QObject* parent) : QObject(parent) {
    poll_timer_.setInterval(poll_interval_ms);
    connect(&poll_timer_, &QTimer::timeout, this, &SearchWorker::poll);
}

SearchWorker::~SearchWorker() {
    thread_.forget_receiver();
    request_stop();
}

bool SearchWorker::start(const RunSettings& settings, double ask_above_bytes) {
    if (running_) return false;
    running_ = true;
    const auto run = std::make_shared<Run>();
    run_ = run;
    const auto body = [run, settings, ask_above_bytes, this](const WorkerThread::Link& link) {
        const WriteApproval approve = [&](const Forecast& forecast) {
            return !forecast.known || !(forecast.bytes > ask_above_bytes) ||
                   run->ask(forecast, this, link);
        };
        try {
            run->counts = run_search(settings, run->progress, approve);
        } catch (const RunError& e) {
            run->error = e.info();
        } catch (const std::exception& e) {
            // Not worded for the window; the message says a failure happened, stderr what.
            std::fprintf(stderr, "rebarcut-gui: %s\n", e.what());
            run->broke = QString::fromStdString(e.what());
        } catch (...) {
            run->broke = QStringLiteral("?");
        }
    };
    if (const auto failure = thread_.start(this, body, [this] { finish(); })) {
        // No thread (a thread limit, no memory for its stack): the run fails as any run does.
        ErrorInfo info;
        info.kind = failure->error_number != 0 ? ErrorKind::cannot_start : ErrorKind::out_of_memory;
        info.error_number = failure->error_number;
        run->error = info;
        QMetaObject::invokeMethod(this, &SearchWorker::finish, Qt::QueuedConnection);
        return true;
    }
    poll_timer_.start();
    return true;
}

void SearchWorker::request_stop() {
    if (!running_ || !run_) return;
    run_->progress.stop_requested.store(true, std::memory_order_relaxed);
    // Taken so that a question being asked cannot miss the stop between its test and its wait.
    std::lock_guard lock(run_->question_mutex);
    run_->question_answered.notify_all();
}

void SearchWorker::answer(bool go) {
    if (!run_) return;
    std::lock_guard lock(run_->question_mutex);
    if (!run_->asking) return;
    run_->answer = go;
    run_->question_answered.notify_all();
}

bool SearchWorker::wait_for(std::chrono::milliseconds timeout) { return thread_.wait_for(timeout); }

void SearchWorker::poll() {
    if (run_) emit progress_polled(snapshot_of(run_->progress));
}

void SearchWorker::finish() {
    thread_.wait_for(WorkerThread::stop_bound);
    poll_timer_.stop();
    running_ = false;
    // The last published progress first, so a failure leaves the boxes where the run got to.
    poll();
    const std::shared_ptr<Run> run = run_;
    if (run->counts) {
        emit run_completed(*run->counts);
    } else if (run->error) {
        emit run_failed(*run->error);
    } else {
        emit run_broke(run->broke);
    }
}

}  // namespace rebarcut
