/*
 * Holds the steps a command runs around its work: checks on arguments and paths before it, the
 * closing of standard output after it. The checks that give an optional exit status print their
 * own message first, so a caller returns that status as it stands and goes on when there is none.
 * Error messages go to standard error, which leaves standard output to the command's result.
 */
#include "cli/command_line.h"

#include <cerrno>
#include <string_view>
#include <vector>

#include "cli/cli_language.h"
#include "files/file_identity.h"
#include "runtime/path_text.h"
#include "runtime/run_error.h"

namespace rebarcut {

std::optional<int> refuse_empty_values(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--") break;
        // The first '=' must also be the last character: "--out=" is refused, while "--out=a=" has
        // a value and passes. The length test lets a bare "--=" through to CLI11.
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
        // exit prints the help or the error; CLI11's own nonzero codes, from 100 up, all become 2.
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
                         outputs[o].option.c_str(), path_text(outputs[o].path).c_str(),
                         other.option.c_str(), path_text(other.path).c_str(), what);
            return exit_usage;
        };
        for (const NamedFile& input : inputs) {
            if (same_file(outputs[o].path, input.path)) return refuse(input, "input");
        }
        // Comparing only with earlier outputs meets each pair once and never an output with
        // itself.
        for (std::size_t p = 0; p < o; ++p) {
            if (same_file(outputs[o].path, outputs[p].path)) return refuse(outputs[p], "output");
        }
    }
    return std::nullopt;
}

bool refuse_missing_data_drive(const std::string& data_dir) {
    const std::filesystem::path folder = path_from_text(data_dir);
    if (!folder.has_root_name()) return false;  // no drives where paths have no drive letter
    std::error_code ec;
    // The root directory is joined on because "D:" alone means the current folder of that drive on
    // Windows. With ec given, a failed query throws nothing and counts as missing.
    if (std::filesystem::exists(folder.root_name() / folder.root_directory(), ec)) return false;
    const std::string drive = path_text(folder.root_name());
    print_error(speaks_chinese()
                    ? "資料夾 " + data_dir + " 所在的磁碟機 " + drive +
                          " 不存在於這台電腦；請以 --data-dir 指定資料夾（例如 --data-dir "
                          "C:\\Qarvel\\DATA-EXE）"
                    : "the data folder " + data_dir + " is on drive " + drive +
                          ", which this computer does not have; name the folder of the files "
                          "with --data-dir (for example --data-dir C:\\Qarvel\\DATA-EXE)");
    return true;
}

int finish_standard_output() {
    // ferror catches a write lost earlier even when this flush succeeds; fclose comes last because
    // it can still report a failure.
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

void print_error(const std::string& what) { std::fprintf(stderr, "rebarcut: %s\n", what.c_str()); }

void help_in_chinese(CLI::App& app) {
    app.get_formatter()->label("Usage", "用法");
    app.get_formatter()->label("OPTIONS", "選項");
    app.get_formatter()->label("TEXT", "文字");
    // Defaults reach only options added afterwards, so this must run before the command adds its
    // own.
    app.option_defaults()->group("選項");
    app.set_help_flag("-h,--help", "顯示這份說明後結束");
}

}  // namespace rebarcut
