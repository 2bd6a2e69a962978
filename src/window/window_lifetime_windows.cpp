// The window's process on Windows: no signals to take. Closing the window, logging off and
// shutting down come to the window as close events through Qt, which asks as a close does;
// the temporary files of a run go with their handles however the process ends.
#include "window/window_lifetime.h"

#include "window/main_window.h"
#include "window/plan_window.h"

namespace rebarcut {

void tie_process_to_window(MainWindow&) {}

void tie_process_to_window(PlanWindow&) {}

}  // namespace rebarcut
