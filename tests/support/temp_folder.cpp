/*
 * Gives a test a scratch folder of its own, with small helpers for files, environment variables
 * and bar list text. The constructor creates the folder and keeps its path, on which the other
 * members build, and the destructor removes it. Files are written and read in binary mode, so line
 * ends stay as the test gave them.
 */
#include "support/temp_folder.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <random>
#include <stdexcept>

#include "runtime/path_text.h"

namespace rebarcut::testing {

namespace fs = std::filesystem;

TempFolder::TempFolder(const fs::path& base) {
    // As mkdtemp does, on every system: a random name, made only where none was.
    static thread_local std::mt19937_64 random{std::random_device{}()};
    static constexpr char letters[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = "rebarcut-test-";
        // sizeof counts the terminating null, so one is taken off and the index runs from 0 to 35.
        for (int i = 0; i < 6; ++i) name += letters[random() % (sizeof letters - 1)];
        std::error_code ec;
        // Creating and testing are one step: false with ec clear means that the folder already
        // exists, and the loop draws another name.
        if (fs::create_directory(base / name, ec)) {
            path_ = base / name;
            return;
        }
        // A real error, such as a missing base, would come back with every name.
        if (ec) break;
    }
    throw std::runtime_error("cannot make a folder in " + path_text(base));
}

fs::path TempFolder::operator/(const std::string& name) const { return path_ / path_from_text(name); }

TempFolder::~TempFolder() {
    std::error_code ec;
    // Tests may leave read-only folders behind; make them writable so they can go.
    for (auto it = fs::recursive_directory_iterator(path_, ec);
         it != fs::recursive_directory_iterator(); ++it) {
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    // The iterator visits only what lies inside, so the folder itself needs its own call.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
}

std::vector<std::string> TempFolder::entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(path_))
        names.push_back(path_text(entry.path().filename()));
    // Directory order is unspecified; sorted names can be compared with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

// On Windows an empty value also removes the variable; elsewhere it sets an empty one.
void set_environment(const char* name, const char* value) {
#ifdef _WIN32
    ::_putenv_s(name, value != nullptr ? value : "");
#else
    if (value != nullptr)
        ::setenv(name, value, 1);
    else
        ::unsetenv(name);
#endif
}

void write_file(const fs::path& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary);
    out << content;
}

// A file that cannot be opened gives an empty string, just as an empty file does.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string bar_list_text(const std::vector<double>& stocks, const std::vector<double>& pieces) {
    char number[32];
    std::string text;
    for (const std::vector<double>* list : {&stocks, &pieces}) {
        text += std::to_string(list->size());
        for (double x : *list) {
            // 17 significant digits identify any double. Stocks 10 and 7 give the line "2,10,7".
            std::snprintf(number, sizeof number, ",%.17g", x);
            text += number;
        }
        text += "\r\n";
    }
    return text;
}

}  // namespace rebarcut::testing
