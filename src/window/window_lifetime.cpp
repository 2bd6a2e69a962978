#include "window/window_lifetime.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "files/replacing_file.h"
#include "window/main_window.h"
#include "window/plan_window.h"

namespace rebarcut {

namespace {

// The handler only writes the signal's number into a pipe; the window's thread reads it there.
int signal_pipe[2] = {-1, -1};

extern "C" void forward_signal(int signal) {
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(signal_pipe[1], &number, 1);
    errno = saved;
}

extern "C" void remove_temporaries_at_exit() { ReplacingFile::remove_live_temporaries(); }

// stop_and_quit(signal) runs on the window's thread for every signal that arrives.
template <typename Window>
void tie(Window& window) {
    std::atexit(remove_temporaries_at_exit);
    std::signal(SIGXFSZ, SIG_IGN);
    if (::pipe2(signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;

    auto* notifier = new QSocketNotifier(signal_pipe[0], QSocketNotifier::Read, &window);
    QObject::connect(notifier, &QSocketNotifier::activated, &window, [&window] {
        unsigned char number = 0;
        // The first signal decides; later ones only repeat the request.
        while (::read(signal_pipe[0], &number, 1) == 1) window.stop_and_quit(number);
    });

    struct sigaction action {};
    action.sa_handler = forward_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGINT, SIGTERM, SIGXCPU}) ::sigaction(signal, &action, nullptr);
    struct sigaction before {};
    if (::sigaction(SIGHUP, nullptr, &before) == 0 && before.sa_handler != SIG_IGN) {
        ::sigaction(SIGHUP, &action, nullptr);
    }
}

}  // namespace

void tie_process_to_window(MainWindow& window) { tie(window); }

void tie_process_to_window(PlanWindow& window) { tie(window); }

}  // namespace rebarcut
