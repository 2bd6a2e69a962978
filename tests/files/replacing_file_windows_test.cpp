// ReplacingFile and the readers where Windows differs from Linux: a file another program holds
// open, a read-only file, a folder where a file was expected, a folder with a Chinese name, and
// the files replaced together put back when a later one cannot be replaced. Windows only.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "files/input_file.h"
#include "files/replace_together.h"
#include "files/replacing_file.h"
#include "runtime/path_text.h"
#include "runtime/run_error.h"
#include "support/temp_folder.h"

namespace rebarcut {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TempFolder;
using testing::write_file;

// Takes any step, so that readers, single files and joint commits can share it. A RunError gives
// its text and a step that finishes gives "no error"; other exceptions pass through.
std::string failure_of(const std::function<void()>& step) {
    try {
        step();
    } catch (const RunError& e) {
        return e.what();
    }
    return "no error";
}

// Another program's handle that shares nothing, as an editor or a spreadsheet may hold one.
struct HeldOpen {
    // Share mode 0 makes other attempts to open, delete or rename the file fail until the handle
    // is closed, even from this same process. The hold lasts exactly as long as the object, so its
    // scope sets which steps meet it.
    explicit HeldOpen(const fs::path& path)
        : handle(::CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    ~HeldOpen() { ::CloseHandle(handle); }
    HANDLE handle;
};

TEST(ReplacingFileWindows, ReplacesTheTargetOnlyOnCommitAndLeavesNothing) {
    TempFolder folder;
    write_file(folder / "MORVA.SLU", "old");
    {
        ReplacingFile file(folder / "MORVA.SLU", "MORVA.SLU");
        file.write("new", 3);
        EXPECT_EQ(read_file(folder / "MORVA.SLU"), "old");
        // Stops the test on an empty value, which the next line would otherwise dereference.
        ASSERT_TRUE(file.room_bytes().has_value());
        EXPECT_GT(*file.room_bytes(), 0.0);
        file.commit();
    }
    EXPECT_EQ(read_file(folder / "MORVA.SLU"), "new");
    {
        // Starts again on the file just committed, so "new" now plays the part of the old content.
        ReplacingFile file(folder / "MORVA.SLU", "MORVA.SLU");
        file.write("newer", 5);
    }  // not committed: the temporary goes with its handle
    EXPECT_EQ(read_file(folder / "MORVA.SLU"), "new");
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"MORVA.SLU"});
}

TEST(ReplacingFileWindows, AFileHeldOpenByAnotherProgramIsSaidSo) {
    TempFolder folder;
    write_file(folder / "ORDER.CSV", "3650,48\r\n");
    write_file(folder / "PLAN.CSV", "old");
    // Declared after folder, so both handles are closed before the folder is destroyed; Windows
    // would refuse to delete files still held.
    const HeldOpen order(folder / "ORDER.CSV"), plan(folder / "PLAN.CSV");
    ASSERT_NE(order.handle, INVALID_HANDLE_VALUE);
    EXPECT_EQ(failure_of([&] { read_whole_file(folder / "ORDER.CSV", "ORDER.CSV", 100); }),
              "ORDER.CSV: cannot open: another program has the file open; close it there and "
              "try again");
    // The whole life of the file is one step, so the message is the same whether the constructor,
    // the write or the commit meets the held target.
    const std::string replaced = failure_of([&] {
        ReplacingFile file(folder / "PLAN.CSV", "PLAN.CSV");
        file.write("new", 3);
        file.commit();
    });
    EXPECT_EQ(replaced,
              "PLAN.CSV: cannot write: another program has the file open; close it there and try "
              "again");
    // The targets are still held at this point, yet the temporary file must already be gone.
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"ORDER.CSV", "PLAN.CSV"}));
}

TEST(ReplacingFileWindows, AReadOnlyFileIsNotReplaced) {
    TempFolder folder;
    write_file(folder / "MORVA.SLU", "old");
    ASSERT_TRUE(::SetFileAttributesW((folder / "MORVA.SLU").c_str(), FILE_ATTRIBUTE_READONLY));
    // Nothing is written or committed, so the constructor itself must refuse a read-only target.
    EXPECT_EQ(failure_of([&] { ReplacingFile file(folder / "MORVA.SLU", "MORVA.SLU"); }),
              "MORVA.SLU: cannot write: Permission denied");
    ::SetFileAttributesW((folder / "MORVA.SLU").c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(read_file(folder / "MORVA.SLU"), "old");
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"MORVA.SLU"});
}

TEST(ReplacingFileWindows, AFolderWhereAFileWasExpected) {
    TempFolder folder;
    fs::create_directory(folder / "MORVA.SLU");
    EXPECT_EQ(failure_of([&] { ReplacingFile file(folder / "MORVA.SLU", "MORVA.SLU"); }),
              "MORVA.SLU: cannot write: it is a folder, not a file");
    // Windows answers a plain attempt to open a folder with "access denied", so naming the real
    // cause takes a check of its own. The label has nothing to do with the path, which shows that
    // the message uses the label it is given.
    EXPECT_EQ(failure_of([&] { read_whole_file(folder.path(), "TRAVONIK.CSV", 100); }),
              "TRAVONIK.CSV: cannot open: it is a folder, not a file");
}

TEST(ReplacingFileWindows, AFolderWithAChineseName) {
    TempFolder folder;
    const fs::path chinese = folder / "鋼筋 資料";
    fs::create_directory(chinese);
    write_file(chinese / "測試.slu", "old");
    {
        ReplacingFile file(chinese / "測試.slu", "測試.slu");
        // The length counts bytes: this one character takes three in UTF-8.
        file.write("新", 3);
        file.commit();
    }
    EXPECT_EQ(read_whole_file(chinese / "測試.slu", "測試.slu", 100), "新");
    EXPECT_EQ(path_text(chinese.filename()), "鋼筋 資料");
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"鋼筋 資料"});
}

TEST(ReplacingFileWindows, FilesReplacedTogetherArePutBackWhenALaterOneFails) {
    TempFolder folder;
    write_file(folder / "PLAN.CSV", "old plan");
    write_file(folder / "PLAN.HTML", "old report");
    {
        ReplacingFile plan(folder / "PLAN.CSV", "PLAN.CSV"), report(folder / "PLAN.HTML", "PLAN.HTML");
        plan.write("new plan", 8);
        report.write("new report", 10);
        // Another program takes the report after both were written: its rename must fail.
        const HeldOpen held(folder / "PLAN.HTML");
        // plan comes first and is free to be replaced, while report is held. The checks after the
        // scope then show whether a plan already replaced was put back.
        EXPECT_NE(failure_of([&] { commit_together(plan, report); }), "no error");
    }
    // held was declared last and so released first: the destructors of both files, and the reads
    // here, find PLAN.HTML free again.
    EXPECT_EQ(read_file(folder / "PLAN.CSV"), "old plan");
    EXPECT_EQ(read_file(folder / "PLAN.HTML"), "old report");
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"PLAN.CSV", "PLAN.HTML"}));
    {
        // The same pair without a holder, which also shows that the failed attempt left nothing to
        // block a later one.
        ReplacingFile plan(folder / "PLAN.CSV", "PLAN.CSV"), report(folder / "PLAN.HTML", "PLAN.HTML");
        plan.write("new plan", 8);
        report.write("new report", 10);
        commit_together(plan, report);
    }
    EXPECT_EQ(read_file(folder / "PLAN.CSV"), "new plan");
    EXPECT_EQ(read_file(folder / "PLAN.HTML"), "new report");
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"PLAN.CSV", "PLAN.HTML"}));
}

// Three files, each in turn held by another program: the error names it, every target keeps its
// old file, and no second name kept to put one back is left behind.
TEST(ReplacingFileWindows, ThreeFilesReplacedTogetherLeaveNothingWhicheverFails) {
    // Kept in sorted order, because the folder's listing is compared with it directly.
    const std::vector<std::string> names{"PLAN.CSV", "PLAN.HTML", "PLAN.JSON"};
    // Taken in list order, holding the first file fails with nothing replaced yet, the second with
    // one file to put back and the third with two.
    for (std::size_t held_one = 0; held_one < names.size(); ++held_one) {
        SCOPED_TRACE(names[held_one]);
        TempFolder folder;
        // Each old content carries its file's name, so a file put back under the wrong name would
        // show.
        for (const std::string& name : names) write_file(folder / name, "old " + name);
        {
            std::vector<std::unique_ptr<ReplacingFile>> files;
            // Plain pointers to files owned by the vector above. Each file has its own allocation,
            // so these stay valid while that vector grows.
            std::vector<ReplacingFile*> all;
            for (const std::string& name : names) {
                files.push_back(std::make_unique<ReplacingFile>(folder / name, name));
                files.back()->write("new", 3);
                all.push_back(files.back().get());
            }
            // Taken after all three files were made and written, so the failure falls in the joint
            // commit. Being declared last, it lets go before the files are destroyed.
            const HeldOpen held(folder / names[held_one]);
            const std::string failure = failure_of([&] { commit_together(all); });
            // Each label is its file name, so the start of the message tells which file was
            // blamed.
            EXPECT_TRUE(failure.starts_with(names[held_one] + ": ")) << failure;
            EXPECT_NE(failure.find("another program has the file open"), std::string::npos)
                << failure;
        }
        for (const std::string& name : names) EXPECT_EQ(read_file(folder / name), "old " + name);
        EXPECT_EQ(folder.entries(), names);
    }
}

}  // namespace
}  // namespace rebarcut
