#include "files/file_identity.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <string>
#include <system_error>
#include <unordered_set>
#include <vector>

namespace rebarcut {

namespace fs = std::filesystem;

namespace {

char folded(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool has_letter(const std::string& name) {
    for (char c : name)
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
    return false;
}

std::string case_swapped(std::string name) {
    for (char& c : name) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        else if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return name;
}

// The path to compare when the file does not exist (yet): the folder's real path and the name.
fs::path comparable(const fs::path& path) {
    std::error_code ec;
    const fs::path absolute = fs::absolute(path, ec);
    const fs::path real = fs::weakly_canonical(absolute, ec);
    return ec ? absolute.lexically_normal() : real;
}

fs::path folder_of(const fs::path& path) {
    return path.parent_path().empty() ? fs::path(".") : path.parent_path();
}

bool same_folder(const fs::path& a, const fs::path& b) {
    struct stat sa {
    }, sb{};
    if (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
        sa.st_ino == sb.st_ino) {
        return true;
    }
    return comparable(a) == comparable(b);
}

}  // namespace

std::optional<int> named_descriptor(const fs::path& path) {
    const std::string text = resolve_links(path).lexically_normal().string();
    const std::string own = "/proc/" + std::to_string(::getpid()) + "/fd/";
    for (const std::string& prefix :
         {std::string("/proc/self/fd/"), own, std::string("/dev/fd/")}) {
        if (text.size() <= prefix.size() || text.compare(0, prefix.size(), prefix) != 0) continue;
        int fd = -1;
        const char* end = text.data() + text.size();
        const auto [at, error] = std::from_chars(text.data() + prefix.size(), end, fd);
        if (error == std::errc() && at == end && fd >= 0) return fd;
    }
    return std::nullopt;
}

fs::path descriptor_path(int fd) { return "/dev/fd/" + std::to_string(fd); }

fs::path resolve_links(fs::path path) {
    constexpr int most_links = 40;
    const auto names_descriptor = [](const fs::path& p) {
        const std::string text = p.lexically_normal().string();
        return text.starts_with("/proc/self/fd/") || text.starts_with("/dev/fd/") ||
               (text.starts_with("/proc/") && text.find("/fd/") != std::string::npos);
    };
    std::error_code ec;
    for (int i = 0;
         i < most_links && !names_descriptor(path) && fs::is_symlink(fs::symlink_status(path, ec));
         ++i) {
        const fs::path next = fs::read_symlink(path, ec);
        if (ec) break;
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    return path;
}

bool same_but_for_case(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (folded(a[i]) != folded(b[i])) return false;
    return true;
}

bool folder_folds_case(const fs::path& folder) {
    // The folder's listing holds each name as it is stored; a name that opens a file but is not
    // listed was found by folding. A few names are tried: a case-sensitive folder may list both
    // spellings of one.
    constexpr std::size_t most_names = 1 << 16;
    constexpr int most_tries = 8;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return false;
    std::unordered_set<std::string> listed;
    std::vector<std::string> candidates;
    while (listed.size() < most_names) {
        const dirent* entry = ::readdir(dir);
        if (entry == nullptr) break;
        std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        if (has_letter(name) && candidates.size() < most_names) candidates.push_back(name);
        listed.insert(std::move(name));
    }
    ::closedir(dir);
    int tries = 0;
    for (const std::string& name : candidates) {
        const std::string other = case_swapped(name);
        if (listed.count(other) > 0) continue;
        struct stat st {};
        if (::lstat((folder / other).c_str(), &st) == 0) return true;
        if (++tries == most_tries) break;
    }
    return false;
}

bool same_file(const fs::path& a, const fs::path& b) {
    const fs::path ra = resolve_links(a), rb = resolve_links(b);
    struct stat sa {
    }, sb{};
    const bool a_exists = ::stat(ra.c_str(), &sa) == 0, b_exists = ::stat(rb.c_str(), &sb) == 0;
    if (a_exists != b_exists) return false;
    if (a_exists) {
        // Devices and pipes (/dev/null, /dev/stdout) are no file an output could overwrite.
        if (!S_ISREG(sa.st_mode) || !S_ISREG(sb.st_mode)) return false;
        if (sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino) return true;
        // Two files by identity; on a case-insensitive file system through FUSE (exFAT) each
        // spelling of one name has an inode of its own, so the names decide below.
    }
    const fs::path folder_a = folder_of(ra), folder_b = folder_of(rb);
    const std::string name_a = ra.filename().string(), name_b = rb.filename().string();
    if (!same_folder(folder_a, folder_b)) return false;
    if (name_a == name_b) return true;
    return same_but_for_case(name_a, name_b) && folder_folds_case(folder_a);
}

}  // namespace rebarcut
