#include "window/search_worker.h"

#include <exception>

namespace rebarcut {

ProgressSnapshot snapshot_of(const RunProgress& progress) {
    ProgressSnapshot s;
    if (progress.total_known.load(std::memory_order_relaxed)) {
        s.total = progress.total.load(std::memory_order_relaxed);
    }
    if (progress.examined_started.load(std::memory_order_relaxed)) {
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

bool SearchWorker::start(const RunSettings& settings) {
    if (running_) return false;
    wait();
    running_ = true;
    counts_.reset();
    error_.reset();
    broke_.clear();
    progress_ = std::make_unique<RunProgress>();
    thread_ = std::thread([this, settings, progress = progress_.get()] {
        try {
            counts_ = run_search(settings, *progress);
        } catch (const RunError& e) {
            error_ = e.info();
        } catch (const std::exception& e) {
            broke_ = QString::fromStdString(e.what());
        } catch (...) {
            broke_ = QStringLiteral("unknown failure");
        }
        // Queued to this object, so it is dropped if the worker is already being destroyed.
        QMetaObject::invokeMethod(this, &SearchWorker::finish, Qt::QueuedConnection);
    });
    poll_timer_.start();
    return true;
}

void SearchWorker::request_stop() {
    if (running_ && progress_) progress_->stop_requested.store(true, std::memory_order_relaxed);
}

void SearchWorker::wait() {
    if (thread_.joinable()) thread_.join();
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
