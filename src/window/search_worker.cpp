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

namespace {

/// The answer to a question on the window's thread; shared, so that a run that stops waiting
/// (or a window that has gone) leaves nothing dangling.
struct Answer {
    std::mutex mutex;
    std::condition_variable given;
    std::optional<bool> go_on;
};

}  // namespace

// On the run's thread: posts the question to the window's thread and waits for the answer, or
// for a stop, which cancels the run whatever the answer will be.
bool SearchWorker::ask_large_run(const Forecast& forecast, const RunProgress& progress) {
    auto answer = std::make_shared<Answer>();
    QMetaObject::invokeMethod(
        this,
        [this, forecast, answer] {
            const bool go_on = !question_ || question_(forecast);
            std::lock_guard lock(answer->mutex);
            answer->go_on = go_on;
            answer->given.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock lock(answer->mutex);
    while (!answer->go_on) {
        if (progress.stop_requested.load(std::memory_order_relaxed)) return false;
        answer->given.wait_for(lock, std::chrono::milliseconds(50));
    }
    return *answer->go_on;
}

bool SearchWorker::start(const RunSettings& settings) {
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
        RunSettings asked = settings;
        if (question_) {
            asked.confirm_large_run = [this, progress = progress_.get()](const Forecast& f) {
                return ask_large_run(f, *progress);
            };
        }
        thread_ = std::thread([this, settings = std::move(asked), progress = progress_.get()] {
            try {
                counts_ = run_search(settings, *progress);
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
    if (running_ && progress_) progress_->stop_requested.store(true, std::memory_order_relaxed);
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
