/*
 * Runs a body on a std::thread and queues done to the receiver when it ends, with bounded waits.
 * Owner and thread hold one Shared, whose mutex guards the ended flag and the receiver. A thread
 * still running when its bound is over is detached and keeps that Shared alive by itself.
 */
#include "window/worker_thread.h"

#include <QMetaObject>
#include <new>
#include <system_error>

namespace rebarcut {

WorkerThread::~WorkerThread() {
    forget_receiver();
    release(stop_bound);
}

std::optional<WorkerThread::StartFailure> WorkerThread::start(QObject* receiver,
                                                              std::function<void(const Link&)> body,
                                                              std::function<void()> done) {
    // Assigning to a std::thread that is still joinable ends the program, so the last one is
    // joined or detached first.
    release(stop_bound);
    try {
        auto shared = std::make_shared<Shared>();
        shared->ended = false;
        shared->receiver = receiver;
        thread_ = std::thread([shared, body = std::move(body), done = std::move(done)] {
            body(Link(shared));
            // Held while posting, so forget_receiver() cannot return, and the receiver be
            // destroyed, between the test and the call.
            const std::lock_guard lock(shared->mutex);
            shared->ended = true;
            shared->ended_signal.notify_all();
            // Queued to the receiver, so it is dropped if the receiver goes before it arrives.
            if (shared->receiver != nullptr) {
                QMetaObject::invokeMethod(shared->receiver, done, Qt::QueuedConnection);
            }
        });
        shared_ = std::move(shared);
    } catch (const std::system_error& e) {
        // Without a Shared, wait_for() returns true at once, as nothing runs.
        shared_.reset();
        return StartFailure{e.code().value()};
    } catch (const std::bad_alloc&) {
        shared_.reset();
        return StartFailure{0};
    }
    return std::nullopt;
}

void WorkerThread::Link::post(std::function<void()> what) const {
    const std::lock_guard lock(shared_->mutex);
    if (shared_->receiver != nullptr) {
        QMetaObject::invokeMethod(shared_->receiver, std::move(what), Qt::QueuedConnection);
    }
}

bool WorkerThread::wait_for(std::chrono::milliseconds bound) {
    if (!shared_) return true;
    std::unique_lock lock(shared_->mutex);
    const bool ended =
        shared_->ended_signal.wait_for(lock, bound, [this] { return shared_->ended; });
    lock.unlock();
    // Joins only a thread that has ended, so the bound holds; a later call finds it joined
    // already.
    if (ended && thread_.joinable()) thread_.join();
    return ended;
}

void WorkerThread::forget_receiver() {
    if (!shared_) return;
    const std::lock_guard lock(shared_->mutex);
    shared_->receiver = nullptr;
}

void WorkerThread::release(std::chrono::milliseconds bound) {
    if (!thread_.joinable()) return;
    // A run that does not end in time goes on alone; it holds all it uses.
    if (!wait_for(bound)) thread_.detach();
}

}  // namespace rebarcut
