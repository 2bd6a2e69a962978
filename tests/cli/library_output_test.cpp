#include "cli/library_output.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace rebarcut {
namespace {

// What a library writes while the plan runs, by printf or straight to the descriptor, is not
// on standard output afterwards; what the command prints after the run is, and in order.
TEST(LibraryOutputSilenced, WhatALibraryPrintsMeanwhileNeverReachesStandardOutput) {
    testing::internal::CaptureStdout();
    std::printf("before ");
    {
        const LibraryOutputSilenced silenced;
        std::printf("757 slacks added\n");
        (void)!::write(STDOUT_FILENO, "raw\n", 4);
        std::printf("left in the buffer");
    }
    std::printf("after\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "before after\n");
}

}  // namespace
}  // namespace rebarcut
