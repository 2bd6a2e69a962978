// rebarcut: one search run from the command line.
#include <pthread.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <future>
#include <new>
#include <string>
#include <string_view>
#include <system_error>

#include "cli/plan_command.h"
#include "cli/progress_line.h"
#include "runtime/print_form.h"
#include "runtime/run_error.h"
#include "search/search_run.h"

namespace {

using namespace rebarcut;

RunProgress run_progress;
// The first stop decides the exit status; later signals only repeat the request.
std::atomic<int> stop_signal{0};
static_assert(std::atomic<int>::is_always_lock_free, "used in a signal handler");

extern "C" void ask_to_stop(int signal) {
    int none = 0;
    stop_signal.compare_exchange_strong(none, signal);
    run_progress.stop_requested.store(true, std::memory_order_relaxed);
}

// An option given an empty value ("--out=", "--out ''") names no file: a usage error. CLI11
// would take "--out=" to want the next argument, so the "=" form is caught before it parses.
const char* empty_equals_option(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--") break;
        if (arg.size() > 3 && arg.starts_with("--") && arg.ends_with('=') &&
            arg.find('=') == arg.size() - 1) {
            return argv[i];
        }
    }
    return nullptr;
}

CLI::Validator not_empty() {
    return CLI::Validator(
        [](const std::string& value) {
            return value.empty() ? std::string("the value is empty") : std::string();
        },
        "", "NOT_EMPTY");
}

// The counts are the run's result: losing them (a full disk, a closed pipe) is a failure.
int finish_standard_output() {
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0 || std::fclose(stdout) != 0) {
        ErrorInfo e;
        e.kind = ErrorKind::cannot_write;
        e.file = "standard output";
        e.error_number = errno != 0 ? errno : EIO;
        std::fprintf(stderr, "rebarcut: %s\n", english_message(e).c_str());
        return 1;
    }
    return 0;
}

std::string json_number(double x) {
    char buf[32];
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, x).ptr);
}

// The length of the well-formed UTF-8 sequence at the start of s (no overlong form, no
// surrogate, nothing beyond U+10FFFF), or 0 when there is none.
std::size_t utf8_sequence_length(std::string_view s) {
    const auto byte = [&s](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char c = byte(0);
    if (c < 0x80) return 1;
    std::size_t size = 0;
    unsigned char low = 0x80, high = 0xBF;  // the allowed range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
        size = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        size = 3;
        if (c == 0xE0) low = 0xA0;
        if (c == 0xED) high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        size = 4;
        if (c == 0xF0) low = 0x90;
        if (c == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (s.size() < size || byte(1) < low || byte(1) > high) return 0;
    for (std::size_t i = 2; i < size; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
    }
    return size;
}

// A JSON string of s. A path is bytes and need not be UTF-8, which JSON text must be: each byte
// that is not part of a well-formed UTF-8 sequence becomes U+FFFD, and replaced tells so.
std::string json_string(std::string_view s, bool* replaced = nullptr) {
    std::string out = "\"";
    while (!s.empty()) {
        const unsigned char c = static_cast<unsigned char>(s.front());
        const std::size_t size = utf8_sequence_length(s);
        if (size == 0) {
            out += "\\ufffd";
            if (replaced != nullptr) *replaced = true;
            s.remove_prefix(1);
            continue;
        }
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out.append(s.substr(0, size));
        }
        s.remove_prefix(size);
    }
    return out + '"';
}

std::string hex_of(std::string_view bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// The solution file's member(s): "solution_file", and when its path is not UTF-8 (so the string
// had to replace bytes) also "solution_file_hex", the path's exact bytes in hexadecimal.
std::string json_solution_file(const std::string& path) {
    bool replaced = false;
    std::string members = "\"solution_file\": " + json_string(path, &replaced);
    if (replaced) members += ", \"solution_file_hex\": \"" + hex_of(path) + "\"";
    return members;
}

void print_counts(const RunCounts& counts) {
    const Value valid =
        counts.valid == 0 ? Value::empty() : Value(static_cast<double>(counts.valid));
    std::printf("\u7E3D\u9AD4\u88C1\u5207\u7D44\u5408\u6578\u76EE%s\n",
                print_form(counts.total).c_str());
    std::printf("\u76EE\u524D\u8A08\u7B97\u7D44\u5408\u6578\u76EE%s\n",
                print_form(counts.examined).c_str());
    std::printf("\u6709\u6548\u88C1\u5207\u7D44\u5408\u6578\u76EE%s\n", print_form(valid).c_str());
}

std::string json_forecast(const Forecast& f) {
    return "{\"valid\": " + json_number(f.valid) + ", \"bytes\": " + json_number(f.bytes) +
           ", \"exact\": " + (f.exact ? "true" : "false") + "}";
}

void print_json(const RunCounts& counts, const std::string& solution_file) {
    std::printf("{\"total\": %s, \"examined\": %s, \"valid\": %llu, %s, \"forecast\": %s}\n",
                json_number(counts.total).c_str(), json_number(counts.examined).c_str(),
                static_cast<unsigned long long>(counts.valid),
                json_solution_file(solution_file).c_str(), json_forecast(counts.forecast).c_str());
}

// The forecast in words: exact counts in full, estimates rounded.
void print_forecast(const RunCounts& counts) {
    const Forecast& f = counts.forecast;
    std::printf("\u7E3D\u9AD4\u88C1\u5207\u7D44\u5408\u6578\u76EE%s\n",
                print_form(counts.total).c_str());
    if (f.exact) {
        std::printf("valid patterns: %s (exact)\n", f.valid_exact.to_string().c_str());
        if (f.bytes_exact_known) {
            std::printf("bytes: %s (exact, %s)\n", f.bytes_exact.to_string().c_str(),
                        size_words(f.bytes).c_str());
        } else {
            std::printf("bytes: about %.2G (serial numbers past 10^15 vary in width)\n", f.bytes);
        }
    } else {
        // With the proven lower bound, which the disk guard holds against the disk.
        if (f.valid_at_least >= 1) {
            std::printf("valid patterns: about %s (at least %s)\n", count_words(f.valid).c_str(),
                        count_words(f.valid_at_least).c_str());
        } else {
            std::printf("valid patterns: about %s (no lower bound)\n",
                        count_words(f.valid).c_str());
        }
        std::printf("bytes: about %.2G (%s; at least %s)\n", f.bytes, size_words(f.bytes).c_str(),
                    size_words(f.bytes_at_least).c_str());
    }
}

int run_command_line(int argc, char** argv) {
    if (argc > 1 && std::string_view(argv[1]) == "plan") return plan_command(argc - 1, argv + 1);
    CLI::App app{
        "Finds every valid cutting pattern (0 <= remnant < smallest piece) of the stock and piece\n"
        "lengths in a bar list, writes them to the solution file and prints three counts:\n"
        "the combination total, the examined count and the valid count.\n"
        "Exit status: 0 done, 1 the run failed, 2 usage error, 130/143/129/152 stopped by\n"
        "SIGINT/SIGTERM/SIGHUP/SIGXCPU (a CPU time limit).",
        "rebarcut"};
    std::string data_dir = default_data_dir().string();
    std::string bars, out, encoding = "utf-8";
    bool json = false, quiet = false, forecast_only = false;
    app.add_option("--data-dir", data_dir, "folder of TRAVONIK.CSV and MORVA.SLU")
        ->capture_default_str()
        ->check(not_empty());
    app.add_option("--bars", bars, "bar list to read (default: TRAVONIK.CSV in the data folder)")
        ->check(not_empty());
    app.add_option("--out", out, "solution file to write (default: MORVA.SLU in the data folder)")
        ->check(not_empty());
    app.add_option("--encoding", encoding, "text of the solution file")
        ->check(CLI::IsMember({"utf-8", "big5"}))
        ->capture_default_str();
    app.add_flag("--json", json, "print the counts as one JSON object");
    app.add_flag("--quiet", quiet, "print no progress line and no counts");
    app.add_flag("--forecast", forecast_only,
                 "print the combination total and how many valid patterns and bytes the run "
                 "would write; write nothing");
    if (const char* arg = empty_equals_option(argc, argv)) {
        std::fprintf(stderr, "%s: the value is empty\nRun with --help for more information.\n",
                     arg);
        return 2;
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int code = app.exit(e);
        return code == 0 ? 0 : 2;
    }

    RunSettings settings = settings_for_data_dir(data_dir);
    if (app.count("--bars") > 0) settings.bars_path = settings.bars_name = bars;
    if (app.count("--out") > 0) settings.solution_path = settings.solution_name = out;
    settings.encoding = encoding == "big5" ? Encoding::big5 : Encoding::utf8;

    if (forecast_only) {
        try {
            const RunCounts counts = forecast_search(settings);
            if (json) {
                std::printf("{\"total\": %s, \"forecast\": %s}\n",
                            json_number(counts.total).c_str(),
                            json_forecast(counts.forecast).c_str());
            } else {
                print_forecast(counts);
            }
            return finish_standard_output();
        } catch (const RunError& e) {
            std::fprintf(stderr, "rebarcut: %s\n", e.what());
            return 1;
        }
    }

    std::signal(SIGINT, ask_to_stop);
    std::signal(SIGTERM, ask_to_stop);
    // A closed terminal would otherwise kill the run and leave its temporary file behind; a
    // hangup that is ignored (nohup) stays ignored.
    if (std::signal(SIGHUP, ask_to_stop) == SIG_IGN) std::signal(SIGHUP, SIG_IGN);
    // A CPU time limit reached ends the run as a stop does (the hard limit kills it later);
    // a file size limit makes the write fail with EFBIG, a failure with a message.
    std::signal(SIGXCPU, ask_to_stop);
    std::signal(SIGXFSZ, SIG_IGN);

    // The stop signals are taken on this thread alone, so they come in one order: the search's
    // thread starts with them blocked.
    sigset_t stops, before;
    sigemptyset(&stops);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGXCPU}) sigaddset(&stops, signal);
    pthread_sigmask(SIG_BLOCK, &stops, &before);
    std::future<RunCounts> run;
    try {
        run = std::async(std::launch::async, [&] { return run_search(settings, run_progress); });
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
    } catch (const std::system_error& e) {
        ErrorInfo info;
        info.kind = ErrorKind::cannot_start;
        info.error_number = e.code().value();
        std::fprintf(stderr, "rebarcut: %s\n", english_message(info).c_str());
        return 1;
    }
    const bool show_progress = !quiet && ::isatty(STDERR_FILENO);
    ProgressLine progress_line(stderr);
    while (run.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
        if (show_progress) progress_line.update(run_progress);
    }
    progress_line.clear();

    try {
        const RunCounts counts = run.get();
        if (json) {
            print_json(counts, settings.solution_name);
        } else if (!quiet) {
            print_counts(counts);
        }
        return finish_standard_output();
    } catch (const RunError& e) {
        std::fprintf(stderr, "rebarcut: %s\n", e.what());
        if (e.info().kind == ErrorKind::stopped) {
            const int signal = stop_signal.load();
            return 128 + (signal != 0 ? signal : SIGINT);
        }
        return 1;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "rebarcut: %s\n", e.what());
        return 1;
    }
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return run_command_line(argc, argv);
    } catch (const std::bad_alloc&) {
        // Wording the error may itself need memory: a fixed text, written unbuffered.
        std::fputs("rebarcut: there is not enough memory for the run\n", stderr);
        return 1;
    }
}
