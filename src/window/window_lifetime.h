#pragma once

namespace rebarcut {

class MainWindow;
class PlanWindow;

/// Ties the ends of the window's process to its run, so that no end leaves a temporary file:
/// - SIGINT, SIGTERM, SIGHUP and SIGXCPU stop a run that goes on, without a question, and quit
///   the program with 128 + the signal once the run has ended (a hangup ignored stays ignored);
/// - SIGXFSZ is ignored, so a write beyond the file size limit fails with a message;
/// - an exit that does not unwind (Qt ends the process when its display connection is lost)
///   first removes the temporary file of the run that goes on.
/// Call once, on the window's thread, with the program's one window.
void tie_process_to_window(MainWindow& window);

/// The same for the plan window: a signal stops its run (the old plan files stay) and quits.
void tie_process_to_window(PlanWindow& window);

}  // namespace rebarcut
