#include "files/input_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>  // mkfifo

#include <atomic>
#include <chrono>
#include <thread>

#include "runtime/run_error.h"
#include "support/temp_folder.h"

namespace rebarcut {
namespace {

using testing::TempFolder;
using testing::write_file;

TEST(ReadWholeFile, ReadsAllOrStopsPastTheLimit) {
    TempFolder folder;
    const std::string text(200000, 'x');
    write_file(folder / "ORDER.CSV", text);
    EXPECT_EQ(read_whole_file(folder / "ORDER.CSV", "ORDER.CSV", 1 << 20), text);
    // Past the limit the text is longer than the limit, and no more is read than a buffer.
    const std::string cut = read_whole_file(folder / "ORDER.CSV", "ORDER.CSV", 1000);
    EXPECT_GT(cut.size(), 1000u);
    EXPECT_LT(cut.size(), text.size());
}

TEST(ReadWholeFile, FailuresNameTheFile) {
    TempFolder folder;
    const auto failure = [](const std::filesystem::path& path) -> std::string {
        try {
            read_whole_file(path, "ORDER.CSV", 100);
        } catch (const RunError& e) {
            return e.what();
        }
        return "no error";
    };
    EXPECT_EQ(failure(folder / "missing"), "ORDER.CSV: cannot open: No such file or directory");
    EXPECT_EQ(failure(folder.path()), "ORDER.CSV: cannot open: it is a folder, not a file");
}

#ifndef _WIN32  // POSIX only: Windows has no named pipes in the file system
// A named pipe that nobody writes: the open and the read wait, and a stop ends the wait.
TEST(ReadWholeFile, AStopEndsTheWaitForAWriter) {
    TempFolder folder;
    ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
    std::atomic<bool> stop{false};
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        stop = true;
    });
    try {
        read_whole_file(folder / "pipe", "pipe", 100, &stop);
        ADD_FAILURE() << "a pipe without a writer was read";
    } catch (const RunError& e) {
        EXPECT_EQ(e.info().kind, ErrorKind::stopped);
    }
    stopper.join();
}
#endif

}  // namespace
}  // namespace rebarcut
