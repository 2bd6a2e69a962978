#include "cli/command_line.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <future>
#include <string_view>
#include <thread>
#include <vector>

#include "files/file_identity.h"
#include "runtime/run_error.h"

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

std::optional<int> refuse_empty_values(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--") break;
        if (arg.size() > 3 && arg.starts_with("--") && arg.ends_with('=') &&
            arg.find('=') == arg.size() - 1) {
            std::fprintf(stderr, "%s: the value is empty\nRun with --help for more information.\n",
                         argv[i]);
            return exit_usage;
        }
    }
    return std::nullopt;
}

CLI::Validator not_empty() {
    return CLI::Validator(
        [](const std::string& value) {
            return value.empty() ? std::string("the value is empty") : std::string();
        },
        "", "NOT_EMPTY");
}

std::optional<int> parse_arguments(CLI::App& app, int argc, char** argv) {
    if (const std::optional<int> refused = refuse_empty_values(argc, argv)) return refused;
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int code = app.exit(e);
        return code == 0 ? exit_done : exit_usage;
    }
    return std::nullopt;
}

std::optional<int> refuse_overlapping_files(const std::vector<NamedFile>& inputs,
                                            const std::vector<NamedFile>& outputs) {
    for (std::size_t o = 0; o < outputs.size(); ++o) {
        const auto refuse = [&](const NamedFile& other, const char* what) {
            std::fprintf(stderr,
                         "%s %s: the same file as %s %s; writing it would replace that %s\n",
                         outputs[o].option.c_str(), outputs[o].path.c_str(), other.option.c_str(),
                         other.path.c_str(), what);
            return exit_usage;
        };
        for (const NamedFile& input : inputs) {
            if (same_file(outputs[o].path, input.path)) return refuse(input, "input");
        }
        for (std::size_t p = 0; p < o; ++p) {
            if (same_file(outputs[o].path, outputs[p].path)) return refuse(outputs[p], "output");
        }
    }
    return std::nullopt;
}

int finish_standard_output() {
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0 || std::fclose(stdout) != 0) {
        ErrorInfo e;
        e.kind = ErrorKind::cannot_write;
        e.file = "standard output";
        e.error_number = errno != 0 ? errno : EIO;
        print_error(english_message(e));
        return exit_failed;
    }
    return exit_done;
}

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

void print_error(const std::string& what) { std::fprintf(stderr, "rebarcut: %s\n", what.c_str()); }

}  // namespace rebarcut
