#include "cli/command_line.h"

#include "cli/cli_language.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

namespace rebarcut {
namespace {

TEST(CommandLineLanguage, ChineseWhereTheLocaleSaysSo) {
    struct Case {
        const char* lc_all;
        const char* lc_messages;
        const char* lang;
        bool chinese;
    };
    for (const Case& c : std::vector<Case>{
             {"", "", "zh_TW.UTF-8", true},
             {"", "", "zh_TW.Big5", true},
             {"", "zh_TW", "en_US.UTF-8", true},  // LC_MESSAGES before LANG
             {"C", "", "zh_TW.UTF-8", false},     // LC_ALL before both
             {"zh_HK.UTF-8", "C", "C", true},
             {"", "", "en_US.UTF-8", false},
             {"", "", "", false},
             {"", "", "C.UTF-8", false},
         })
        EXPECT_EQ(speaks_chinese(c.lc_all, c.lc_messages, c.lang), c.chinese)
            << c.lc_all << "|" << c.lc_messages << "|" << c.lang;
}

std::atomic<int> taken_by_library{0};
extern "C" void library_handler(int) { taken_by_library.store(1); }

bool becomes_true(const std::atomic<bool>& flag) {
    for (int i = 0; i < 200 && !flag.load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return flag.load();
}

// CBC's driver puts its own SIGINT handler in place for each search; a stop sent meanwhile
// must still reach the run. Death tests run the check in a process of its own, so the
// handlers and the signal mask stay out of the other tests.
TEST(StopOnSignals, AStopReachesTheRunWhileALibraryHoldsTheHandler) {
    EXPECT_EXIT(
        {
            std::atomic<bool> stop{false};
            stop_on_signals(stop);
            std::signal(SIGINT, library_handler);
            ::kill(::getpid(), SIGINT);
            const bool reached = becomes_true(stop);
            std::_Exit(reached && taken_by_library.load() == 0 && stopped_status() == 130 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(StopOnSignals, TheFirstSignalDecidesTheStatus) {
    EXPECT_EXIT(
        {
            std::atomic<bool> stop{false};
            stop_on_signals(stop);
            ::kill(::getpid(), SIGTERM);
            const bool reached = becomes_true(stop);
            ::kill(::getpid(), SIGINT);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            std::_Exit(reached && stopped_status() == 143 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace rebarcut
