#include "files/replacing_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <ctime>
#include <iterator>
#include <optional>
#include <thread>

#include "runtime/run_error.h"
#include "support/temp_folder.h"
#include "support/temporary_kind.h"

namespace rebarcut {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TempFolder;
using testing::TemporaryKind;
using testing::write_file;

TEST(ReplacingFile, ReplacesTheTargetOnlyOnCommit) {
    for (const bool named : {false, true}) {
        const TemporaryKind kind(named);
        TempFolder folder;
        write_file(folder / "MORVA.SLU", "old");
        {
            ReplacingFile file(folder / "MORVA.SLU", "MORVA.SLU");
            file.write("new", 3);
            EXPECT_EQ(read_file(folder / "MORVA.SLU"), "old");
            // An unnamed temporary file shows in no folder until it is complete.
            EXPECT_EQ(folder.entries().size(), named ? 2u : 1u) << named;
            EXPECT_EQ(file.temporary_path().empty(), !named);
            file.commit();
        }
        EXPECT_EQ(read_file(folder / "MORVA.SLU"), "new");
        EXPECT_EQ(folder.entries(), std::vector<std::string>{"MORVA.SLU"});
    }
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

TEST(ReplacingFile, AShortTemporaryNameWhenTheLongOneDoesNotFit) {
    const TemporaryKind kind(true);
    TempFolder folder;
    const std::string name(248, 'n');
    write_file(folder / name, "old");
    ReplacingFile file(folder / name, "long");
    const std::string temporary = file.temporary_path().filename().string();
    EXPECT_EQ(temporary.size(), 16u);
    EXPECT_EQ(temporary.substr(0, 10), ".rebarcut.");
    file.write("new", 3);
    file.commit();
    EXPECT_EQ(read_file(folder / name), "new");
    EXPECT_EQ(folder.entries(), std::vector<std::string>{name});
}

TEST(ReplacingFile, NeverCarriesSetIdBits) {
    TempFolder folder;
    write_file(folder / "MORVA.SLU", "old");
    ASSERT_EQ(::chmod((folder / "MORVA.SLU").c_str(), 06754), 0);
    {
        ReplacingFile file(folder / "MORVA.SLU", "MORVA.SLU");
        file.commit();
    }
    struct stat st {};
    ASSERT_EQ(::stat((folder / "MORVA.SLU").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0754u);
}

TEST(ReplacingFile, KeepsTheOwnerAndGroupOfTheFileItReplaces) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
    TempFolder folder;
    write_file(folder / "MORVA.SLU", "old");
    ASSERT_EQ(::chown((folder / "MORVA.SLU").c_str(), 12345, 23456), 0);
    {
        ReplacingFile file(folder / "MORVA.SLU", "MORVA.SLU");
        file.write("new", 3);
        file.commit();
    }
    struct stat st {};
    ASSERT_EQ(::stat((folder / "MORVA.SLU").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 12345u);
    EXPECT_EQ(st.st_gid, 23456u);
}

TEST(ReplacingFile, AStopBeforeTheRenameKeepsTheTarget) {
    TempFolder folder;
    write_file(folder / "MORVA.SLU", "old");
    std::atomic<bool> stop{false};
    ReplacingFile file(folder / "MORVA.SLU", "MORVA.SLU", &stop);
    file.write("new", 3);
    stop = true;
    try {
        file.commit();
        ADD_FAILURE() << "the stopped file was put in place";
    } catch (const RunError& e) {
        EXPECT_EQ(e.info().kind, ErrorKind::stopped);
    }
    EXPECT_EQ(read_file(folder / "MORVA.SLU"), "old");
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"MORVA.SLU"});
}

void set_age(const fs::path& path, int seconds) {
    const std::time_t then = std::time(nullptr) - seconds;
    const timeval times[2] = {{then, 0}, {then, 0}};
    ASSERT_EQ(::utimes(path.c_str(), times), 0);
}

// No file is ours for its name: old, unlocked files named as our temporary files once were
// (a user's, another program's, a killed run's) all stay.
TEST(ReplacingFile, NeverRemovesAFileForItsName) {
    for (const bool named : {false, true}) {
        const TemporaryKind kind(named);
        TempFolder folder;
        std::vector<std::string> kept{".MORVA.SLU.rebarcut.aB3dE9", ".rebarcut.config",
                                      ".rebarcut.backup", ".ORDER.CSV.rebarcut.v2plan",
                                      ".rebarcut.Zz0000"};
        for (const std::string& name : kept) {
            write_file(folder / name, "x");
            set_age(folder / name, 60);
        }
        {
            ReplacingFile file(folder / "MORVA.SLU", "MORVA.SLU");
            file.write("new", 3);
            file.commit();
        }
        {
            ReplacingFile file(folder / "MORVA.SLU", "MORVA.SLU");
            file.write("discarded", 9);
        }
        kept.push_back("MORVA.SLU");
        std::sort(kept.begin(), kept.end());
        EXPECT_EQ(folder.entries(), kept) << named;
    }
}

// The run's named temporary file replaced by another under its name: that one is not ours.
TEST(ReplacingFile, RemovesOnlyTheFileItMade) {
    const TemporaryKind kind(true);
    TempFolder folder;
    std::string temporary;
    {
        ReplacingFile file(folder / "MORVA.SLU", "MORVA.SLU");
        temporary = file.temporary_path().filename().string();
        fs::remove(folder / temporary);
        write_file(folder / temporary, "someone else's");
    }
    EXPECT_EQ(read_file(folder / temporary), "someone else's");
}

// A folder renamed while the run writes: the run still works in the folder it opened, so its
// temporary file goes with the run.
TEST(ReplacingFile, AFolderRenamedDuringTheRunKeepsNoTemporaryFile) {
    for (const bool named : {false, true}) {
        const TemporaryKind kind(named);
        TempFolder folder;
        fs::create_directory(folder / "before");
        write_file(folder / "before" / "MORVA.SLU", "old");
        {
            ReplacingFile file(folder / "before" / "MORVA.SLU", "MORVA.SLU");
            file.write("new", 3);
            fs::rename(folder / "before", folder / "after");
        }
        EXPECT_EQ(fs::directory_iterator(folder / "after")->path().filename(), "MORVA.SLU");
        EXPECT_EQ(std::distance(fs::directory_iterator(folder / "after"), fs::directory_iterator()),
                  1)
            << named;
        EXPECT_EQ(read_file(folder / "after" / "MORVA.SLU"), "old");
    }
}

// /dev/stdout, /dev/fd/N and /proc/self/fd/N name a descriptor this process holds: the data
// goes through it, never into a file made in its place.
TEST(ReplacingFile, WritesANamedDescriptorAsItIs) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    for (const std::string prefix : {"/dev/fd/", "/proc/self/fd/"}) {
        ReplacingFile file(prefix + std::to_string(ends[1]), "pipe");
        EXPECT_TRUE(file.temporary_path().empty());
        file.write("abc", 3);
        file.commit();
        char got[4] = {};
        ASSERT_EQ(::read(ends[0], got, 3), 3);
        EXPECT_STREQ(got, "abc");
    }
    ::close(ends[0]);
    ::close(ends[1]);

    // A log opened for appending is appended to, not replaced.
    TempFolder folder;
    write_file(folder / "log", "earlier\n");
    const int log = ::open((folder / "log").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(log, 0);
    {
        ReplacingFile file("/dev/fd/" + std::to_string(log), "log");
        file.write("new\n", 4);
        file.commit();
    }
    ::close(log);
    EXPECT_EQ(read_file(folder / "log"), "earlier\nnew\n");
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"log"});
}

TEST(ReplacingFile, ALinkIntoAnotherFolderNamesThatFolderWhenItFails) {
    TempFolder folder;
    fs::create_symlink(folder / "missing" / "result.txt", folder / "MORVA.SLU");
    EXPECT_EQ(failure_of(folder / "MORVA.SLU"), "MORVA.SLU: cannot write in folder " +
                                                    (folder / "missing").string() +
                                                    ": No such file or directory");
}

// A named pipe that nobody reads: the open waits, and a stop ends the wait.
TEST(ReplacingFile, AStopEndsTheWaitForAReader) {
    TempFolder folder;
    ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
    std::atomic<bool> stop{false};
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        stop = true;
    });
    try {
        ReplacingFile file(folder / "pipe", "pipe", &stop);
        ADD_FAILURE() << "a pipe without a reader opened";
    } catch (const RunError& e) {
        EXPECT_EQ(e.info().kind, ErrorKind::stopped);
    }
    stopper.join();
}

}  // namespace
}  // namespace rebarcut
