#pragma once

// ReplacingFile on Windows, with the contract of replacing_file.h (which includes this file),
// kept by Windows' own means:
// - The temporary file is created beside the target (CREATE_NEW, shared with no other program)
//   and marked to be deleted when closed, so a run killed by any means leaves nothing; commit
//   flushes it (FlushFileBuffers), clears the mark and renames it over the target by its own
//   handle (FileRenameInfo, atomic as a rename), then flushes again so the new name is on disk.
// - The files replaced together keep each old one by a second name (a hard link, or a copy
//   where the file system has no links) until all new ones are in place, to be put back.
// - The disk guard's room is GetDiskFreeSpaceExW's; a file's identity is its volume and index.
// - No descriptor names and no named pipes: a device name (NUL, CON) is written directly.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "runtime/run_error.h"

namespace rebarcut {

class ReplacingFile {
public:
    ReplacingFile(const std::filesystem::path& target, std::string name,
                  const std::atomic<bool>* stop = nullptr);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    void write(const char* data, std::size_t size);
    void commit();

    bool replaces() const { return replaces_; }
    const std::filesystem::path& temporary_path() const { return temporary_; }
    std::optional<double> room_bytes() const;
    std::optional<std::uint64_t> disk() const;

    static void remove_live_temporaries();
    static void use_named_temporaries(bool named);
    static void keep_old_files_by_copy(bool copy);

private:
    friend void commit_together(ReplacingFile& first, ReplacingFile& second);
    friend void commit_together(const std::vector<ReplacingFile*>& files);

    /// The file a commit replaces: a second name of it (a hard link or a copy) to put back,
    /// empty when none is kept.
    struct Replaced {
        std::filesystem::path kept;
    };

    [[noreturn]] void fail(int error_number, FileProblem problem = FileProblem::none);
    void open_direct();
    void open_temporary();
    void set_delete_on_close(bool remove);
    void sync();
    void rename_over_target();
    void fail_if_held_open();
    bool keep_old(std::filesystem::path& kept);
    void discard();

    // The steps commit_together takes, as replacing_file.h names them. The temporary file has
    // its name from the start and the old target is looked at only when it is kept, so two of
    // them have nothing to do here.
    void give_name() {}
    void look_at_old(Replaced&) {}
    void put_in_place(Replaced& replaced, bool keep);
    void put_back(Replaced& replaced);
    int unlink_old(Replaced& replaced, std::string& left);
    void drop_old(Replaced& replaced);
    void sync_folder() const {}  // rename_over_target flushes the new name itself

    std::string name_;
    std::filesystem::path final_;
    std::filesystem::path temporary_;
    std::string folder_;  ///< the folder written in, when the target's name does not show it
    const std::atomic<bool>* stop_;
    void* handle_ = nullptr;  ///< the temporary file, or the device written directly
    bool replaces_ = false;
    bool marked_ = false;  ///< the temporary is deleted on close
    std::uint64_t written_ = 0;
};

}  // namespace rebarcut
