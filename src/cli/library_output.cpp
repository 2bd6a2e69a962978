#include "cli/library_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace rebarcut {

LibraryOutputSilenced::LibraryOutputSilenced() {
    std::fflush(stdout);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null < 0) return;
    saved_ = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (saved_ >= 0 && ::dup2(null, STDOUT_FILENO) < 0) {
        ::close(saved_);
        saved_ = -1;
    }
    ::close(null);
}

LibraryOutputSilenced::~LibraryOutputSilenced() {
    if (saved_ < 0) return;
    // What a library left in stdio's buffer is its own too: it goes to /dev/null with the rest.
    std::fflush(stdout);
    ::dup2(saved_, STDOUT_FILENO);
    ::close(saved_);
}

}  // namespace rebarcut
