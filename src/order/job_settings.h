#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "order/plan_settings.h"
#include "runtime/run_error.h"

namespace rebarcut {

/// The settings of a job that a data folder keeps in PLAN.INI, each as written there; a key the
/// file does not set is empty. The window saves them; the command line reads them, its own
/// options winning.
///
/// PLAN.INI is UTF-8 text (a byte order mark allowed), one `key = value` per line: `kerf` (a
/// length of 0 or more), `offcut` (the offcut limit, a length of 0 or more, 0 for none) and
/// `time-limit` (seconds, 0 to max_time_limit) and `gap` (the relative gap in percent at which a
/// plan is good enough, 0 to max_gap_percent), named as the command line's options. Keys are
/// matched trimmed and case-insensitively; blank lines and lines starting with # or ; are
/// comments. Any other line is an error naming its line: nothing written there is passed over.
struct JobSettings {
    std::optional<std::string> kerf;
    std::optional<std::string> offcut;
    std::optional<std::string> time_limit;
    std::optional<std::string> gap;
    std::optional<std::string> lap;           ///< "40d" or a length; empty or 0: no splices
    std::optional<std::string> min_segment;   ///< a length; empty: the lap and at least 1 m
    std::optional<std::string> setup_cost;    ///< per distinct pattern, in the cost's unit
    std::optional<std::string> max_patterns;  ///< a whole number; 0: no cap
    std::optional<std::string> by_lot;        ///< cut lot by lot: yes or no (parse_switch)
    std::optional<std::string> bundle_max_pieces;  ///< pieces in a bundle at most, 1 to 10^6
    std::optional<std::string> bundle_max_kg;      ///< kg a bundle weighs at most
    std::optional<std::string> tag_form;           ///< a4-8, a4-10 or label
    /// The lines of PLAN.INI that set them, for the errors a plan finds in them later (a kerf
    /// too large for the order's decimals); 0 when not read from a file.
    struct Lines {
        int kerf = 0, offcut = 0, time_limit = 0, gap = 0;
        int bundle_max_pieces = 0, bundle_max_kg = 0, tag_form = 0;
    } lines;
    /// The same settings, wherever they were written.
    bool operator==(const JobSettings& other) const {
        return kerf == other.kerf && offcut == other.offcut && time_limit == other.time_limit &&
               gap == other.gap && lap == other.lap && min_segment == other.min_segment &&
               setup_cost == other.setup_cost && max_patterns == other.max_patterns &&
               by_lot == other.by_lot && bundle_max_pieces == other.bundle_max_pieces &&
               bundle_max_kg == other.bundle_max_kg && tag_form == other.tag_form;
    }
};

/// Most seconds a time limit may give: a week, far beyond any plan worth waiting for, and a
/// number every clock here can add to the present without overflow.
inline constexpr double max_time_limit = 7 * 24 * 3600.0;

/// Most percent a gap may give: a plan twice its bound is good enough at 100.
inline constexpr double max_gap_percent = 100.0;

/// Largest PLAN.INI read, so that a device or a wrong file cannot fill the memory.
inline constexpr std::size_t max_job_settings_bytes = 64 * 1024;

/// What is wrong with PLAN.INI.
enum class JobSettingsProblem {
    cannot_read,    ///< the file exists but cannot be read; error_number says why
    too_large,      ///< larger than max_job_settings_bytes
    not_utf8,       ///< the line is not UTF-8 text
    not_key_value,  ///< the line is neither `key = value` nor a comment
    unknown_key,    ///< the key is none of the settings
    repeated_key,   ///< the key was set on an earlier line too
    bad_length,     ///< kerf or offcut: not a length of 0 or more with at most 6 decimals
    bad_seconds,    ///< time-limit: not a number of seconds from 0 to max_time_limit
    bad_gap,        ///< gap: not a percentage from 0 to max_gap_percent
    bad_lap,        ///< lap: not a multiple of the diameter ("40d") nor a length
    bad_cost,       ///< setup-cost: not a number of 0 or more with at most 6 decimals
    bad_count,      ///< max-patterns: not a whole number from 0 to 10^9
    bad_switch,     ///< by-lot: not yes or no
    bad_pieces,     ///< bundle-max-pieces: not a whole count from 1 to 10^6
    bad_kg,         ///< bundle-max-kg: not kg above 0 and below 10^6 with at most 3 decimals
    bad_form,       ///< tag-form: none of the tags' print forms
    cannot_write,   ///< the file cannot be replaced; error_number or problem says why
};

/// A problem of PLAN.INI, with where it is. Fields that do not apply are 0 or empty.
struct JobSettingsErrorInfo {
    JobSettingsProblem problem = JobSettingsProblem::cannot_read;
    std::string file;                              ///< PLAN.INI as the user named it
    int line = 0;                                  ///< 1-based line, 0 when no line is involved
    std::string key;                               ///< the key as written on that line
    std::string value;                             ///< the value as written, made printable
    int error_number = 0;                          ///< the errno of a failed read or write
    FileProblem file_problem = FileProblem::none;  ///< our own cause of a failed write
};

/// The exception thrown for PLAN.INI; what() is the English message.
class JobSettingsError : public std::runtime_error {
public:
    explicit JobSettingsError(JobSettingsErrorInfo info);
    const JobSettingsErrorInfo& info() const { return info_; }

private:
    JobSettingsErrorInfo info_;
};

/// The English message: `PLAN.INI:3: kerf: "x" is not a length of 0 or more ...`.
std::string english_message(const JobSettingsErrorInfo& info);

/// The settings in text (PLAN.INI's bytes); name is how errors refer to the file. Throws
/// JobSettingsError naming the first bad line.
JobSettings parse_job_settings(std::string_view text, const std::string& name);

/// The settings of the file at path; no settings when it does not exist. It is read as the
/// tables are, so that a named pipe with no writer waits only until stop (may be null) is set.
/// Throws JobSettingsError, or PlanError stopped on a stop.
JobSettings read_job_settings(const std::filesystem::path& path, const std::string& name,
                              const std::atomic<bool>* stop = nullptr);

/// The text of PLAN.INI with settings in it: old_text (the file as it was, or empty) with each
/// key's line replaced in place and keys it lacks added at the end, every other line (comments,
/// and lines this program does not read) kept as it was. CR LF line ends.
std::string job_settings_text(std::string_view old_text, const JobSettings& settings);

/// Puts settings into the file at path, atomically, keeping its other lines (see
/// job_settings_text). Throws JobSettingsError cannot_write.
void write_job_settings(const std::filesystem::path& path, const std::string& name,
                        const JobSettings& settings);

/// Whether text is a time limit, as PLAN.INI, the window and --time-limit take it: seconds from 0
/// to max_time_limit in the grammar of the bar list's numbers, without blanks around; its value
/// when it is.
std::optional<double> parse_time_limit(std::string_view text);

/// Whether text is a gap, as PLAN.INI, the window and --gap take it: percent from 0 to
/// max_gap_percent, written as a time limit is; its value when it is.
std::optional<double> parse_gap_percent(std::string_view text);

/// A time limit or a gap as PLAN.INI and the fields write it: the shortest plain decimal that
/// reads back as `value` ("10", "0.01").
std::string setting_text(double value);

/// Whether text is a cap on patterns: a whole number from 0 to 10^9, without blanks around; its
/// value when it is.
std::optional<std::size_t> parse_pattern_cap(std::string_view text);

/// Whether text is a switch as PLAN.INI takes it: yes, no, true, false, on, off, 1 or 0, in any
/// letter case; its value when it is.
std::optional<bool> parse_switch(std::string_view text);

/// A switch as PLAN.INI and the window write it: "yes" or "no".
std::string switch_text(bool on);

/// Whether text is a most pieces in a bundle: a whole count from 1 to 10^6; the count when it is.
std::optional<std::int64_t> parse_bundle_pieces(std::string_view text);

/// Whether text is a most weight of a bundle: kg above 0 and below 10^6 with at most 3
/// decimals; the weight in grams when it is.
std::optional<std::int64_t> parse_bundle_grams(std::string_view text);

/// The tags' print forms as the command line and PLAN.INI name them.
inline constexpr const char* tag_form_names[] = {"a4-8", "a4-10", "label"};

/// The print form text names, in any letter case, as tag_form_names writes it; none when it
/// names none.
std::optional<std::string> tag_form_name(std::string_view text);

/// Whether text is a kerf or an offcut limit: a decimal of 0 or more with at most 6 decimals,
/// below 2^53 in units of its last decimal. The one test of both front ends and of PLAN.INI.
bool is_length_setting(std::string_view text);

/// Settings with the job's settings put in (the ones it sets).
void apply_job_settings(const JobSettings& job, PlanSettings& settings);

}  // namespace rebarcut
