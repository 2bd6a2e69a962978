#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "files/replacing_file.h"

namespace rebarcut {

/// Writes filled buffers to a file on a thread of its own, in the order handed over, so that the
/// search formats the next lines while the file takes the last ones. A few buffers circulate, so
/// memory stays flat: a caller that runs ahead of the file waits for a free one.
class BackgroundWriter {
public:
    /// Bytes in one buffer.
    static constexpr std::size_t buffer_size = std::size_t{1} << 20;

    explicit BackgroundWriter(ReplacingFile& file);
    /// Stops the thread; what was not yet written is dropped.
    ~BackgroundWriter();
    BackgroundWriter(const BackgroundWriter&) = delete;
    BackgroundWriter& operator=(const BackgroundWriter&) = delete;

    /// A free buffer of buffer_size bytes, owned by the caller until handed over. Waits while
    /// every buffer is in flight; throws the RunError of a write that failed.
    char* take_buffer();

    /// Queues the first size bytes of a buffer from take_buffer to be written. Throws the RunError
    /// of a write that failed (the buffer is taken back all the same).
    void hand_over(char* buffer, std::size_t size);

    /// Waits until everything handed over is written; throws the RunError of a write that failed.
    void finish();

private:
    struct Filled {
        char* data;
        std::size_t size;
    };

    void run();
    void throw_if_failed() const;

    ReplacingFile& file_;
    std::vector<std::unique_ptr<char[]>> buffers_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<char*> free_;
    std::deque<Filled> queue_;
    bool writing_ = false;  ///< the thread holds a buffer it took from the queue
    bool stopping_ = false;
    std::exception_ptr failure_;
    std::thread thread_;
};

}  // namespace rebarcut
