#pragma once

namespace rebarcut {

/// `rebarcut plan ...`: argv[0] is "plan". Returns the exit status: 0 done, 1 failed, 2 usage
/// error, 3 the stock could not cover the order (a partial plan was written), 128 + signal
/// when stopped.
int plan_command(int argc, char** argv);

}  // namespace rebarcut
