#pragma once

// Windows only: the system's error codes as the errno values the messages are worded from.

namespace rebarcut {

/// The errno that best says what a Win32 error code says (EIO for one with no counterpart).
int errno_of_windows_error(unsigned long error);

/// errno_of_windows_error(GetLastError()).
int last_windows_errno();

}  // namespace rebarcut
