#pragma once

#include <QObject>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace rebarcut {

/// One run's thread, as both windows' workers (SearchWorker, PlanWorker) start and end it.
/// - The thread is started under a guard: one that cannot be started (no thread left, no memory
///   for its stack) is the run's failure, reported by start(), never thrown out of a Qt slot.
/// - What the thread needs lives in what its body captures (held by shared_ptr), so a run that
///   does not end in time can be left to end on its own: neither closing a window nor
///   destroying a worker waits for it without a bound.
/// - What the thread tells its worker (post, and done at its end) is queued to the worker's
///   thread, and dropped once the worker has said it no longer listens (forget_receiver) or is
///   gone.
class WorkerThread {
public:
    WorkerThread() = default;
    /// Forgets the receiver and waits at most stop_bound for the thread, then leaves it.
    ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    /// How long destroying a worker waits for a run asked to stop.
    static constexpr std::chrono::milliseconds stop_bound{3000};

    /// Why a thread could not be started.
    struct StartFailure {
        int error_number = 0;  ///< the system's reason; 0 when memory ran out
    };

private:
    struct Shared;

public:
    /// The run's own handle to its receiver, which body gets: what it posts runs on the
    /// receiver's thread, later, unless the receiver no longer listens.
    class Link {
    public:
        explicit Link(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
        void post(std::function<void()> what) const;

    private:
        std::shared_ptr<Shared> shared_;
    };

    /// Starts body on a thread of its own (after the last one has ended or been left); done then
    /// runs on receiver's thread once body has returned. Nothing when it started.
    std::optional<StartFailure> start(QObject* receiver, std::function<void(const Link&)> body,
                                      std::function<void()> done);
    /// Waits at most bound for the thread to end; whether it has (it is then joined).
    bool wait_for(std::chrono::milliseconds bound);
    /// Nothing more is posted to the receiver.
    void forget_receiver();

private:
    struct Shared {
        std::mutex mutex;
        std::condition_variable ended_signal;
        bool ended = true;
        QObject* receiver = nullptr;  ///< null once the receiver no longer listens
    };
    void release(std::chrono::milliseconds bound);

    std::shared_ptr<Shared> shared_;
    std::thread thread_;
};

}  // namespace rebarcut
