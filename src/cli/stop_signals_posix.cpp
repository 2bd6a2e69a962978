// The stops of the command line on Linux: signals, taken on a thread of their own.
#include <signal.h>

#include <algorithm>
#include <csignal>
#include <future>
#include <thread>
#include <vector>

#include "cli/command_line.h"

namespace rebarcut {

namespace {

// The first stop decides the exit status; later signals only repeat the request.
std::atomic<int> first_stop_signal{0};
std::atomic<std::atomic<bool>*> stop_flag{nullptr};
static_assert(std::atomic<int>::is_always_lock_free, "used in a signal handler");
static_assert(std::atomic<std::atomic<bool>*>::is_always_lock_free, "used in a signal handler");

extern "C" void ask_to_stop(int signal) {
    int none = 0;
    first_stop_signal.compare_exchange_strong(none, signal);
    if (std::atomic<bool>* stop = stop_flag.load()) stop->store(true, std::memory_order_relaxed);
}

}  // namespace

struct StopsHeldBack::SignalMask {
    sigset_t before;
};

StopsHeldBack::StopsHeldBack() : saved_(std::make_unique<SignalMask>()) {
    sigset_t stops;
    sigemptyset(&stops);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGXCPU}) sigaddset(&stops, signal);
    pthread_sigmask(SIG_BLOCK, &stops, &saved_->before);
}

StopsHeldBack::~StopsHeldBack() { pthread_sigmask(SIG_SETMASK, &saved_->before, nullptr); }

void stop_on_signals(std::atomic<bool>& stop) {
    stop_flag.store(&stop);
    std::signal(SIGINT, ask_to_stop);
    std::signal(SIGTERM, ask_to_stop);
    // A closed terminal would otherwise kill the run and leave its work half done; a hangup
    // that is ignored (nohup) stays ignored.
    const bool hangup_ignored = std::signal(SIGHUP, ask_to_stop) == SIG_IGN;
    if (hangup_ignored) std::signal(SIGHUP, SIG_IGN);
    // A CPU time limit reached ends the run as a stop does (the hard limit kills it later); a
    // file size limit makes the write fail with EFBIG, a failure with a message.
    std::signal(SIGXCPU, ask_to_stop);
    std::signal(SIGXFSZ, SIG_IGN);

    // A library may put its own handler in place for a while (CBC's driver takes SIGINT's for
    // each of its searches), and a stop it took would never reach the run. So the stops are
    // blocked in this thread, and in every thread started from it, and taken by sigwait on a
    // thread of their own; the handlers above serve when that thread cannot start.
    sigset_t stops, before;
    sigemptyset(&stops);
    for (int signal : {SIGINT, SIGTERM, SIGXCPU}) sigaddset(&stops, signal);
    if (!hangup_ignored) sigaddset(&stops, SIGHUP);
    if (pthread_sigmask(SIG_BLOCK, &stops, &before) != 0) return;
    try {
        // Returns once the thread is about to wait: stops sent before that would be taken
        // together, lowest number first, and the first would no longer decide.
        std::promise<void> waiting;
        std::future<void> started = waiting.get_future();
        std::thread([stops, waiting = std::move(waiting)]() mutable {
            waiting.set_value();
            for (;;) {
                int signal = 0;
                if (sigwait(&stops, &signal) != 0) continue;
                // Stops that arrived together (the process held stopped, say) are taken as
                // Linux runs their handlers, highest number first, so that both ways agree on
                // which one decides.
                std::vector<int> together{signal};
                const timespec now{};
                for (int more; (more = sigtimedwait(&stops, nullptr, &now)) > 0;)
                    together.push_back(more);
                std::sort(together.begin(), together.end(), std::greater<>());
                for (int s : together) ask_to_stop(s);
            }
        }).detach();
        started.wait();
    } catch (const std::system_error&) {
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
    }
}

int stopped_status() {
    const int signal = first_stop_signal.load();
    return 128 + (signal != 0 ? signal : SIGINT);
}

}  // namespace rebarcut
