#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace rebarcut {

/// An output file that replaces its target only when committed.
///
/// A regular file (or a new one) is written to a temporary file beside it, created exclusively,
/// and renamed over the target by commit(), after the data is synced. Without commit() the
/// temporary file is removed and the target stays as it was. A target that exists but is not a
/// regular file (a device, a pipe) cannot be replaced and is written directly; a folder is an
/// error. A symbolic link is followed: the file it points to is replaced. Written data starts on
/// its way to disk as it comes, so commit's fsync has little left; the replaced file's blocks are
/// freed after the rename, away from the caller.
class ReplacingFile {
public:
    /// Opens the output for target; name is how errors refer to it. Throws RunError.
    ReplacingFile(const std::filesystem::path& target, std::string name);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    /// Writes all of data or throws RunError.
    void write(const char* data, std::size_t size);
    /// Syncs and puts the file in place of the target. Throws RunError.
    void commit();

    /// The temporary file being written, empty when writing directly.
    const std::filesystem::path& temporary_path() const { return temporary_; }

private:
    [[noreturn]] void fail(const std::string& detail);
    void discard();
    void push_to_disk();
    void stop_pushing();

    std::string name_;
    std::filesystem::path final_;
    std::filesystem::path temporary_;
    int fd_ = -1;
    std::uint64_t written_ = 0;  ///< bytes written to the temporary file
    std::uint64_t pushed_ = 0;   ///< bytes whose writing to disk has been started
    std::uint64_t waited_ = 0;   ///< bytes known to be on disk (before the final fsync)
    bool pushing_ = true;        ///< false once the file system turned pushing down
};

}  // namespace rebarcut
