// The stops of the command line on Windows: the console's control events, which Windows hands to
// a thread of its own. Ctrl+C and Ctrl+Break stop the run as SIGINT does (status 130); the
// console closed, the user logging off or the system shutting down as a closed terminal's SIGHUP
// does (129). Windows ends the process a few seconds after a close event's handler returns, so
// that handler waits for the run to end on its own; the temporary files go with their handles
// however the process ends.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <atomic>
#include <cstdio>

#include "cli/command_line.h"

namespace rebarcut {

namespace {

constexpr int interrupted = 2;  // the statuses of Linux's SIGINT and SIGHUP, as in the docs
constexpr int hung_up = 1;

std::atomic<int> first_stop{0};
std::atomic<std::atomic<bool>*> stop_flag{nullptr};

BOOL WINAPI on_console_event(DWORD event) {
    const bool closing = event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT ||
                         event == CTRL_SHUTDOWN_EVENT;
    int none = 0;
    first_stop.compare_exchange_strong(none, closing ? hung_up : interrupted);
    if (std::atomic<bool>* stop = stop_flag.load()) stop->store(true, std::memory_order_relaxed);
    // Returning would let Windows end the process now, before the run has put things right.
    if (closing) ::Sleep(INFINITE);
    return TRUE;
}

// The console shows the program's UTF-8 text (Chinese counts and messages) as UTF-8, and what
// the program prints reaches a file or a pipe byte for byte, with Linux's line ends.
struct ConsoleAsUtf8 {
    ConsoleAsUtf8() {
        ::SetConsoleOutputCP(CP_UTF8);
        ::SetConsoleCP(CP_UTF8);
        ::_setmode(_fileno(stdout), _O_BINARY);
        ::_setmode(_fileno(stderr), _O_BINARY);
    }
} const console_as_utf8;

}  // namespace

struct StopsHeldBack::SignalMask {};

StopsHeldBack::StopsHeldBack() = default;

StopsHeldBack::~StopsHeldBack() = default;

void stop_on_signals(std::atomic<bool>& stop) {
    stop_flag.store(&stop);
    ::SetConsoleCtrlHandler(on_console_event, TRUE);
}

int stopped_status() {
    const int stop = first_stop.load();
    return 128 + (stop != 0 ? stop : interrupted);
}

}  // namespace rebarcut
