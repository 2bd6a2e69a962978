// PLAN.INI: the settings of a job, read and written.
#include "order/job_settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/temp_folder.h"

namespace rebarcut {
namespace {

using testing::read_file;
using testing::TempFolder;
using testing::write_file;

// Builds the expected settings from the four keys these tests use most. An empty optional stands
// for a key the text does not set, which differs from a key set to "0". The fields without a
// parameter keep their defaults, so comparing with the result also demands that the parser left
// them alone.
JobSettings settings(std::optional<std::string> kerf, std::optional<std::string> offcut,
                     std::optional<std::string> time_limit, std::optional<std::string> gap = {}) {
    JobSettings s;
    s.kerf = std::move(kerf);
    s.offcut = std::move(offcut);
    s.time_limit = std::move(time_limit);
    s.gap = std::move(gap);
    return s;
}

TEST(JobSettings, ReadsKeyValueLines) {
    struct Case {
        const char* text;
        JobSettings expected;
    };
    // The values are expected as the text that was typed, not as numbers: "1e3" stays "1e3".
    // Around them the reader takes a byte order mark, either line end, spaces and tabs around the
    // equals sign, and keys in any case.
    const Case cases[] = {
        {"", {}},
        {"kerf = 3\n", settings("3", {}, {})},
        {"\xEF\xBB\xBFkerf=3\r\noffcut = 500\r\ntime-limit = 2.5\r\n", settings("3", "500", "2.5")},
        {"# a comment\n; another\n\n  KERF\t=  0.5  \nTime-Limit = 0\n", settings("0.5", {}, "0")},
        {"offcut = 0", settings({}, "0", {})},  // no line end at the end
        {"time-limit = 1e3\n", settings({}, {}, "1e3")},
        {"gap = 0\n", settings({}, {}, {}, "0")},
        {"gap = 0.01\ntime-limit = 3\n", settings({}, {}, "3", "0.01")},
        {"Gap = 100\n", settings({}, {}, {}, "100")},
    };
    // The whole struct is compared, so a value that lands in the wrong field fails the case as
    // surely as a wrong value.
    for (const Case& c : cases)
        EXPECT_EQ(parse_job_settings(c.text, "PLAN.INI"), c.expected) << c.text;
}

// Covers both ways a setting travels: out to text and back through the parser, and on into the
// settings of a plan.
TEST(JobSettings, SplicesAndSetupsRoundTrip) {
    JobSettings s;
    s.lap = "40d";
    s.min_segment = "1500";
    s.setup_cost = "2000.5";
    s.max_patterns = "30";
    // The old text is empty, so there are no lines to update and each key set above has to be
    // written anew.
    EXPECT_EQ(parse_job_settings(job_settings_text("", s), "PLAN.INI"), s);
    PlanSettings applied;
    apply_job_settings(s, applied);
    EXPECT_EQ(applied.lap, "40d");
    EXPECT_EQ(applied.min_segment, "1500");
    EXPECT_EQ(applied.setup_cost, "2000.5");
    // Here the text becomes a number, while the three settings before it reach the plan as text.
    EXPECT_EQ(applied.max_patterns, 30u);
}

// Several words in any case mean on or off when read, but writing uses one spelling for on, "yes".
TEST(JobSettings, CutByLotIsASwitch) {
    struct Case {
        const char* written;
        bool on;
    };
    // Only the first entry names Case: the list's element type is deduced from it, and the bare
    // braces after it are converted to that type.
    for (const Case c : {Case{"yes", true}, {"No", false}, {"TRUE", true}, {"off", false},
                         {"1", true}, {"0", false}}) {
        const JobSettings read =
            parse_job_settings(std::string("by-lot = ") + c.written + "\n", "PLAN.INI");
        PlanSettings applied;
        // Starts from the opposite of the expected value. Otherwise a switch that was never
        // applied would pass whenever the default happened to agree.
        applied.by_lot = !c.on;
        apply_job_settings(read, applied);
        EXPECT_EQ(applied.by_lot, c.on) << c.written;
    }
    JobSettings s;
    s.by_lot = switch_text(true);
    EXPECT_EQ(job_settings_text("", s).find("by-lot = yes\r\n") != std::string::npos, true);
    EXPECT_EQ(parse_job_settings(job_settings_text("", s), "PLAN.INI"), s);
}

TEST(JobSettings, BundleTagsRoundTrip) {
    JobSettings s;
    s.bundle_max_pieces = "50";
    s.bundle_max_kg = "1500.5";
    s.tag_form = "label";
    EXPECT_EQ(parse_job_settings(job_settings_text("", s), "PLAN.INI"), s);
    PlanSettings applied;
    // The name given to the parser serves the messages of its errors, so any text does where none
    // is expected.
    apply_job_settings(parse_job_settings("tag-form = A4-10\nbundle-max-kg = 800\n", "x"),
                       applied);
    EXPECT_EQ(applied.tag_form, "a4-10");  // as the command line names it
    EXPECT_EQ(applied.bundle_max_kg, "800");
    EXPECT_EQ(applied.bundle_max_pieces, "100");  // not set: the default stays
}

// A message leads with the file name, the line counted from 1 and, where the line has one, the
// key. The user finds the place to correct from these.
TEST(JobSettings, RefusesBadLinesNamingLineAndKey) {
    struct Case {
        const char* text;
        JobSettingsProblem problem;
        const char* message;
    };
    const Case cases[] = {
        {"kerf = 3\nkerf = 4\n", JobSettingsProblem::repeated_key,
         "PLAN.INI:2: kerf: set twice (once is enough)"},
        {"kerf = -1\n", JobSettingsProblem::bad_length,
         "PLAN.INI:1: kerf: \"-1\" is not a length of 0 or more (at most 6 decimals, below 2^53 in "
         "units of its last decimal)"},
        {"# x\noffcut = 1.2345678\n", JobSettingsProblem::bad_length,
         "PLAN.INI:2: offcut: \"1.2345678\" is not a length of 0 or more (at most 6 decimals, "
         "below 2^53 in units of its last decimal)"},
        {"kerf = 3 mm\n", JobSettingsProblem::bad_length,
         "PLAN.INI:1: kerf: \"3 mm\" is not a length of 0 or more (at most 6 decimals, below 2^53 "
         "in units of its last decimal)"},
        {"kerf =\n", JobSettingsProblem::bad_length,
         "PLAN.INI:1: kerf: \"\" is not a length of 0 or more (at most 6 decimals, below 2^53 in "
         "units of its last decimal)"},
        // Lengths the plan could never use, as the command line would refuse them.
        {"offcut = 1e308\n", JobSettingsProblem::bad_length, nullptr},
        {"kerf = 9007199254740993\n", JobSettingsProblem::bad_length, nullptr},
        {"kerf = 900719925474.0993\n", JobSettingsProblem::bad_length, nullptr},
        {"time-limit = nan\n", JobSettingsProblem::bad_seconds,
         "PLAN.INI:1: time-limit: \"nan\" is not a number of seconds from 0 to 604800"},
        {"time-limit = inf\n", JobSettingsProblem::bad_seconds, nullptr},
        {"time-limit = -1\n", JobSettingsProblem::bad_seconds, nullptr},
        {"time-limit = 604801\n", JobSettingsProblem::bad_seconds, nullptr},
        {"time-limit = 1e400\n", JobSettingsProblem::bad_seconds, nullptr},
        {"time-limit = 0x10\n", JobSettingsProblem::bad_seconds, nullptr},
        {"gap = 100.5\n", JobSettingsProblem::bad_gap,
         "PLAN.INI:1: gap: \"100.5\" is not a gap in percent from 0 to 100"},
        {"gap = 0.01%\n", JobSettingsProblem::bad_gap, nullptr},
        {"gap = -0.1\n", JobSettingsProblem::bad_gap, nullptr},
        {"gap = nan\n", JobSettingsProblem::bad_gap, nullptr},
        {"lap = 40x\n", JobSettingsProblem::bad_lap,
         "PLAN.INI:1: lap: \"40x\" is not a lap: a multiple of the bar's diameter (40d) or a "
         "length"},
        {"setup-cost = -5\n", JobSettingsProblem::bad_cost, nullptr},
        {"max-patterns = 2.5\n", JobSettingsProblem::bad_count, nullptr},
        {"min-segment = x\n", JobSettingsProblem::bad_length, nullptr},
        {"kref = 3\n", JobSettingsProblem::unknown_key,
         "PLAN.INI:1: kref: unknown setting (the settings are kerf, offcut, time-limit, gap, lap, "
         "min-segment, setup-cost, max-patterns, by-lot, bundle-max-pieces, bundle-max-kg and "
         "tag-form)"},
        {"by-lot = maybe\n", JobSettingsProblem::bad_switch,
         "PLAN.INI:1: by-lot: \"maybe\" is neither yes nor no"},
        {"by-lot =\n", JobSettingsProblem::bad_switch, nullptr},
        {"kerf = 3\nbundle-max-pieces = 0\n", JobSettingsProblem::bad_pieces,
         "PLAN.INI:2: bundle-max-pieces: \"0\" is not a count of pieces from 1 to 1000000"},
        {"bundle-max-pieces = 12.5\n", JobSettingsProblem::bad_pieces, nullptr},
        {"bundle-max-kg = 1500.1234\n", JobSettingsProblem::bad_kg,
         "PLAN.INI:1: bundle-max-kg: \"1500.1234\" is not a weight in kg above 0 and below "
         "1000000 with at most 3 decimals"},
        {"bundle-max-kg = 0\n", JobSettingsProblem::bad_kg, nullptr},
        {"bundle-max-kg = 1000000\n", JobSettingsProblem::bad_kg, nullptr},
        {"tag-form = a5\n", JobSettingsProblem::bad_form,
         "PLAN.INI:1: tag-form: \"a5\" is not a print form of the tags: write a4-8, a4-10 or "
         "label"},
        {"\n\n[plan]\n", JobSettingsProblem::not_key_value,
         "PLAN.INI:3: \"[plan]\" is not a setting: write key = value (# starts a comment)"},
        {"kerf = 3\n\xFF = 1\n", JobSettingsProblem::not_utf8,
         "PLAN.INI:2: the line is not UTF-8 text"},
    };
    for (const Case& c : cases) {
        try {
            parse_job_settings(c.text, "PLAN.INI");
            // Reached only when the parser accepted the text. Without this line such a case would
            // pass unnoticed, since the checks sit in the handler.
            ADD_FAILURE() << c.text;
        } catch (const JobSettingsError& e) {
            EXPECT_EQ(e.info().problem, c.problem) << c.text;
            // EXPECT_STREQ treats a null pointer as different from every string, so the cases
            // without a message have to skip it.
            if (c.message) {
                EXPECT_STREQ(e.what(), c.message);
            }
        }
    }
}

// Refused text gives a result that tests false, while a limit of 0 is a value like any other and
// has to compare equal to 0.0.
TEST(JobSettings, TimeLimitsAndLengths) {
    EXPECT_EQ(parse_time_limit("10"), 10.0);
    EXPECT_EQ(parse_time_limit("0.25"), 0.25);
    EXPECT_FALSE(parse_time_limit(" 5"));  // the command line's value as given
    // The minus sign alone is no reason to refuse: negative zero compares equal to 0.0 and so lies
    // within the range.
    EXPECT_EQ(parse_time_limit("-0"), 0.0);
    // The upper end belongs to the range: 604800 seconds, seven days of 86400, is accepted, and
    // 604801 is among the refused lines above.
    EXPECT_EQ(parse_time_limit("604800"), max_time_limit);
    EXPECT_FALSE(parse_time_limit(""));
    EXPECT_FALSE(parse_time_limit("10s"));
    EXPECT_EQ(parse_gap_percent("0.01"), 0.01);
    EXPECT_EQ(parse_gap_percent("100"), max_gap_percent);
    EXPECT_FALSE(parse_gap_percent("1%"));
    // The defaults as the fields and the command line's help write them.
    EXPECT_EQ(setting_text(default_time_limit), "10");
    // A number is written without padding zeros or an exponent, so the text can stand in a field
    // as a user would type it.
    EXPECT_EQ(setting_text(default_gap_percent), "0.01");
    EXPECT_EQ(setting_text(2.5), "2.5");
    EXPECT_TRUE(is_length_setting("0"));
    // As with the time limit, the value decides and not the sign: -0 is a length of 0, -2 is below
    // it.
    EXPECT_TRUE(is_length_setting("-0"));
    EXPECT_TRUE(is_length_setting("2.5"));
    EXPECT_FALSE(is_length_setting("-2"));
    EXPECT_FALSE(is_length_setting("abc"));
}

// In the second half time-limit is unset, so its line keeps the value 60 and its capitals. The
// first kerf line takes the new value 3 where it stands, the second is dropped, and offcut, which
// had no line, goes to the end. Lines that ended in a bare line feed come out with a carriage
// return as well.
TEST(JobSettings, WritesInPlaceKeepingOtherLines) {
    // A new file: a comment to say what it is, then the keys.
    const std::string fresh = job_settings_text("", settings("3", "0", "10"));
    // The comment at the top of a new file must not get in the way of reading it back.
    EXPECT_EQ(parse_job_settings(fresh, "PLAN.INI"), settings("3", "0", "10"));
    // One search over the three lines together also fixes their order and their line ends.
    EXPECT_NE(fresh.find("kerf = 3\r\noffcut = 0\r\ntime-limit = 10\r\n"), std::string::npos);
    EXPECT_EQ(fresh.front(), '#');
    EXPECT_NE(fresh.find("# 鋼筋下料計畫的設定："), std::string::npos);  // 鋼, not 鉱
    // An old file: its comments, order, byte order mark and the lines not read stay; a key set
    // twice is written once; a key the settings leave alone keeps its line.
    EXPECT_EQ(job_settings_text("\xEF\xBB\xBF# mine\nTIME-LIMIT = 60\nkerf = 1\nkerf=2\nweird\n",
                                settings("3", "500", {})),
              "\xEF\xBB\xBF# mine\r\nTIME-LIMIT = 60\r\nkerf = 3\r\nweird\r\noffcut = 500\r\n");
}

TEST(JobSettings, FileRoundTripsAndAbsentFileSetsNothing) {
    TempFolder folder;
    const auto path = folder / "PLAN.INI";
    EXPECT_EQ(read_job_settings(path, "PLAN.INI"), JobSettings{});
    // Reading must not create the file it failed to find.
    EXPECT_TRUE(folder.entries().empty());
    write_job_settings(path, "PLAN.INI", settings("3", "500", "20"));
    EXPECT_EQ(read_job_settings(path, "PLAN.INI"), settings("3", "500", "20"));
    // The file is replaced with bare line feeds and a comment, so the write below has to merge
    // into existing text rather than start anew.
    write_file(path, "# keep me\nkerf = 1\n");
    write_job_settings(path, "PLAN.INI", settings("2", {}, {}));
    EXPECT_EQ(read_file(path), "# keep me\r\nkerf = 2\r\n");
    // Also shows that neither write left a temporary file beside the settings.
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"PLAN.INI"});
}

TEST(JobSettings, FileProblemsAreNamed) {
    TempFolder folder;
    // One byte over the limit, and all of it a single comment line, so nothing but the size can be
    // the cause of the refusal.
    write_file(folder / "PLAN.INI", std::string(max_job_settings_bytes + 1, '#'));
    try {
        read_job_settings(folder / "PLAN.INI", "PLAN.INI");
        ADD_FAILURE();
    } catch (const JobSettingsError& e) {
        EXPECT_EQ(e.info().problem, JobSettingsProblem::too_large);
    }
    // A folder under the file's name exists but cannot be read or written as a file, whatever
    // rights the user running the tests has.
    std::filesystem::create_directory(folder / "DIR.INI");
    try {
        read_job_settings(folder / "DIR.INI", "DIR.INI");
        ADD_FAILURE();
    } catch (const JobSettingsError& e) {
        EXPECT_EQ(e.info().problem, JobSettingsProblem::cannot_read);
        // Finding the prefix at position 0 means the message starts with it. The rest is left open
        // because the reason may differ between systems.
        EXPECT_EQ(std::string(e.what()).rfind("DIR.INI: cannot read: ", 0), 0u) << e.what();
    }
    try {
        write_job_settings(folder / "DIR.INI", "DIR.INI", settings("1", {}, {}));
        ADD_FAILURE();
    } catch (const JobSettingsError& e) {
        // The same folder gives another problem here: what counts is that the caller asked for a
        // write.
        EXPECT_EQ(e.info().problem, JobSettingsProblem::cannot_write);
    }
}

TEST(JobSettings, AppliesWhatItSets) {
    PlanSettings plan;
    // Stands for a value set earlier. The job settings leave kerf unset, so applying them must not
    // put it back to a default.
    plan.kerf = "5";
    apply_job_settings(settings({}, "600", "2.5"), plan);
    EXPECT_EQ(plan.kerf, "5");
    EXPECT_EQ(plan.offcut, "600");
    // The plan holds the time limit as a number, so applying also converts the text "2.5".
    EXPECT_EQ(plan.time_limit, 2.5);
}

}  // namespace
}  // namespace rebarcut
