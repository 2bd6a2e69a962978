// rebarcut: one search run from the command line.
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

#include "cli/cli_language.h"
#include "cli/command_line.h"
#include "cli/plan_command.h"
#include "cli/progress_line.h"
#include "report/error_message.h"
#include "runtime/json_string.h"
#include "runtime/path_text.h"
#include "runtime/print_form.h"
#include "runtime/run_error.h"
#include "search/search_run.h"

namespace {

using namespace rebarcut;

RunProgress run_progress;

std::string json_number(double x) {
    char buf[32];
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, x).ptr);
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
                json_path_member("solution_file", solution_file).c_str(),
                json_forecast(counts.forecast).c_str());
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
    // Under a Chinese locale the command speaks Traditional Chinese, as the window does.
    const bool chinese = speaks_chinese();
    const auto say = [&](const char* english, const char* traditional_chinese) {
        return std::string(chinese ? traditional_chinese : english);
    };
    CLI::App app{
        say("Finds every valid cutting pattern (0 <= remnant < smallest piece) of the stock and "
            "piece\nlengths in a bar list, writes them to the solution file and prints three "
            "counts:\nthe combination total, the examined count and the valid count.\n"
            "Exit status: 0 done, 1 the run failed, 2 usage error, 130/143/129/152 stopped by\n"
            "SIGINT/SIGTERM/SIGHUP/SIGXCPU (a CPU time limit).",
            "找出鋼筋表中供給尺寸與裁切尺寸的每一個有效裁切組合（0 <= 殘料 < 最短裁切尺寸），寫入\n"
            "解答檔，並印出三個數目：總體裁切組合數目、目前計算組合數目與有效裁切組合數目。\n"
            "結束狀態：0 完成，1 執行失敗，2 用法錯誤，130/143/129/152 因 "
            "SIGINT/SIGTERM/SIGHUP/SIGXCPU（CPU 時間限制）而停止。"),
        "rebarcut"};
    if (chinese) help_in_chinese(app);
    std::string data_dir = path_text(default_data_dir());
    std::string bars, out, encoding = "utf-8";
    bool json = false, quiet = false, forecast_only = false;
    app.add_option("--data-dir", data_dir, say("folder of TRAVONIK.CSV and MORVA.SLU", "TRAVONIK.CSV 與 MORVA.SLU 所在的資料夾"))
        ->capture_default_str()
        ->check(not_empty());
    app.add_option("--bars", bars, say("bar list to read (default: TRAVONIK.CSV in the data folder)",
                       "要讀取的鋼筋表（預設：資料夾中的 TRAVONIK.CSV）"))
        ->check(not_empty());
    app.add_option("--out", out, say("solution file to write (default: MORVA.SLU in the data folder)",
                       "要寫入的解答檔（預設：資料夾中的 MORVA.SLU）"))
        ->check(not_empty());
    app.add_option("--encoding", encoding, say("text of the solution file", "解答檔的編碼"))
        ->check(CLI::IsMember({"utf-8", "big5"}))
        ->capture_default_str();
    app.add_flag("--json", json,
                 say("print the counts as one JSON object", "以一個 JSON 物件印出數目（內容不分語言）"));
    app.add_flag("--quiet", quiet,
                 say("print no progress line and no counts", "不印進度與數目"));
    app.add_flag("--forecast", forecast_only,
                 say("print the combination total and how many valid patterns and bytes the run "
                     "would write; write nothing",
                     "印出總體裁切組合數目，以及執行將寫出的有效組合數與位元組數；不寫入任何檔案"));
    if (const std::optional<int> status = parse_arguments(app, argc, argv)) return *status;

    const bool uses_data_dir = app.count("--bars") == 0 || app.count("--out") == 0;
    if (app.count("--data-dir") == 0 && uses_data_dir && refuse_missing_data_drive(data_dir))
        return exit_failed;
    RunSettings settings = settings_for_data_dir(path_from_text(data_dir));
    if (app.count("--bars") > 0) {
        settings.bars_path = path_from_text(bars);
        settings.bars_name = bars;
    }
    if (app.count("--out") > 0) {
        settings.solution_path = path_from_text(out);
        settings.solution_name = out;
    }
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
            print_error(chinese ? chinese_message(e.info()) : std::string(e.what()));
            return exit_failed;
        }
    }

    if (const std::optional<int> refused = refuse_overlapping_files(
            {{settings.bars_path, app.count("--bars") > 0 ? "--bars" : "the bar list"}},
            {{settings.solution_path, app.count("--out") > 0 ? "--out" : "the solution file"}})) {
        return *refused;
    }

    stop_on_signals(run_progress.stop_requested);
    const bool show_progress = !quiet && ::isatty(STDERR_FILENO);
    ProgressLine progress_line(stderr);
    auto run = run_on_own_thread([&] { return run_search(settings, run_progress); },
                                 [&] {
                                     if (show_progress) progress_line.update(run_progress);
                                 },
                                 "search");
    if (!run) return exit_failed;
    progress_line.clear();

    try {
        const RunCounts counts = run->get();
        if (json) {
            print_json(counts, settings.solution_name);
        } else if (!quiet) {
            print_counts(counts);
        }
        return finish_standard_output();
    } catch (const RunError& e) {
        print_error(chinese ? chinese_message(e.info()) : std::string(e.what()));
        return e.info().kind == ErrorKind::stopped ? stopped_status() : exit_failed;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        print_error(e.what());
        return exit_failed;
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
