#pragma once

#include <CLI/CLI.hpp>
#include <atomic>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace rebarcut {

/// What both commands share: options, standard output, signals, the run's thread, exit codes.

/// Exit statuses of both commands (a stop is 128 + its signal).
inline constexpr int exit_done = 0;
inline constexpr int exit_failed = 1;
inline constexpr int exit_usage = 2;

/// A usage error for an option given an empty value ("--out=", "--out ''"), which names no
/// file: 2 after its message, or nothing. CLI11 would take "--out=" to want the next argument,
/// so the "=" form is caught before it parses.
std::optional<int> refuse_empty_values(int argc, char** argv);

/// CLI11's check that an option's value is not empty.
CLI::Validator not_empty();

/// Parses argv; the exit status when the command ends here (help: 0; a usage error: 2).
std::optional<int> parse_arguments(CLI::App& app, int argc, char** argv);

/// CLI11's own words of the help (usage, options, the help flag) in Traditional Chinese.
void help_in_chinese(CLI::App& app);

/// A file the command reads or writes, as the user named it.
struct NamedFile {
    std::filesystem::path path;
    std::string option;  ///< how the user named it ("--plan", or the default's file name)
};

/// A usage error (2, after its message) when an output is the same file as an input or as
/// another output: the same device and inode where the file exists, else the same path.
std::optional<int> refuse_overlapping_files(const std::vector<NamedFile>& inputs,
                                            const std::vector<NamedFile>& outputs);

/// A usage error of the default data folder on a drive this computer lacks (D:\Qarvel\DATA-EXE
/// on Windows without a D: drive): true after a message that says how to name another with
/// --data-dir, so that nothing is looked for or written elsewhere in silence.
bool refuse_missing_data_drive(const std::string& data_dir);

/// Flushes and closes standard output: 0, or 1 with a message when what the command printed
/// was lost (a full disk, a closed pipe), since what it prints is its result.
int finish_standard_output();

/// Makes SIGINT, SIGTERM, SIGHUP (unless ignored, as by nohup) and SIGXCPU (a CPU time limit)
/// set stop, and ignores SIGXFSZ so that a write past the file size limit fails with a
/// message. The first signal decides the exit status (stopped_status). Call it before any
/// other thread starts: the stops are taken on a thread of its own, so that no handler a library
/// puts in place for a while can take one.
void stop_on_signals(std::atomic<bool>& stop);

/// 128 + the first stop signal taken (SIGINT when none was).
int stopped_status();

/// Prints "rebarcut: what" on standard error.
void print_error(const std::string& what);

/// While one is alive, the stops are held back in this thread and so in any thread it starts:
/// they are taken where stop_on_signals takes them (on Linux, signals blocked; on Windows, where
/// a console handler has a thread of its own, nothing to do).
class StopsHeldBack {
public:
    StopsHeldBack();
    ~StopsHeldBack();
    StopsHeldBack(const StopsHeldBack&) = delete;
    StopsHeldBack& operator=(const StopsHeldBack&) = delete;

private:
    struct SignalMask;
    std::unique_ptr<SignalMask> saved_;
};

/// Runs job on a thread of its own, started with the stops held back so that they are taken
/// where stop_on_signals takes them (in one order), and waits for it, calling tick every 100 ms.
/// When the thread cannot be started, prints "cannot start the <what>: <reason>" and gives
/// nothing.
template <typename Job, typename Tick>
std::optional<std::future<std::invoke_result_t<Job>>> run_on_own_thread(Job job, Tick tick,
                                                                        const char* what) {
    std::future<std::invoke_result_t<Job>> run;
    std::optional<std::system_error> failed;
    {
        const StopsHeldBack held;
        try {
            run = std::async(std::launch::async, std::move(job));
        } catch (const std::system_error& e) {
            failed = e;
        }
    }
    if (failed) {
        print_error(std::string("cannot start the ") + what + ": " + failed->code().message());
        return std::nullopt;
    }
    while (run.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) tick();
    return run;
}

}  // namespace rebarcut
