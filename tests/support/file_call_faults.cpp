// Preloaded into the program by fault cases (LD_PRELOAD) to make the file calls of a commit fail
// or wait, where no file system does so on demand:
//   REBARCUT_TEST_FAIL_UNLINK=TEXT      unlinkat of a name holding TEXT fails with EIO
//   REBARCUT_TEST_SLOW_EXCHANGE_MS=N    renameat2 with RENAME_EXCHANGE waits N ms first, so that
//                                       two runs started together meet between their steps
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <time.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

template <typename Function>
Function real(const char* name) {
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int unlinkat(int folder, const char* path, int flags) {
    static const auto call = real<int (*)(int, const char*, int)>("unlinkat");
    const char* match = std::getenv("REBARCUT_TEST_FAIL_UNLINK");
    if (match != nullptr && *match != '\0' && std::strstr(path, match) != nullptr) {
        errno = EIO;
        return -1;
    }
    return call(folder, path, flags);
}

extern "C" int renameat2(int from_folder, const char* from, int to_folder, const char* to,
                         unsigned flags) {
    static const auto call =
        real<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
    const char* wait = std::getenv("REBARCUT_TEST_SLOW_EXCHANGE_MS");
    if (wait != nullptr && (flags & RENAME_EXCHANGE) != 0) {
        const long ms = std::atol(wait);
        const timespec pause{ms / 1000, (ms % 1000) * 1000000};
        ::nanosleep(&pause, nullptr);
    }
    return call(from_folder, from, to_folder, to, flags);
}
