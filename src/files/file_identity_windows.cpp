// Which file a name leads to, on Windows: identity by volume and file index
// (GetFileInformationByHandle); names compared without letter case, as NTFS and FAT compare them.
#include <windows.h>

#include <string>
#include <system_error>

#include "files/file_identity.h"

namespace rebarcut {

namespace fs = std::filesystem;

namespace {

struct Identity {
    DWORD volume = 0;
    DWORD index_high = 0, index_low = 0;
    bool regular = false;
};

std::optional<Identity> identity_of(const fs::path& path) {
    // No access asked for, so a file another program holds open is looked at all the same.
    const HANDLE h = ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = ::GetFileInformationByHandle(h, &info) != 0;
    const DWORD type = ::GetFileType(h);
    ::CloseHandle(h);
    if (!known) return std::nullopt;
    return Identity{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow,
                    type == FILE_TYPE_DISK && !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)};
}

bool same_text_but_for_case(const std::wstring& a, const std::wstring& b) {
    return ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                  static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

fs::path comparable(const fs::path& path) {
    std::error_code ec;
    const fs::path absolute = fs::absolute(path, ec);
    const fs::path real = fs::weakly_canonical(absolute, ec);
    return ec ? absolute.lexically_normal() : real;
}

}  // namespace

std::optional<int> named_descriptor(const fs::path&) { return std::nullopt; }

fs::path descriptor_path(int) { return fs::path(L"CONOUT$"); }

fs::path resolve_links(fs::path path) {
    constexpr int most_links = 40;
    std::error_code ec;
    for (int i = 0; i < most_links && fs::is_symlink(fs::symlink_status(path, ec)); ++i) {
        const fs::path next = fs::read_symlink(path, ec);
        if (ec) break;
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    return path;
}

bool same_but_for_case(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (fold(a[i]) != fold(b[i])) return false;
    }
    return true;
}

// Windows' own file systems ignore letter case in names (a folder set case-sensitive for WSL is
// the rare exception, and is taken as folding too: the safe side for a check of outputs).
bool folder_folds_case(const fs::path&) { return true; }

bool same_file(const fs::path& a, const fs::path& b) {
    const fs::path ra = resolve_links(a), rb = resolve_links(b);
    const std::optional<Identity> ia = identity_of(ra), ib = identity_of(rb);
    if (ia.has_value() != ib.has_value()) return false;
    if (ia) {
        // Devices (NUL, CON) are no file an output could overwrite.
        if (!ia->regular || !ib->regular) return false;
        return ia->volume == ib->volume && ia->index_high == ib->index_high &&
               ia->index_low == ib->index_low;
    }
    return same_text_but_for_case(comparable(ra).native(), comparable(rb).native());
}

}  // namespace rebarcut
