/*
 * Reads, merges and applies settings written as key = value lines. Parsing checks each value but
 * keeps it as trimmed text in one optional slot per key, where an empty slot means the key was not
 * set; apply_job_settings later turns some of these texts into numbers and overwrites just the
 * plan settings whose slots are filled. Saving reads the old file first and merges the new values
 * into its text, so comments and unknown lines survive. Bad content and failed file access leave
 * as JobSettingsError with the file, line, key and value known at that point, while a stop leaves
 * as a separate error.
 */
#include "order/job_settings.h"

#include <cerrno>
#include <charconv>
#include <vector>

#include "files/input_file.h"
#include "files/replacing_file.h"
#include "order/csv_table.h"
#include "order/exact_decimal.h"
#include "order/lap_rule.h"
#include "order/plan_error.h"
#include "order/plan_input.h"
#include "runtime/utf8.h"

namespace rebarcut {

namespace {

const std::string utf8_bom = "\xEF\xBB\xBF";

// The order must match key_names, because job_settings_text uses a Key's number as an index into
// that table and into its flags. A new key also needs a case in value_of and in problem_of.
enum class Key {
    kerf,
    offcut,
    time_limit,
    gap,
    lap,
    min_segment,
    setup_cost,
    max_patterns,
    by_lot,
    bundle_max_pieces,
    bundle_max_kg,
    tag_form,
};

struct KeyName {
    Key key;
    const char* name;
};
// Names stand here in lower case, since key_of lowers just the written side before comparing. This
// order is also the order in which new keys are appended to a saved file.
constexpr KeyName key_names[] = {{Key::kerf, "kerf"},
                                 {Key::offcut, "offcut"},
                                 {Key::time_limit, "time-limit"},
                                 {Key::gap, "gap"},
                                 {Key::lap, "lap"},
                                 {Key::min_segment, "min-segment"},
                                 {Key::setup_cost, "setup-cost"},
                                 {Key::max_patterns, "max-patterns"},
                                 {Key::by_lot, "by-lot"},
                                 {Key::bundle_max_pieces, "bundle-max-pieces"},
                                 {Key::bundle_max_kg, "bundle-max-kg"},
                                 {Key::tag_form, "tag-form"}};

// Compares without regard to ASCII case and independently of the locale, so "Kerf" and "KERF" both
// find kerf. The length test comes first and keeps written[i] in range.
std::optional<Key> key_of(std::string_view written) {
    for (const KeyName& k : key_names) {
        const std::string_view name = k.name;
        if (written.size() != name.size()) continue;
        bool same = true;
        for (std::size_t i = 0; i < name.size() && same; ++i) {
            const char c = written[i];
            same = (c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) == name[i];
        }
        if (same) return k.key;
    }
    return std::nullopt;
}

// The setting of key in s (a JobSettings, const or not).
template <typename Settings>
auto& value_of(Settings& s, Key key) {
    // The return type follows the constness of s, so parsing can fill the slot while saving can
    // only read it. The tag_form case leaves the switch for the final return, which is also where
    // a key without a case would end up.
    switch (key) {
        case Key::kerf:
            return s.kerf;
        case Key::offcut:
            return s.offcut;
        case Key::time_limit:
            return s.time_limit;
        case Key::gap:
            return s.gap;
        case Key::lap:
            return s.lap;
        case Key::min_segment:
            return s.min_segment;
        case Key::setup_cost:
            return s.setup_cost;
        case Key::max_patterns:
            return s.max_patterns;
        case Key::by_lot:
            return s.by_lot;
        case Key::bundle_max_pieces:
            return s.bundle_max_pieces;
        case Key::bundle_max_kg:
            return s.bundle_max_kg;
        case Key::tag_form:
            break;
    }
    return s.tag_form;
}

// One line of the file, without its line end.
struct Line {
    std::string_view text;
    int number = 0;
};

// The lines are views into text, which must outlive them. Blank lines are counted too, so the
// numbers match what an editor shows; a final line feed adds no extra line, so "a\nb\n" gives two.
std::vector<Line> lines_of(std::string_view text) {
    std::vector<Line> lines;
    int number = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back({line, ++number});
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

// Blank lines count as comments. The mark is recognised only at the start of a line: in "kerf = 5
// # saw" the value is "5 # saw", which is then refused as a length.
bool is_comment(std::string_view line) {
    const std::string_view t = trimmed(line);
    return t.empty() || t.front() == '#' || t.front() == ';';
}

// The key a line sets and its value, both trimmed; nothing for a line without '='.
std::optional<std::pair<std::string_view, std::string_view>> key_value(std::string_view line) {
    // The first equals sign divides the line, so later ones belong to the value. "= 5" yields an
    // empty key, which parsing then reports as unknown.
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) return std::nullopt;
    return std::make_pair(trimmed(line.substr(0, equals)), trimmed(line.substr(equals + 1)));
}

[[noreturn]] void fail(JobSettingsProblem problem, const std::string& file, int line = 0,
                       std::string_view key = {}, std::string_view value = {},
                       int error_number = 0) {
    JobSettingsErrorInfo e;
    e.problem = problem;
    e.file = file;
    e.line = line;
    e.key = printable_field(key);
    e.value = printable_field(value);
    e.error_number = error_number;
    throw JobSettingsError(e);
}

// The limits for patterns, pieces and kilograms are spelled out in these texts and again in the
// parse functions, so change both together.
std::string english_problem(const JobSettingsErrorInfo& e) {
    const std::string quoted = '"' + e.value + '"';
    switch (e.problem) {
        case JobSettingsProblem::cannot_read: {
            ErrorInfo cause;
            cause.error_number = e.error_number;
            cause.problem = e.file_problem;
            return "cannot read: " + english_cause(cause);
        }
        case JobSettingsProblem::too_large:
            return "the file is too large to be settings (more than " +
                   std::to_string(max_job_settings_bytes / 1024) + " KB)";
        case JobSettingsProblem::not_utf8:
            return "the line is not UTF-8 text";
        case JobSettingsProblem::not_key_value:
            return quoted + " is not a setting: write key = value (# starts a comment)";
        case JobSettingsProblem::unknown_key:
            return "unknown setting (the settings are kerf, offcut, time-limit, gap, lap, "
                   "min-segment, setup-cost, max-patterns, by-lot, bundle-max-pieces, "
                   "bundle-max-kg and tag-form)";
        case JobSettingsProblem::repeated_key:
            return "set twice (once is enough)";
        case JobSettingsProblem::bad_length:
            return quoted + " is not a length of 0 or more (at most 6 decimals, below 2^53 in " +
                   "units of its last decimal)";
        case JobSettingsProblem::bad_seconds:
            return quoted + " is not a number of seconds from 0 to " +
                   std::to_string(static_cast<long long>(max_time_limit));
        case JobSettingsProblem::bad_gap:
            return quoted + " is not a gap in percent from 0 to " +
                   std::to_string(static_cast<long long>(max_gap_percent));
        case JobSettingsProblem::bad_lap:
            return quoted + " is not a lap: a multiple of the bar's diameter (40d) or a length";
        case JobSettingsProblem::bad_cost:
            return quoted + " is not a cost of 0 or more (at most 6 decimals)";
        case JobSettingsProblem::bad_count:
            return quoted + " is not a whole number of patterns from 0 to 1000000000";
        case JobSettingsProblem::bad_switch:
            return quoted + " is neither yes nor no";
        case JobSettingsProblem::bad_pieces:
            return quoted + " is not a count of pieces from 1 to 1000000";
        case JobSettingsProblem::bad_kg:
            return quoted + " is not a weight in kg above 0 and below 1000000 with at most 3 " +
                   "decimals";
        case JobSettingsProblem::bad_form:
            return quoted + " is not a print form of the tags: write a4-8, a4-10 or label";
        case JobSettingsProblem::cannot_write: {
            ErrorInfo cause;
            cause.error_number = e.error_number;
            cause.problem = e.file_problem;
            return "cannot write: " + english_cause(cause);
        }
    }
    return "unknown problem";
}

}  // namespace

// The base class is initialised before info_, so the message is built from info before info is
// moved away.
JobSettingsError::JobSettingsError(JobSettingsErrorInfo info)
    : std::runtime_error(english_message(info)), info_(std::move(info)) {}

std::string english_message(const JobSettingsErrorInfo& info) {
    std::string where = info.file;
    if (info.line > 0) where += ':' + std::to_string(info.line);
    if (!info.key.empty()) where += ": " + info.key;
    return where + ": " + english_problem(info);
}

// Ten characters are enough for the largest cap, and refusing longer text first bounds the sum
// built below. Signs, blanks and decimals are refused; 0 is accepted.
std::optional<std::size_t> parse_pattern_cap(std::string_view text) {
    if (text.empty() || text.size() > 10) return std::nullopt;
    std::size_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::size_t>(c - '0');
    }
    if (value > 1000000000) return std::nullopt;
    return value;
}

// The text must already be trimmed, as key_value leaves it: " yes" gives nothing. An empty result
// means unreadable, which differs from a readable false.
std::optional<bool> parse_switch(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    for (const char* yes : {"yes", "true", "on", "1"})
        if (lower == yes) return true;
    for (const char* no : {"no", "false", "off", "0"})
        if (lower == no) return false;
    return std::nullopt;
}

std::string switch_text(bool on) { return on ? "yes" : "no"; }

// from_chars takes no leading blank or plus and reports overflow through ec. Comparing end with
// the end of the text refuses a tail, as in "12x"; "-5" is read but fails the range.
std::optional<std::int64_t> parse_bundle_pieces(std::string_view text) {
    std::int64_t n = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc() || end != text.data() + text.size() || n < 1 || n > 1000000)
        return std::nullopt;
    return n;
}

// Works in whole grams to stay exact: "12.5" has digits 125 and exponent -1, so three decimals
// make it 12500. Trailing zeros do not count as decimals, so "12.5000" passes while "12.0005" does
// not.
std::optional<std::int64_t> parse_bundle_grams(std::string_view text) {
    const std::optional<ExactDecimal> d = parse_exact_decimal(text);
    if (!d || d->negative || d->digits.empty() || decimals_needed(*d) > 3) return std::nullopt;
    const std::optional<Units> grams = scaled_units(*d, 3);
    if (!grams || *grams <= 0 || *grams >= 1000000000) return std::nullopt;
    return *grams;
}

// Returns the lower-case spelling, so "A4-8" comes back as "a4-8" and later code has one form per
// name to compare with.
std::optional<std::string> tag_form_name(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    for (const char* name : tag_form_names)
        if (lower == name) return lower;
    return std::nullopt;
}

// Used for the cost as well as for lengths. Zero passes, even written "-0", because the parser
// clears its sign. "2.50" counts as one decimal and is tested as 25 units.
bool is_length_setting(std::string_view text) {
    const std::optional<ExactDecimal> number = parse_exact_decimal(text);
    if (!number || (number->negative && !number->digits.empty())) return false;
    const long long decimals = std::max<long long>(0, decimals_needed(*number));
    // Made whole at its own decimals it must be a length the plan can use at all: 1e308 and
    // 2^53 + 1 are refused here, where the command line would refuse them.
    return decimals <= max_decimals && scaled_units(*number, static_cast<int>(decimals));
}

namespace {

// A plain decimal from 0 to `most`, without blanks around; -0 reads as 0.
std::optional<double> number_up_to(std::string_view text, double most) {
    // parse_exact_decimal would cut blanks by itself, so they have to be refused before it is
    // called.
    if (text.empty() || trimmed(text).size() != text.size()) return std::nullopt;
    const std::optional<ExactDecimal> number = parse_exact_decimal(text);
    if (!number || (number->negative && !number->digits.empty())) return std::nullopt;
    // The grammar holds no nan, inf or hexadecimal; from_chars reads the rest as written, in
    // every locale (the window's included).
    double value = -1.0;
    const char* end = text.data() + text.size();
    // from_chars is narrower than the grammar above: it takes no leading plus, so "+5" gives
    // nothing. A value outside the range of a double, such as 1e400, comes back as an error.
    const auto [at, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || at != end) return std::nullopt;
    if (!(value >= 0.0 && value <= most)) return std::nullopt;
    // Minus zero compares equal to 0.0, so this returns the positive zero and no sign can show up
    // when the value is printed.
    return value == 0.0 ? 0.0 : value;
}

}  // namespace

std::optional<double> parse_time_limit(std::string_view text) {
    return number_up_to(text, max_time_limit);
}

std::optional<double> parse_gap_percent(std::string_view text) {
    return number_up_to(text, max_gap_percent);
}

// Writes the shortest digits that read back as the same double, without an exponent: 0.1 gives
// "0.1". A value too long for the buffer, such as 1e100 with its 101 digits, gives "0".
std::string setting_text(double value) {
    char buf[64];
    const auto [end, error] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    return error == std::errc() ? std::string(buf, end) : std::string("0");
}

namespace {

// What is wrong with a key's value; nothing when it is fine.
std::optional<JobSettingsProblem> problem_of(Key key, std::string_view value) {
    // Runs the same parsers that apply_job_settings uses and drops their results, so a text
    // accepted here will also parse when it is applied.
    switch (key) {
        case Key::kerf:
        case Key::offcut:
            if (!is_length_setting(value)) return JobSettingsProblem::bad_length;
            return std::nullopt;
        case Key::time_limit:
            if (!parse_time_limit(value)) return JobSettingsProblem::bad_seconds;
            return std::nullopt;
        case Key::gap:
            if (!parse_gap_percent(value)) return JobSettingsProblem::bad_gap;
            return std::nullopt;
        case Key::lap:
            if (!is_lap_setting(value)) return JobSettingsProblem::bad_lap;
            return std::nullopt;
        case Key::min_segment:
            if (!is_length_setting(value)) return JobSettingsProblem::bad_length;
            return std::nullopt;
        case Key::setup_cost:
            // A cost obeys the same rule as a length but has its own problem code, so that the
            // message speaks of a cost.
            if (!is_length_setting(value)) return JobSettingsProblem::bad_cost;
            return std::nullopt;
        case Key::max_patterns:
            if (!parse_pattern_cap(value)) return JobSettingsProblem::bad_count;
            return std::nullopt;
        case Key::by_lot:
            if (!parse_switch(value)) return JobSettingsProblem::bad_switch;
            return std::nullopt;
        case Key::bundle_max_pieces:
            if (!parse_bundle_pieces(value)) return JobSettingsProblem::bad_pieces;
            return std::nullopt;
        case Key::bundle_max_kg:
            if (!parse_bundle_grams(value)) return JobSettingsProblem::bad_kg;
            return std::nullopt;
        case Key::tag_form:
            if (!tag_form_name(value)) return JobSettingsProblem::bad_form;
            return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

// Stops at the first bad line by throwing, so the caller gets either complete settings or none.
// Empty text, or text of comments alone, gives settings with no slot filled.
JobSettings parse_job_settings(std::string_view text, const std::string& name) {
    if (text.substr(0, utf8_bom.size()) == utf8_bom) text.remove_prefix(utf8_bom.size());
    JobSettings settings;
    for (const Line& line : lines_of(text)) {
        // Comes before the comment test, so a bad byte inside a comment is refused too. Testing
        // line by line gives the error its line number.
        if (!valid_utf8(line.text)) fail(JobSettingsProblem::not_utf8, name, line.number);
        if (is_comment(line.text)) continue;
        const auto kv = key_value(line.text);
        if (!kv) fail(JobSettingsProblem::not_key_value, name, line.number, {}, line.text);
        const auto [written_key, value] = *kv;
        const std::optional<Key> key = key_of(written_key);
        if (!key) fail(JobSettingsProblem::unknown_key, name, line.number, written_key);
        // A reference into settings: filling slot below fills the setting itself, and a filled
        // slot here means an earlier line has set the key.
        std::optional<std::string>& slot = value_of(settings, *key);
        if (slot) fail(JobSettingsProblem::repeated_key, name, line.number, written_key);
        if (const std::optional<JobSettingsProblem> bad = problem_of(*key, value))
            fail(*bad, name, line.number, written_key, value);
        // Copied, because value is a view into the caller's text while the settings outlive this
        // call.
        slot = std::string(value);
        // Line numbers are kept for these keys alone. apply_job_settings uses those of kerf and
        // offcut to record where the value came from.
        if (*key == Key::kerf) settings.lines.kerf = line.number;
        if (*key == Key::offcut) settings.lines.offcut = line.number;
        if (*key == Key::time_limit) settings.lines.time_limit = line.number;
        if (*key == Key::gap) settings.lines.gap = line.number;
        if (*key == Key::bundle_max_pieces) settings.lines.bundle_max_pieces = line.number;
        if (*key == Key::bundle_max_kg) settings.lines.bundle_max_kg = line.number;
        if (*key == Key::tag_form) settings.lines.tag_form = line.number;
    }
    return settings;
}

namespace {

// The file's bytes; nothing when it does not exist.
std::optional<std::string> file_bytes(const std::filesystem::path& path, const std::string& name,
                                      const std::atomic<bool>* stop = nullptr) {
    std::string bytes;
    try {
        bytes = read_whole_file(path, name, max_job_settings_bytes, stop);
    } catch (const RunError& error) {
        const ErrorInfo& e = error.info();
        // A stop must not become a JobSettingsError: it says nothing about the file, and
        // write_job_settings treats that error as an unreadable old file.
        if (e.kind == ErrorKind::stopped) throw stopped_error();
        // Only a failed open with ENOENT counts as absent. Anything else, such as denied access,
        // is reported, so that existing settings are not silently ignored.
        if (e.kind == ErrorKind::cannot_open && e.error_number == ENOENT) return std::nullopt;
        JobSettingsErrorInfo info;
        info.problem = JobSettingsProblem::cannot_read;
        info.file = name;
        info.error_number = e.error_number;
        info.file_problem = e.problem;
        throw JobSettingsError(info);
    }
    if (bytes.size() > max_job_settings_bytes) fail(JobSettingsProblem::too_large, name);
    return bytes;
}

}  // namespace

JobSettings read_job_settings(const std::filesystem::path& path, const std::string& name,
                              const std::atomic<bool>* stop) {
    const std::optional<std::string> bytes = file_bytes(path, name, stop);
    // A missing file means the same as an empty one: no slot is filled, and applying the result
    // changes nothing.
    return bytes ? parse_job_settings(*bytes, name) : JobSettings{};
}

// Replaces values in place and appends keys that are new. From "# note" and "kerf = 3", with kerf
// 5 and gap 1 set, come "# note", "kerf = 5" and "gap = 1", each ending in CR LF whatever the old
// line end was.
std::string job_settings_text(std::string_view old_text, const JobSettings& settings) {
    const bool bom = old_text.substr(0, utf8_bom.size()) == utf8_bom;
    if (bom) old_text.remove_prefix(utf8_bom.size());
    std::string text = bom ? utf8_bom : std::string();
    // The heading is written only when there is no old text, so saving again does not repeat it. A
    // file holding just a byte order mark counts as empty, since the mark was removed above.
    if (old_text.empty()) {
        text +=
            "# rebarcut plan: the settings of this folder's plan; the command line's options "
            "win.\r\n"
            "# \u92FC\u7B4B\u4E0B\u6599\u8A08\u756B\u7684\u8A2D\u5B9A\uFF1A"
            "kerf \u92F8\u7E2B\u3001offcut \u9918\u6599\u4E0B\u9650\u3001"
            "time-limit \u6642\u9593\u9650\u5236\uFF08\u79D2\uFF09\u3001"
            "gap \u53EF\u63A5\u53D7\u5DEE\u8DDD\uFF08%\uFF09\u3001"
            "lap \u642D\u63A5\u9577\u5EA6\u3001setup-cost \u6BCF\u7A2E\u5207\u6CD5\u6210\u672C\r\n";
    }
    const auto line_of = [](Key key, const std::string& value) {
        return std::string(key_names[static_cast<int>(key)].name) + " = " + value + "\r\n";
    };
    // One flag per key: set when its line is written, it drops later repeats and tells the last
    // loop what is still to be appended.
    bool written[std::size(key_names)] = {};
    for (const Line& line : lines_of(old_text)) {
        const auto kv = is_comment(line.text) ? std::nullopt : key_value(line.text);
        const std::optional<Key> key = kv ? key_of(kv->first) : std::nullopt;
        // A named object, so that the reference below has something to bind to when the line sets
        // no known key.
        const std::optional<std::string> none;
        const std::optional<std::string>& value = key ? value_of(settings, *key) : none;
        // An empty slot keeps the old line, so clearing a setting in memory does not delete it
        // from the file.
        if (!key || !value) {
            // A comment, a line this program does not read, or a key the settings leave alone.
            text.append(line.text);
            text += "\r\n";
        } else if (!written[static_cast<int>(*key)]) {
            text += line_of(*key, *value);
            written[static_cast<int>(*key)] = true;
        }  // else a repeat of a key written already, which reading would refuse
    }
    // Keys with a value but no line in the old text go to the end, in table order.
    for (const KeyName& k : key_names) {
        const std::optional<std::string>& value = value_of(settings, k.key);
        if (value && !written[static_cast<int>(k.key)]) text += line_of(k.key, *value);
    }
    return text;
}

void write_job_settings(const std::filesystem::path& path, const std::string& name,
                        const JobSettings& settings) {
    std::optional<std::string> old;
    try {
        // No stop flag is passed, so a stop does not interrupt this read. A missing file leaves
        // old empty and leads to the heading being written.
        old = file_bytes(path, name);
    } catch (const JobSettingsError&) {
        old.reset();  // unreadable: written anew
    }
    const std::string text = job_settings_text(old.value_or(std::string()), settings);
    try {
        // The old content was read and merged before the file is opened for replacement, and
        // commit comes after the whole text is written. A RunError from opening, writing or
        // committing becomes cannot_write.
        ReplacingFile file(path, name);
        file.write(text.data(), text.size());
        file.commit();
    } catch (const RunError& error) {
        JobSettingsErrorInfo e;
        e.problem = JobSettingsProblem::cannot_write;
        e.file = name;
        e.error_number = error.info().error_number;
        e.file_problem = error.info().problem;
        throw JobSettingsError(e);
    }
}

// Later calls win: whatever is applied to settings after this overrides the job's values.
// settings_name must be filled in beforehand, because it is copied into the sources recorded here.
void apply_job_settings(const JobSettings& job, PlanSettings& settings) {
    const auto from = [&](int line) {
        return line > 0 ? SettingSource{settings.settings_name, line} : SettingSource{};
    };
    if (job.kerf) {
        settings.kerf = *job.kerf;
        settings.kerf_from = from(job.lines.kerf);
    }
    if (job.offcut) {
        settings.offcut = *job.offcut;
        settings.offcut_from = from(job.lines.offcut);
    }
    // Settings from parse_job_settings have passed the same parser, so the fallback values here
    // and below matter only for a JobSettings filled in some other way.
    if (job.time_limit) settings.time_limit = parse_time_limit(*job.time_limit).value_or(0.0);
    if (job.gap) settings.gap_percent = parse_gap_percent(*job.gap).value_or(0.0);
    if (job.lap) settings.lap = *job.lap;
    if (job.min_segment) settings.min_segment = *job.min_segment;
    if (job.setup_cost) settings.setup_cost = *job.setup_cost;
    if (job.max_patterns) settings.max_patterns = parse_pattern_cap(*job.max_patterns).value_or(0);
    if (job.by_lot) settings.by_lot = parse_switch(*job.by_lot).value_or(false);
    if (job.bundle_max_pieces) settings.bundle_max_pieces = *job.bundle_max_pieces;
    if (job.bundle_max_kg) settings.bundle_max_kg = *job.bundle_max_kg;
    // An unknown name is passed on as written, not replaced by a default.
    if (job.tag_form) settings.tag_form = tag_form_name(*job.tag_form).value_or(*job.tag_form);
}

}  // namespace rebarcut
