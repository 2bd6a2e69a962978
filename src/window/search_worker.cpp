#include "window/search_worker.h"

#include <cstdio>
#include <exception>
#include <new>
#include <system_error>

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

SearchWorker::SearchWorker(QObject* parent) : QObject(parent) {
    poll_timer_.setInterval(poll_interval_ms);
    connect(&poll_timer_, &QTimer::timeout, this, &SearchWorker::poll);
}

SearchWorker::~SearchWorker() {
    request_stop();
    wait();
}

bool SearchWorker::start(const RunSettings& settings, double ask_above_bytes) {
    if (running_) return false;
    wait();
    running_ = true;
    counts_.reset();
    error_.reset();
    broke_.clear();
    {
        std::lock_guard lock(end_mutex_);
        thread_ended_ = false;
    }
    try {
        progress_ = std::make_unique<RunProgress>();
        thread_ = std::thread([this, settings, ask_above_bytes, progress = progress_.get()] {
            const WriteApproval approve = [&](const Forecast& forecast) {
                return !forecast.known || !(forecast.bytes > ask_above_bytes) ||
                       ask(forecast, *progress);
            };
            try {
                counts_ = run_search(settings, *progress, approve);
            } catch (const RunError& e) {
                error_ = e.info();
            } catch (const std::exception& e) {
                // Not worded for the window; the message says a failure happened, stderr what.
                std::fprintf(stderr, "rebarcut-gui: %s\n", e.what());
                broke_ = QString::fromStdString(e.what());
            } catch (...) {
                broke_ = QStringLiteral("?");
            }
            {
                std::lock_guard lock(end_mutex_);
                thread_ended_ = true;
            }
            end_signal_.notify_all();
            // Queued to this object, so it is dropped if the worker is already being destroyed.
            QMetaObject::invokeMethod(this, &SearchWorker::finish, Qt::QueuedConnection);
        });
    } catch (const std::exception& e) {
        // No thread (a thread limit, no memory for its stack): the run fails as any run does.
        ErrorInfo info;
        const auto* system = dynamic_cast<const std::system_error*>(&e);
        if (system != nullptr) {
            info.kind = ErrorKind::cannot_start;
            info.error_number = system->code().value();
        } else {
            info.kind = ErrorKind::out_of_memory;
        }
        error_ = info;
        {
            std::lock_guard lock(end_mutex_);
            thread_ended_ = true;
        }
        QMetaObject::invokeMethod(this, &SearchWorker::finish, Qt::QueuedConnection);
        return true;
    }
    poll_timer_.start();
    return true;
}

void SearchWorker::request_stop() {
    if (!running_ || !progress_) return;
    progress_->stop_requested.store(true, std::memory_order_relaxed);
    // Taken so that a question being asked cannot miss the stop between its test and its wait.
    std::lock_guard lock(question_mutex_);
    question_answered_.notify_all();
}

void SearchWorker::answer(bool go) {
    std::lock_guard lock(question_mutex_);
    if (!asking_) return;
    answer_ = go;
    question_answered_.notify_all();
}

// On the run's thread: asks the window's thread and waits for its answer or a stop.
bool SearchWorker::ask(const Forecast& forecast, const RunProgress& progress) {
    {
        std::lock_guard lock(question_mutex_);
        asking_ = true;
        answer_.reset();
    }
    // Queued to this object, so it is dropped if the worker is being destroyed (which stops).
    QMetaObject::invokeMethod(
        this, [this, forecast] { emit write_question(forecast); }, Qt::QueuedConnection);
    std::unique_lock lock(question_mutex_);
    const auto stopped = [&] { return progress.stop_requested.load(std::memory_order_relaxed); };
    question_answered_.wait(lock, [&] { return answer_.has_value() || stopped(); });
    asking_ = false;
    return answer_.value_or(false) && !stopped();
}

void SearchWorker::wait() {
    if (thread_.joinable()) thread_.join();
}

bool SearchWorker::wait_for(std::chrono::milliseconds timeout) {
    std::unique_lock lock(end_mutex_);
    if (!end_signal_.wait_for(lock, timeout, [this] { return thread_ended_; })) return false;
    lock.unlock();
    wait();
    return true;
}

void SearchWorker::poll() {
    if (progress_) emit progress_polled(snapshot_of(*progress_));
}

void SearchWorker::finish() {
    wait();
    poll_timer_.stop();
    running_ = false;
    // The last published progress first, so a failure leaves the boxes where the run got to.
    poll();
    if (counts_) {
        emit run_completed(*counts_);
    } else if (error_) {
        emit run_failed(*error_);
    } else {
        emit run_broke(broke_);
    }
}

}  // namespace rebarcut
