/*
 * Keeps one anonymous memory file whose /proc/self/fd path lets code in this process open the
 * current input by name, and aborts on a broken promise.
 */
#include "fuzz_input.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace rebarcut::fuzzing {

InputFile::InputFile() {
    fd_ = ::memfd_create("bar-list", MFD_CLOEXEC);
    if (fd_ < 0) broken("memfd_create failed");
    path_ = "/proc/self/fd/" + std::to_string(fd_);
}

InputFile::~InputFile() { ::close(fd_); }

void InputFile::set(const std::uint8_t* data, std::size_t size) {
    if (::ftruncate(fd_, 0) != 0) broken("ftruncate failed");
    std::size_t done = 0;
    while (done < size) {
        // pwrite may store fewer bytes than asked, so each round continues at done.
        const ssize_t n = ::pwrite(fd_, data + done, size - done, static_cast<off_t>(done));
        if (n <= 0) broken("pwrite failed");
        done += static_cast<std::size_t>(n);
    }
}

void broken(const char* what) {
    std::fprintf(stderr, "fuzz: %s\n", what);
    std::abort();
}

}  // namespace rebarcut::fuzzing
