#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace rebarcut::fuzzing {

/// A file in memory that holds each fuzz input in turn, so the real file reader opens it by path.
class InputFile {
public:
    InputFile();
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    /// Replaces the content with data.
    void set(const std::uint8_t* data, std::size_t size);
    const std::filesystem::path& path() const { return path_; }

private:
    int fd_ = -1;
    std::filesystem::path path_;
};

/// Stops the fuzzer at once: an input broke a promise of the code.
[[noreturn]] void broken(const char* what);

}  // namespace rebarcut::fuzzing
