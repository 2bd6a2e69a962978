#include "files/replace_together.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>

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

// What can happen between writing the two files and putting them in place.
enum class Meddling { none, stop, second_target_becomes_a_folder, no_first_target };

struct Outcome {
    std::string error;  ///< what() of the failure, empty when none
    std::string first, second;
    std::vector<std::string> entries;
};

Outcome replace_both(Meddling meddling, bool named) {
    const TemporaryKind kind(named);
    TempFolder folder;
    if (meddling != Meddling::no_first_target) write_file(folder / "PLAN.CSV", "old csv");
    write_file(folder / "PLAN.HTML", "old html");
    std::atomic<bool> stop{false};
    Outcome outcome;
    try {
        ReplacingFile first(folder / "PLAN.CSV", "PLAN.CSV", &stop);
        first.write("new csv", 7);
        ReplacingFile second(folder / "PLAN.HTML", "PLAN.HTML", &stop);
        second.write("new html", 8);
        if (meddling == Meddling::stop) stop = true;
        if (meddling == Meddling::second_target_becomes_a_folder) {
            // Renaming a file over a folder fails: the second rename fails, after the first.
            fs::remove(folder / "PLAN.HTML");
            fs::create_directory(folder / "PLAN.HTML");
            write_file(folder / "PLAN.HTML" / "inside", "x");
        }
        commit_together(first, second);
    } catch (const RunError& e) {
        outcome.error = e.what();
    }
    if (fs::is_regular_file(folder / "PLAN.CSV")) outcome.first = read_file(folder / "PLAN.CSV");
    if (fs::is_regular_file(folder / "PLAN.HTML")) outcome.second = read_file(folder / "PLAN.HTML");
    outcome.entries = folder.entries();
    return outcome;
}

// Old files kept by a copy while the set is replaced, as on exFAT, for the life of one.
struct KeptByCopy {
    KeptByCopy() { ReplacingFile::keep_old_files_by_copy(true); }
    ~KeptByCopy() { ReplacingFile::keep_old_files_by_copy(false); }
};

TEST(CommitTogether, BothOrNeither) {
    struct Case {
        Meddling meddling;
        std::string error, first, second;
        std::vector<std::string> entries;
    };
    const std::vector<std::string> both{"PLAN.CSV", "PLAN.HTML"};
    const Case cases[] = {
        {Meddling::none, "", "new csv", "new html", both},
        {Meddling::stop, "the run was stopped", "old csv", "old html", both},
        // The first file is put back when the second cannot be put in place.
        {Meddling::second_target_becomes_a_folder, "PLAN.HTML: cannot write: Is a directory",
         "old csv", "", both},
        {Meddling::no_first_target, "", "new csv", "new html", both},
    };
    // Unnamed and named temporary files; then old files kept by a copy, as on a file system
    // that can neither exchange names nor link (exFAT), which puts them back just the same.
    for (const int way : {0, 1, 2}) {
        const std::optional<KeptByCopy> copies =
            way == 2 ? std::make_optional<KeptByCopy>() : std::nullopt;
        for (const Case& c : cases) {
            const Outcome o = replace_both(c.meddling, way > 0);
            const auto where = ::testing::Message()
                               << "meddling " << static_cast<int>(c.meddling) << ", way " << way;
            if (c.error.empty()) {
                EXPECT_EQ(o.error, "") << where;
            } else {
                EXPECT_NE(o.error.find(c.error), std::string::npos) << o.error << where;
            }
            EXPECT_EQ(o.first, c.first) << where;
            EXPECT_EQ(o.second, c.second) << where;
            EXPECT_EQ(o.entries, c.entries) << where;
        }
    }
}

// A first target that did not exist is removed again when the second fails.
TEST(CommitTogether, AFirstFileThatWasNotThereGoesAgain) {
    TempFolder folder;
    write_file(folder / "PLAN.HTML", "old html");
    try {
        ReplacingFile first(folder / "PLAN.CSV", "PLAN.CSV");
        first.write("new csv", 7);
        ReplacingFile second(folder / "PLAN.HTML", "PLAN.HTML");
        second.write("new html", 8);
        fs::remove(folder / "PLAN.HTML");
        fs::create_directory(folder / "PLAN.HTML");
        write_file(folder / "PLAN.HTML" / "inside", "x");
        commit_together(first, second);
        ADD_FAILURE() << "the second rename did not fail";
    } catch (const RunError&) {
    }
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"PLAN.HTML"});
}

// Three files (the plan's offcuts join its two files): the third failing puts both others back.
TEST(CommitTogether, ThreeFilesAllOrNone) {
    for (const bool fail_third : {false, true}) {
        TempFolder folder;
        write_file(folder / "PLAN.CSV", "old csv");
        write_file(folder / "PLAN.HTML", "old html");
        write_file(folder / "OFFCUTS.CSV", "old offcuts");
        std::string error;
        try {
            ReplacingFile first(folder / "PLAN.CSV", "PLAN.CSV");
            first.write("new csv", 7);
            ReplacingFile second(folder / "PLAN.HTML", "PLAN.HTML");
            second.write("new html", 8);
            ReplacingFile third(folder / "OFFCUTS.CSV", "OFFCUTS.CSV");
            third.write("new offcuts", 11);
            if (fail_third) {
                fs::remove(folder / "OFFCUTS.CSV");
                fs::create_directory(folder / "OFFCUTS.CSV");
                write_file(folder / "OFFCUTS.CSV" / "inside", "x");
            }
            commit_together({&first, &second, &third});
        } catch (const RunError& e) {
            error = e.what();
        }
        EXPECT_EQ(error.empty(), !fail_third) << error;
        EXPECT_EQ(read_file(folder / "PLAN.CSV"), fail_third ? "old csv" : "new csv");
        EXPECT_EQ(read_file(folder / "PLAN.HTML"), fail_third ? "old html" : "new html");
        if (!fail_third) {
            EXPECT_EQ(read_file(folder / "OFFCUTS.CSV"), "new offcuts");
        }
        EXPECT_EQ(folder.entries(),
                  (std::vector<std::string>{"OFFCUTS.CSV", "PLAN.CSV", "PLAN.HTML"}));
    }
}

// Outputs of every kind in one set: the device is written directly, and the two files are
// still replaced together, the first put back when the second cannot be put in place.
TEST(CommitTogether, FilesBesideADeviceStillTogether) {
    TempFolder folder;
    write_file(folder / "PLAN.CSV", "old csv");
    write_file(folder / "OFFCUTS.CSV", "old offcuts");
    std::string error;
    try {
        ReplacingFile csv(folder / "PLAN.CSV", "PLAN.CSV");
        csv.write("new csv", 7);
        ReplacingFile report("/dev/null", "/dev/null");
        report.write("new html", 8);
        ReplacingFile offcuts(folder / "OFFCUTS.CSV", "OFFCUTS.CSV");
        offcuts.write("new offcuts", 11);
        fs::remove(folder / "OFFCUTS.CSV");
        fs::create_directory(folder / "OFFCUTS.CSV");
        write_file(folder / "OFFCUTS.CSV" / "inside", "x");
        commit_together({&csv, &report, &offcuts});
    } catch (const RunError& e) {
        error = e.what();
    }
    EXPECT_NE(error.find("OFFCUTS.CSV: cannot write"), std::string::npos) << error;
    EXPECT_EQ(read_file(folder / "PLAN.CSV"), "old csv");
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"OFFCUTS.CSV", "PLAN.CSV"}));
}

// A device as one target is written directly; the other is replaced as usual.
TEST(CommitTogether, ADeviceBesideAFile) {
    TempFolder folder;
    write_file(folder / "PLAN.HTML", "old html");
    ReplacingFile first("/dev/null", "/dev/null");
    first.write("new csv", 7);
    ReplacingFile second(folder / "PLAN.HTML", "PLAN.HTML");
    second.write("new html", 8);
    commit_together(first, second);
    EXPECT_EQ(read_file(folder / "PLAN.HTML"), "new html");
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"PLAN.HTML"});
}

}  // namespace
}  // namespace rebarcut
