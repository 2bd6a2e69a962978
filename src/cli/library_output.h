#pragma once

namespace rebarcut {

/// While one is alive, what is written to file descriptor 1 goes to /dev/null; its end puts
/// standard output back as it was. CLP prints a few of its notes ("757 slacks added") with
/// printf, past its message handler and its log level, and on standard output they would break
/// the plan's JSON and the lines a script reads. Where standard output is closed or /dev/null
/// cannot be opened it does nothing. Not for nesting, and nothing of ours may print meanwhile.
class LibraryOutputSilenced {
public:
    LibraryOutputSilenced();
    ~LibraryOutputSilenced();
    LibraryOutputSilenced(const LibraryOutputSilenced&) = delete;
    LibraryOutputSilenced& operator=(const LibraryOutputSilenced&) = delete;

    /// A descriptor of the real standard output while it is silenced, -1 when it is not: what
    /// an output named /dev/stdout is to be written to meanwhile.
    int real_output() const { return saved_; }

private:
    int saved_ = -1;  ///< the real standard output, held while fd 1 is /dev/null
};

}  // namespace rebarcut
