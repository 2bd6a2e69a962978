#include "files/file_identity.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "support/temp_folder.h"

namespace rebarcut {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;
using testing::write_file;

// Which names an output may not take: each pair as an output and an input (or two outputs).
TEST(SameFile, FollowsEveryNameToItsFile) {
    TempFolder folder;
    write_file(folder / "ORDER.CSV", "1200,4\n");
    write_file(folder / "STOCK.CSV", "12000\n");
    fs::create_symlink("ORDER.CSV", folder / "order-link");
    fs::create_hard_link(folder / "STOCK.CSV", folder / "stock-hard-link");
    fs::create_symlink("OFFCUTS.CSV", folder / "offcuts-link");  // dangling until written
    fs::create_symlink("offcuts-link", folder / "link-to-link");
    fs::create_directory(folder / "sub");
    struct Case {
        std::string a, b;
        bool same;
    };
    const Case cases[] = {
        {"ORDER.CSV", "ORDER.CSV", true},
        {"order-link", "ORDER.CSV", true},
        {"stock-hard-link", "STOCK.CSV", true},
        {"offcuts-link", "OFFCUTS.CSV", true},
        {"link-to-link", "OFFCUTS.CSV", true},
        {"sub/../ORDER.CSV", "ORDER.CSV", true},
        {"PLAN.INI", "PLAN.INI", true},  // neither exists: the one path
        {"ORDER.CSV", "STOCK.CSV", false},
        {"PLAN.CSV", "PLAN.HTML", false},
        // A case-sensitive folder (the test's own): other spellings are other files.
        {"order.csv", "ORDER.CSV", false},
        {"x.csv", "X.CSV", false},
        {"sub/ORDER.CSV", "ORDER.CSV", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(same_file(folder / c.a, folder / c.b), c.same) << c.a << " and " << c.b;
        EXPECT_EQ(same_file(folder / c.b, folder / c.a), c.same) << c.b << " and " << c.a;
    }
    // A device is no file an output could overwrite: two outputs may both go there.
    EXPECT_FALSE(same_file("/dev/null", "/dev/null"));
    EXPECT_FALSE(folder_folds_case(folder.path()));
}

TEST(SameFile, FoldsOnlyAsciiLetters) {
    EXPECT_TRUE(same_but_for_case("Plan.Csv", "PLAN.CSV"));
    EXPECT_FALSE(same_but_for_case("PLAN.CSV", "PLAN.CSV "));
    EXPECT_FALSE(same_but_for_case("計畫.csv", "計畫.CSVX"));
    EXPECT_TRUE(same_but_for_case("計畫.csv", "計畫.CSV"));
}

TEST(NamedDescriptor, KnowsTheNamesOfStandardOutput) {
    EXPECT_EQ(named_descriptor("/dev/stdout"), 1);
    EXPECT_EQ(named_descriptor("/dev/fd/1"), 1);
    EXPECT_EQ(named_descriptor("/proc/self/fd/1"), 1);
    EXPECT_EQ(named_descriptor("/proc/" + std::to_string(::getpid()) + "/fd/2"), 2);
    EXPECT_EQ(named_descriptor(descriptor_path(7)), 7);
    EXPECT_EQ(named_descriptor("/dev/null"), std::nullopt);
    EXPECT_EQ(named_descriptor("/dev/fd/x"), std::nullopt);
}

}  // namespace
}  // namespace rebarcut
