// ReplacingFile on Windows (see replacing_file_windows.h for how it keeps the contract).
#include <windows.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <string>

#include "files/file_identity.h"
#include "files/replacing_file.h"
#include "files/stoppable_io.h"
#include "files/windows_error.h"
#include "runtime/path_text.h"

namespace rebarcut {

namespace fs = std::filesystem;

namespace {

constexpr std::wstring_view marker = L".rebarcut.";
std::atomic<bool> copies_only{false};

HANDLE as_handle(void* h) { return static_cast<HANDLE>(h); }

std::string folder_of(const fs::path& path) {
    return path.parent_path().empty() ? std::string(".") : path_text(path.parent_path());
}

// A DOS device (NUL, CON, COM1 ...) or a \\.\ name: no file to replace, written as it is.
bool is_device(const fs::path& path) {
    const std::wstring text = path.native();
    if (text.starts_with(L"\\\\.\\")) return true;
    std::wstring stem = path.stem().native();
    for (wchar_t& c : stem) c = static_cast<wchar_t>(std::towupper(c));
    static const wchar_t* const devices[] = {L"NUL", L"CON", L"PRN", L"AUX", L"CONOUT$"};
    for (const wchar_t* d : devices)
        if (stem == d && path.extension().empty()) return true;
    return stem.size() == 4 && (stem.starts_with(L"COM") || stem.starts_with(L"LPT")) &&
           stem[3] >= L'1' && stem[3] <= L'9';
}

std::wstring random_letters() {
    static constexpr wchar_t letters[] =
        L"0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    static thread_local std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<int> pick(0, static_cast<int>(std::size(letters)) - 2);
    std::wstring out(6, L'0');
    for (wchar_t& c : out) c = letters[pick(random)];
    return out;
}

// ".NAME.rebarcut.XXXXXX", or ".rebarcut.XXXXXX" when that would pass the 255-letter limit.
std::wstring hidden_name(const fs::path& target) {
    std::wstring name = L"." + target.filename().native() + std::wstring(marker) + random_letters();
    if (name.size() > 255) name = std::wstring(marker) + random_letters();
    return name;
}

}  // namespace

void ReplacingFile::use_named_temporaries(bool) {}

void ReplacingFile::keep_old_files_by_copy(bool copy) { copies_only.store(copy); }

// The temporary files are deleted by the system when their handle closes, however the process
// ends: nothing to do here.
void ReplacingFile::remove_live_temporaries() {}

ReplacingFile::ReplacingFile(const fs::path& target, std::string name,
                             const std::atomic<bool>* stop)
    : name_(std::move(name)), stop_(stop) {
    final_ = resolve_links(target);
    if (is_device(final_)) {
        open_direct();
        return;
    }
    const DWORD attributes = ::GetFileAttributesW(final_.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        fail(0, FileProblem::is_folder);
    // Replacing a file marked read-only would remove it against the mark: refused, as Windows
    // refuses to write it.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        fail(EACCES);
    if (folder_of(final_) != folder_of(target)) folder_ = folder_of(final_);
    open_temporary();
}

void ReplacingFile::open_direct() {
    const HANDLE h =
        ::CreateFileW(final_.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) fail(last_windows_errno());
    handle_ = h;
}

void ReplacingFile::open_temporary() {
    for (;;) {
        const fs::path candidate = final_.parent_path() / hidden_name(final_);
        // Shared with nobody: no other program can open, change or remove it while it is ours.
        const HANDLE h = ::CreateFileW(candidate.c_str(), GENERIC_WRITE | DELETE, 0, nullptr,
                                       CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            const DWORD error = ::GetLastError();
            if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) continue;
            fail(errno_of_windows_error(error));
        }
        handle_ = h;
        temporary_ = candidate;
        replaces_ = true;
        set_delete_on_close(true);
        return;
    }
}

void ReplacingFile::set_delete_on_close(bool remove) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = remove ? TRUE : FALSE;
    if (!::SetFileInformationByHandle(as_handle(handle_), FileDispositionInfo, &disposition,
                                      sizeof disposition)) {
        fail(last_windows_errno());
    }
    marked_ = remove;
}

ReplacingFile::~ReplacingFile() { discard(); }

void ReplacingFile::write(const char* data, std::size_t size) {
    while (size > 0) {
        throw_if_stopped(stop_);
        const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 24));
        DWORD done = 0;
        if (!::WriteFile(as_handle(handle_), data, piece, &done, nullptr))
            fail(last_windows_errno());
        data += done;
        size -= done;
        written_ += done;
    }
}

std::optional<double> ReplacingFile::room_bytes() const {
    if (!replaces_) return std::nullopt;
    ULARGE_INTEGER available{};
    const fs::path folder = final_.parent_path().empty() ? fs::path(L".") : final_.parent_path();
    if (!::GetDiskFreeSpaceExW(folder.c_str(), &available, nullptr, nullptr)) return std::nullopt;
    // What this file holds already is the run's own.
    return static_cast<double>(available.QuadPart) + static_cast<double>(written_);
}

std::optional<std::uint64_t> ReplacingFile::disk() const {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!replaces_ || !::GetFileInformationByHandle(as_handle(handle_), &info)) return std::nullopt;
    return info.dwVolumeSerialNumber;
}

void ReplacingFile::sync() {
    if (!::FlushFileBuffers(as_handle(handle_))) fail(last_windows_errno());
}

// By our own handle, so the file renamed is the one we wrote, whatever else the folder holds.
void ReplacingFile::rename_over_target() {
    // Windows says only "access denied" of a target held open: the user is told what to do.
    fail_if_held_open();
    const std::wstring target = fs::absolute(final_).native();
    std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + target.size() * sizeof(wchar_t));
    auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    rename->ReplaceIfExists = TRUE;
    rename->RootDirectory = nullptr;
    rename->FileNameLength = static_cast<DWORD>(target.size() * sizeof(wchar_t));
    std::memcpy(rename->FileName, target.data(), target.size() * sizeof(wchar_t));
    set_delete_on_close(false);
    if (!::SetFileInformationByHandle(as_handle(handle_), FileRenameInfo, rename,
                                      static_cast<DWORD>(buffer.size()))) {
        const int error = last_windows_errno();
        // Marked again, so that closing it in fail() removes it as before.
        FILE_DISPOSITION_INFO disposition{};
        disposition.DeleteFile = TRUE;
        ::SetFileInformationByHandle(as_handle(handle_), FileDispositionInfo, &disposition,
                                     sizeof disposition);
        fail(error);
    }
    temporary_.clear();
    // The new name's metadata on disk before the run says it is done.
    ::FlushFileBuffers(as_handle(handle_));
}

// A target another program holds open, sharing nothing, cannot be renamed over; nor could a
// second name of it be removed again while it is held, so this is said before one is made. A
// target that is not there is no fault here.
void ReplacingFile::fail_if_held_open() {
    const HANDLE h = ::CreateFileW(final_.c_str(), DELETE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        ::CloseHandle(h);
        return;
    }
    const DWORD error = ::GetLastError();
    if (error == ERROR_SHARING_VIOLATION) fail(errno_of_windows_error(error));
}

// A second name of the old target (a hard link, or a copy), to put back if a later file of the
// set fails; false when there is no old target.
bool ReplacingFile::keep_old(fs::path& kept) {
    if (::GetFileAttributesW(final_.c_str()) == INVALID_FILE_ATTRIBUTES) return false;
    fail_if_held_open();
    for (;;) {
        kept = final_.parent_path() / hidden_name(final_);
        const bool made =
            !copies_only.load() && ::CreateHardLinkW(kept.c_str(), final_.c_str(), nullptr);
        if (made) return true;
        if (::GetLastError() == ERROR_ALREADY_EXISTS) continue;
        if (::CopyFileW(final_.c_str(), kept.c_str(), TRUE)) return true;
        if (::GetLastError() == ERROR_FILE_EXISTS) continue;
        fail(last_windows_errno());
    }
}

void ReplacingFile::put_in_place(Replaced& replaced, bool keep) {
    if (keep) keep_old(replaced.kept);
    try {
        rename_over_target();
    } catch (...) {
        drop_old(replaced);
        throw;
    }
}

// The new file is closed first: no name can be put over a file held open.
void ReplacingFile::put_back(Replaced& replaced) {
    discard();
    if (replaced.kept.empty()) {
        ::DeleteFileW(final_.c_str());  // the new file, where there was none before
        return;
    }
    ::MoveFileExW(replaced.kept.c_str(), final_.c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    replaced.kept.clear();
}

// Removes the old file's second name: 0, or the errno of a removal that failed, with left set to
// the name that stays.
int ReplacingFile::unlink_old(Replaced& replaced, std::string& left) {
    int error = 0;
    if (!replaced.kept.empty() && !::DeleteFileW(replaced.kept.c_str())) {
        const DWORD e = ::GetLastError();
        if (e != ERROR_FILE_NOT_FOUND) {
            error = errno_of_windows_error(e);
            left = path_text(replaced.kept.filename());
        }
    }
    replaced.kept.clear();
    return error;
}

void ReplacingFile::drop_old(Replaced& replaced) {
    std::string left;
    unlink_old(replaced, left);
}

void ReplacingFile::commit() {
    if (!replaces_) {
        const HANDLE h = as_handle(handle_);
        handle_ = nullptr;
        if (h != nullptr && !::CloseHandle(h)) fail(last_windows_errno());
        return;
    }
    sync();
    try {
        throw_if_stopped(stop_);
    } catch (...) {
        discard();
        throw;
    }
    rename_over_target();
    discard();
}

void ReplacingFile::discard() {
    if (handle_ != nullptr) {
        // Still marked: closing removes the temporary file.
        ::CloseHandle(as_handle(handle_));
        handle_ = nullptr;
    }
    replaces_ = false;
    temporary_.clear();
}

void ReplacingFile::fail(int error_number, FileProblem problem) {
    discard();
    if (error_number == EBUSY) {
        error_number = 0;
        problem = FileProblem::held_open;
    }
    ErrorInfo e;
    e.kind = ErrorKind::cannot_write;
    e.file = name_;
    e.error_number = error_number;
    e.problem = problem;
    e.folder = folder_;
    throw RunError(e);
}

}  // namespace rebarcut
