#include "files/background_writer.h"

namespace rebarcut {

namespace {

// Enough to ride out the file's pauses (a write that waits for the disk to catch up) without
// holding more than a few MB.
constexpr int buffer_count = 8;

}  // namespace

BackgroundWriter::BackgroundWriter(ReplacingFile& file) : file_(file) {
    for (int i = 0; i < buffer_count; ++i) {
        buffers_.emplace_back(new char[buffer_size]);
        free_.push_back(buffers_.back().get());
    }
    thread_ = std::thread([this] { run(); });
}

BackgroundWriter::~BackgroundWriter() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void BackgroundWriter::throw_if_failed() const {
    if (failure_) std::rethrow_exception(failure_);
}

char* BackgroundWriter::take_buffer() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !free_.empty() || failure_; });
    throw_if_failed();
    char* buffer = free_.back();
    free_.pop_back();
    return buffer;
}

void BackgroundWriter::hand_over(char* buffer, std::size_t size) {
    {
        std::lock_guard lock(mutex_);
        if (failure_ || size == 0) {
            free_.push_back(buffer);
        } else {
            queue_.push_back({buffer, size});
        }
        throw_if_failed();
    }
    changed_.notify_all();
}

void BackgroundWriter::finish() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return (queue_.empty() && !writing_) || failure_; });
    throw_if_failed();
}

void BackgroundWriter::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (stopping_) return;
        const Filled next = queue_.front();
        queue_.pop_front();
        writing_ = true;
        lock.unlock();
        std::exception_ptr failure;
        try {
            file_.write(next.data, next.size);
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        writing_ = false;
        free_.push_back(next.data);
        if (failure) {
            failure_ = failure;
            for (const Filled& dropped : queue_) free_.push_back(dropped.data);
            queue_.clear();
        }
        changed_.notify_all();
        if (failure_) return;
    }
}

}  // namespace rebarcut
