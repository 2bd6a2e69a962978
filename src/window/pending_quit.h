#pragma once

#include <QCoreApplication>
#include <QWidget>

namespace rebarcut {

/// A window's quit for a signal, the same for both windows: the run that goes on is stopped
/// without a question, the window goes out of sight, and the application quits with 128 + the
/// signal once the run has ended (its end calls quit_if_asked). Only the first signal counts.
class PendingQuit {
public:
    /// Whether a signal asked to quit.
    bool asked() const { return status_ >= 0; }

    /// Stops worker's run (or quits at once when none goes on); see above.
    template <typename Worker>
    void stop_and_quit(QWidget& window, Worker& worker, int signal) {
        if (asked()) return;
        status_ = 128 + signal;
        if (!worker.is_running()) {
            QCoreApplication::exit(status_);
            return;
        }
        worker.request_stop();
        // The run's end (queued to the window's thread) quits; meanwhile nothing is shown.
        window.hide();
    }

    /// At a run's end: quits when a signal asked to; whether it did.
    bool quit_if_asked() const {
        if (asked()) QCoreApplication::exit(status_);
        return asked();
    }

private:
    int status_ = -1;  ///< the exit status to quit with, -1 for none
};

}  // namespace rebarcut
