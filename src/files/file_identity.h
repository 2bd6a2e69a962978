#pragma once

#include <filesystem>
#include <optional>

namespace rebarcut {

/// Which file a name leads to, and whether two names lead to one file: what the command line asks
/// before it writes, so that no output replaces an input. The platform's calls stay in here.

/// The path a name leads to: symbolic links at the path itself followed, dangling ones too, so
/// that a link's target is the file written (or created) and the link stays a link. Stops at a
/// name of an open descriptor (/dev/stdout leads to /proc/self/fd/1), whose target the system
/// opens, and gives up on a loop of links.
std::filesystem::path resolve_links(std::filesystem::path path);

/// The descriptor of this process that a path names after its links (/dev/stdout, /dev/fd/N,
/// /proc/self/fd/N, /proc/PID/fd/N with our own PID); nothing for any other path.
std::optional<int> named_descriptor(const std::filesystem::path& path);

/// A path that names this process's descriptor fd, for code that opens files by path.
std::filesystem::path descriptor_path(int fd);

/// Whether writing one of the two names would replace the file the other names. Both are taken
/// after their links (resolve_links). Where both exist: the same regular file (device and
/// inode); a device or a pipe is no file an output could overwrite. Else, or where the file
/// system gives each spelling a file of its own: the same name in the same folder, or the same
/// name but for letter case (ASCII) in a folder that ignores letter case (folder_folds_case).
bool same_file(const std::filesystem::path& a, const std::filesystem::path& b);

/// Whether the folder ignores letter case in names (FAT, exFAT, a case-folding ext4 folder): a
/// name of the folder with its letters' case swapped finds a file that the folder does not list.
/// False for a folder that cannot be read or holds no name with a letter to try.
bool folder_folds_case(const std::filesystem::path& folder);

/// Two names equal but for the case of ASCII letters.
bool same_but_for_case(const std::string& a, const std::string& b);

}  // namespace rebarcut
