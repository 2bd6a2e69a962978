#pragma once

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <string>

namespace rebarcut {

/// A file being read, the one way every reader of the program opens and reads its input: a
/// named pipe with no writer, a terminal nobody types into or a slow device never holds a run
/// past a stop (see stoppable_io.h). Errors are RunError cannot_open (the errno, or is_folder)
/// and cannot_read, naming the file as name; a stop throws RunError stopped.
class InputFile {
public:
    /// Opens path for reading; stop (may be null) ends any wait.
    InputFile(const std::filesystem::path& path, std::string name,
              const std::atomic<bool>* stop = nullptr);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    /// Reads up to size bytes, waiting for them while the stop flag allows; 0 at the end.
    std::size_t read(char* buffer, std::size_t size);

private:
    int fd_ = -1;
    std::string name_;
    const std::atomic<bool>* stop_;
};

/// The whole of a file, read as InputFile reads: until its end, or until more than limit bytes
/// have come (the text is then longer than limit, so that a device or a wrong name cannot fill
/// the memory; the caller words that). Throws RunError.
std::string read_whole_file(const std::filesystem::path& path, const std::string& name,
                            std::size_t limit, const std::atomic<bool>* stop = nullptr);

}  // namespace rebarcut
