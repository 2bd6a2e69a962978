// LibraryOutputSilenced on Windows: file descriptor 1 onto NUL for a while, as onto /dev/null.
#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "cli/library_output.h"

namespace rebarcut {

LibraryOutputSilenced::LibraryOutputSilenced() {
    std::fflush(stdout);
    const int null = ::_open("NUL", _O_WRONLY | _O_BINARY | _O_NOINHERIT);
    if (null < 0) return;
    saved_ = ::_dup(1);
    if (saved_ >= 0 && ::_dup2(null, 1) < 0) {
        ::_close(saved_);
        saved_ = -1;
    }
    ::_close(null);
}

LibraryOutputSilenced::~LibraryOutputSilenced() {
    if (saved_ < 0) return;
    std::fflush(stdout);
    ::_dup2(saved_, 1);
    ::_close(saved_);
}

}  // namespace rebarcut
