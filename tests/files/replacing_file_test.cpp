#include "files/replacing_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "runtime/run_error.h"
#include "support/temp_folder.h"

namespace rebarcut {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TempFolder;
using testing::write_file;

TEST(ReplacingFile, ReplacesTheTargetOnlyOnCommit) {
    TempFolder folder;
    write_file(folder / "MORVA.SLU", "old");
    {
        ReplacingFile file(folder / "MORVA.SLU", "MORVA.SLU");
        file.write("new", 3);
        EXPECT_EQ(read_file(folder / "MORVA.SLU"), "old");
        EXPECT_EQ(folder.entries().size(), 2u);
        file.commit();
    }
    EXPECT_EQ(read_file(folder / "MORVA.SLU"), "new");
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"MORVA.SLU"});
}

TEST(ReplacingFile, WithoutCommitLeavesTheTargetAndNoTemporaryFile) {
    TempFolder folder;
    write_file(folder / "MORVA.SLU", "old");
    {
        ReplacingFile file(folder / "MORVA.SLU", "MORVA.SLU");
        file.write("new", 3);
    }
    EXPECT_EQ(read_file(folder / "MORVA.SLU"), "old");
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"MORVA.SLU"});
}

TEST(ReplacingFile, ALargeFileArrivesWholeAndOnlyOnCommit) {
    // Past several stretches pushed to disk while writing, in pieces that do not fall on their
    // edges; committed it replaces the old file, uncommitted it leaves the old one.
    constexpr std::size_t piece = (1 << 20) + 7;
    constexpr int pieces = 45;
    std::string data(piece, '\0');
    for (const bool commit : {false, true}) {
        TempFolder folder;
        write_file(folder / "MORVA.SLU", "old");
        std::string expected;
        {
            ReplacingFile file(folder / "MORVA.SLU", "MORVA.SLU");
            for (int i = 0; i < pieces; ++i) {
                for (std::size_t j = 0; j < piece; j += 4096) data[j] = static_cast<char>(i + j);
                file.write(data.data(), data.size());
                if (commit) expected += data;
            }
            if (commit) file.commit();
        }
        EXPECT_EQ(read_file(folder / "MORVA.SLU"), commit ? expected : "old") << commit;
        EXPECT_EQ(folder.entries(), std::vector<std::string>{"MORVA.SLU"}) << commit;
    }
}

TEST(ReplacingFile, KeepsTheModeOfTheFileItReplaces) {
    TempFolder folder;
    write_file(folder / "MORVA.SLU", "old");
    fs::permissions(folder / "MORVA.SLU", fs::perms(0640));
    {
        ReplacingFile file(folder / "MORVA.SLU", "MORVA.SLU");
        file.commit();
    }
    EXPECT_EQ(fs::status(folder / "MORVA.SLU").permissions() & fs::perms::all, fs::perms(0640));
}

TEST(ReplacingFile, FollowsASymbolicLinkAndReplacesItsTarget) {
    TempFolder folder;
    fs::create_directory(folder / "real");
    write_file(folder / "real" / "result.txt", "old");
    fs::create_symlink(folder / "real" / "result.txt", folder / "MORVA.SLU");
    {
        ReplacingFile file(folder / "MORVA.SLU", "MORVA.SLU");
        file.write("new", 3);
        file.commit();
    }
    EXPECT_TRUE(fs::is_symlink(folder / "MORVA.SLU"));
    EXPECT_EQ(read_file(folder / "real" / "result.txt"), "new");
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"MORVA.SLU", "real"}));
}

TEST(ReplacingFile, ADanglingLinkGetsTheFileItNames) {
    TempFolder folder;
    fs::create_directory(folder / "real");
    fs::create_symlink("real/result.txt", folder / "MORVA.SLU");
    {
        ReplacingFile file(folder / "MORVA.SLU", "MORVA.SLU");
        file.write("new", 3);
        file.commit();
    }
    EXPECT_TRUE(fs::is_symlink(folder / "MORVA.SLU"));
    EXPECT_EQ(read_file(folder / "real" / "result.txt"), "new");
}

TEST(ReplacingFile, WritesADeviceDirectly) {
    ReplacingFile file("/dev/null", "/dev/null");
    EXPECT_TRUE(file.temporary_path().empty());
    file.write("abc", 3);
    file.commit();
}

std::string failure_of(const fs::path& target, const char* data = nullptr) {
    try {
        ReplacingFile file(target, target.filename().string());
        if (data != nullptr) file.write(data, std::strlen(data));
        file.commit();
    } catch (const RunError& e) {
        return e.what();
    }
    return "no error";
}

TEST(ReplacingFile, FailuresSayWhyAndLeaveNothingBehind) {
    TempFolder folder;
    fs::create_directory(folder / "MORVA.SLU");
    EXPECT_EQ(failure_of(folder / "MORVA.SLU"),
              "MORVA.SLU: cannot write: it is a folder, not a file");
    EXPECT_EQ(failure_of(folder / "missing" / "MORVA.SLU"),
              "MORVA.SLU: cannot write: No such file or directory");
    EXPECT_EQ(failure_of("/dev/full", "abc"), "full: cannot write: No space left on device");
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"MORVA.SLU"});
}

TEST(ReplacingFile, AReadOnlyFolderCannotBeWritten) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    TempFolder folder;
    write_file(folder / "MORVA.SLU", "old");
    fs::permissions(folder.path(), fs::perms(0555));
    EXPECT_EQ(failure_of(folder / "MORVA.SLU"), "MORVA.SLU: cannot write: Permission denied");
    EXPECT_EQ(read_file(folder / "MORVA.SLU"), "old");
}

}  // namespace
}  // namespace rebarcut
