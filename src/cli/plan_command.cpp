// rebarcut plan: the cutting plan of an order from the command line.
#include "cli/plan_command.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <new>
#include <optional>
#include <string>

#include "cli/cli_language.h"
#include "cli/command_line.h"
#include "cli/library_output.h"
#include "files/file_identity.h"
#include "order/exact_decimal.h"
#include "order/job_settings.h"
#include "order/lap_rule.h"
#include "order/plan_error.h"
#include "plan/lot_job.h"
#include "plan/offcut.h"
#include "report/bar_drawing.h"
#include "report/bundle_tags.h"
#include "report/job_settings_message.h"
#include "report/job_summary.h"
#include "report/plan_error_message.h"
#include "report/plan_json.h"
#include "report/run_plan.h"
#include "report/stock_after.h"
#include "runtime/path_text.h"
#include "search/search_run.h"

namespace rebarcut {

namespace {

PlanProgress plan_progress;

// Under a Chinese locale the command speaks Traditional Chinese, worded as the window words it.
const bool chinese = speaks_chinese();

const char* say(const char* english, const char* traditional_chinese) {
    return chinese ? traditional_chinese : english;
}

std::string say(const std::string& english, const std::string& traditional_chinese) {
    return chinese ? traditional_chinese : english;
}

// The summary rows as the window shows them, "title：value", further lines under the first.
void print_rows(const std::vector<SummaryRow>& rows, const char* indent) {
    for (const SummaryRow& r : rows)
        for (std::size_t i = 0; i < r.lines.size(); ++i)
            std::printf("%s%s%s\n", indent, i == 0 ? (r.title + "：").c_str() : "　　",
                        r.lines[i].c_str());
}

// The summary in Chinese: the job's totals, then each size's, as the window's tabs hold them.
void print_chinese_summary(const PlanOutcome& outcome) {
    const JobPlan& job = outcome.job;
    if (job.sizes.size() > 1) {
        std::printf("合計\n");
        print_rows(job_summary(job), "  ");
    }
    for (const JobSize& s : job.sizes) {
        if (shown_by_size(job)) std::printf("%s\n", size_title(s).c_str());
        print_rows(size_summary(job, s), shown_by_size(job) ? "  " : "");
    }
    if (job.sizes.size() <= 1) print_rows(lot_summary(job), "");
    std::printf("計畫檔：%s\n", outcome.plan_file.c_str());
    std::printf("報表檔：%s\n", outcome.report_file.c_str());
    if (!outcome.offcut_file.empty()) std::printf("餘料檔：%s\n", outcome.offcut_file.c_str());
    if (!outcome.tags_file.empty()) std::printf("標籤檔：%s\n", outcome.tags_file.c_str());
    if (!outcome.stock_after_file.empty()) {
        for (const UsedUpRow& u : used_up_rows(job))
            std::printf("用完：第 %d 列（%s%s%s）\n", u.row, u.size.c_str(),
                        u.size.empty() ? "" : " ", u.length.c_str());
        std::printf("用後庫存檔：%s\n", outcome.stock_after_file.c_str());
    }
}

// Every problem of a refusal, each on its own line.
void print_problems(const PlanError& e) {
    for (const PlanErrorInfo& problem : e.problems())
        print_error(chinese ? chinese_message(problem) : english_message(problem));
    const std::string more = chinese ? chinese_more_problems(e) : english_more_problems(e);
    if (!more.empty()) print_error(more);
}

// --time-limit and --gap, read as PLAN.INI's time-limit and gap are: the validator is where the
// text is parsed, once, and what it reads goes to `read`.
CLI::Validator read_into(std::optional<double>& read,
                         std::optional<double> (*parse)(std::string_view), std::string what) {
    return CLI::Validator(
        [&read, parse, what](const std::string& value) {
            read = parse(value);
            if (!read) return "\"" + value.substr(0, 40) + "\" is not " + what;
            return std::string();
        },
        "NUMBER", "NUMBER");
}

// A check of an option by one of the settings' rules.
CLI::Validator setting_check(bool (*rule)(std::string_view), const char* problem) {
    return CLI::Validator(
        [rule, problem](const std::string& value) {
            if (!rule(value)) return "\"" + value.substr(0, 40) + "\" " + problem;
            return std::string();
        },
        "VALUE", "VALUE");
}

// The figures of some sizes (`totals` is what they add up to) as "what: value" lines, each
// started by indent.
void print_figures(const JobPlan& job, const std::vector<const JobSize*>& sizes,
                   const PlanTotals& totals, const char* indent) {
    const auto length = [&](Units u) { return plain_decimal(u, job.decimals) + " mm"; };
    // Without prices each bar costs its length.
    const auto money = [&](Units u) {
        return plain_decimal(u, job.cost_decimals) + (job.priced ? " \u5143" : " mm");
    };
    for (const JobSize* s : sizes) {
        const Plan& plan = s->plan;
        for (const auto [j, n] : bars_per_stock(plan))
            std::printf("%sbars of %s%s%s%s: %lld\n", indent,
                        sizes.size() > 1 ? s->size.c_str() : "", sizes.size() > 1 ? " " : "",
                        plain_decimal(plan.stock[j].length, job.decimals).c_str(),
                        plan.stock[j].offcut_of.empty()
                            ? ""
                            : (" (offcuts of " + lot_name(plan.stock[j].offcut_of) + ")").c_str(),
                        static_cast<long long>(n));
    }
    const PlanTotals& t = totals;
    std::printf("%sbars: %lld\n", indent, static_cast<long long>(t.bars));
    if (t.weighed)
        std::printf("%sweight: %s kg (%s t)\n", indent, kg_text(t.weight).c_str(),
                    kg_text({t.weight.value, t.weight.decimals + 3}, 3).c_str());
    std::printf("%sstock used: %s\n", indent, length(t.stock_used).c_str());
    std::printf("%sordered: %s\n", indent, length(t.ordered).c_str());
    const double percent = t.stock_used > 0 ? 100.0 * static_cast<double>(t.remnants.scrap) /
                                                  static_cast<double>(t.stock_used)
                                            : 0.0;
    std::printf("%swaste: %s (%.2f%%)\n", indent, length(t.remnants.scrap).c_str(), percent);
    if (job.offcut > 0)
        std::printf("%soffcuts: %lld, length %s\n", indent,
                    static_cast<long long>(t.remnants.offcuts),
                    length(t.remnants.offcut_length).c_str());
    std::printf("%scost: %s%s\n", indent, money(t.cost).c_str(),
                job.priced ? "" : " (no prices: each bar costs its length)");
    // Why a plan short of a proof was taken: it came within the gap that ends the solve.
    const std::string goal =
        !t.optimal && job.gap_goal_percent > 0
            ? " (the solve ends within " + setting_text(job.gap_goal_percent) + "% of it: --gap)"
            : "";
    std::printf("%slower bound: %s%s\n", indent, money(t.lower_bound).c_str(), goal.c_str());
    if (t.optimal) {
        std::printf("%sproven optimal\n", indent);
    } else if (t.lower_bound > 0) {
        const double gap = 100.0 * static_cast<double>(t.cost - t.lower_bound) /
                           static_cast<double>(t.lower_bound);
        std::printf("%sgap: %.2f%%\n", indent, gap);
    } else {
        std::printf("%sgap: unknown (the lower bound is 0)\n", indent);
    }
    for (const JobSize* s : sizes)
        for (const std::string& step : s->plan.steps_left_out)
            std::printf("%sstep left out%s%s (a call into the solver library failed; the plan and "
                        "its bound hold, but the plan may be poorer): %s\n",
                        indent, sizes.size() > 1 && !s->size.empty() ? " in " : "",
                        sizes.size() > 1 ? s->size.c_str() : "", step.c_str());
}

// A size's spliced pieces and its trade-off of patterns against cost, when there are any.
void print_splices_and_setups(const JobPlan& job, const JobSize& size, const char* indent) {
    const auto length = [&](Units u) { return plain_decimal(u, job.decimals); };
    const auto money = [&](Units u) {
        return plain_decimal(u, job.cost_decimals) + (job.priced ? " \u5143" : " mm");
    };
    std::size_t r = 0;
    while (r < size.splices.size()) {
        const Splice& s = size.splices[r];
        if (s.segment == 0) {
            ++r;
            continue;
        }
        std::string segments;
        for (int k = 0; k < s.segments; ++k)
            segments +=
                (k ? " + " : "") + length(size.plan.order[r + static_cast<std::size_t>(k)].length);
        std::printf("%sspliced: %s%s%s in %d segments %s (laps of %s)\n", indent,
                    length(s.piece_length).c_str(), s.piece_mark.empty() ? "" : " ",
                    s.piece_mark.c_str(), s.segments, segments.c_str(), length(s.lap).c_str());
        r += static_cast<std::size_t>(s.segments);
    }
    const SetupTradeoff& t = size.setups;
    if (t.points.empty()) return;
    const SetupPoint& first = t.points.front();
    std::printf("%spatterns against cost (setups aside, no plan costs less than %s):\n", indent,
                money(t.lower_bound).c_str());
    for (std::size_t k = 0; k < t.points.size(); ++k) {
        const SetupPoint& p = t.points[k];
        const double more = first.cost > 0 ? 100.0 * static_cast<double>(p.cost - first.cost) /
                                                 static_cast<double>(first.cost)
                                           : 0.0;
        std::printf("%s  %llu patterns: %s (+%.2f%%), %lld bars%s\n", indent,
                    static_cast<unsigned long long>(p.patterns), money(p.cost).c_str(), more,
                    static_cast<long long>(p.bars), k == t.chosen ? "  <- this plan" : "");
    }
    if (t.fewest_possible > 0)
        std::printf("%s  no plan has fewer than %llu pattern%s, whatever its steel\n", indent,
                    static_cast<unsigned long long>(t.fewest_possible),
                    t.fewest_possible == 1 ? "" : "s");
    if (t.cap_refused)
        std::printf(
            "%s--max-patterns refused: no plan of so few patterns was found (the fewest "
            "has %llu); the plan is the fewest-waste one\n",
            indent, static_cast<unsigned long long>(t.points.back().patterns));
}

// Each lot's figures when cut by lot, else the bars that mix lots; and the cost of cutting by
// lot against the whole job. Nothing for an order without lots.
void print_lots(const JobPlan& job) {
    if (!job_has_lots(job)) return;
    const auto length = [&](Units u) { return plain_decimal(u, job.decimals) + " mm"; };
    const auto money = [&](Units u) {
        return plain_decimal(u, job.cost_decimals) + (job.priced ? " \u5143" : " mm");
    };
    const auto waste = [&](const PlanTotals& t) {
        const double percent = t.stock_used > 0 ? 100.0 * static_cast<double>(t.remnants.scrap) /
                                                      static_cast<double>(t.stock_used)
                                                : 0.0;
        char buf[32];
        std::snprintf(buf, sizeof buf, " (%.2f%%)", percent);
        return "waste " + length(t.remnants.scrap) + buf;
    };
    if (job.by_lot) {
        std::printf("cut by lot, one lot after the other (no bar holds two lots):\n");
        for (const LotFigures& lot : job.lots) {
            const PlanTotals& t = lot.totals;
            std::string line = "  lot " + (lot.lot.empty() ? std::string("(none)") : lot.lot) +
                               ": bars " + std::to_string(t.bars);
            if (t.weighed) line += ", weight " + kg_text(t.weight) + " kg";
            line += ", " + waste(t);
            if (job.offcut > 0)
                line += ", offcuts " + std::to_string(t.remnants.offcuts) + ", length " +
                        length(t.remnants.offcut_length);
            if (lot.offcut_bars_taken > 0)
                line += "; bars cut from earlier lots' offcuts: " +
                        std::to_string(lot.offcut_bars_taken);
            std::printf("%s\n", line.c_str());
        }
    } else {
        std::printf("bars mixing lots: %lld%s\n", static_cast<long long>(bars_mixing_lots(job)),
                    bars_mixing_lots(job) > 0 ? " (--by-lot cuts each lot on its own)" : "");
    }
    if (job.lot_comparison_left_out)
        std::printf(
            "cost of cutting by lot against the whole job: not compared, the time left "
            "was too short (a longer --time-limit compares them)\n");
    if (!job.lot_comparison) return;
    const PlanTotals& lots = job.lot_comparison->by_lot;
    const PlanTotals& whole = job.lot_comparison->whole;
    std::printf("cut by lot: %s, %lld bars, %s\n", money(lots.cost).c_str(),
                static_cast<long long>(lots.bars), waste(lots).c_str());
    std::printf("cut whole: %s, %lld bars, %s\n", money(whole.cost).c_str(),
                static_cast<long long>(whole.bars), waste(whole).c_str());
    // The solver's gap may leave the by-lot plan the cheaper of the two.
    std::string more = "cutting by lot costs " + (lots.cost >= whole.cost
                                                      ? money(lots.cost - whole.cost) + " more"
                                                      : money(whole.cost - lots.cost) + " less");
    if (whole.cost > 0) {
        char buf[32];
        std::snprintf(
            buf, sizeof buf, " (%+.2f%%)",
            100.0 * static_cast<double>(lots.cost - whole.cost) / static_cast<double>(whole.cost));
        more += buf;
    }
    if (!lots.optimal || !whole.optimal)
        more += "; not both proven optimal: the difference includes the solver's gap";
    std::printf("%s\n", more.c_str());
}

// The job's figures, what is missing, each size's figures when the order names sizes, and the
// files written.
void print_summary(const PlanOutcome& outcome) {
    const JobPlan& job = outcome.job;
    std::vector<const JobSize*> all;
    for (const JobSize& s : job.sizes) all.push_back(&s);
    const PlanTotals total = totals_of(job);
    print_figures(job, all, total, "");
    for (const JobSize& s : job.sizes)
        for (const Shortage& m : s.plan.shortage) {
            const OrderRow& o = s.plan.order[m.order];
            std::printf("missing: %lld of %s%s%s%s%s\n", static_cast<long long>(m.missing),
                        s.size.c_str(), s.size.empty() ? "" : " ",
                        plain_decimal(o.length, job.decimals).c_str(), o.mark.empty() ? "" : " ",
                        o.mark.c_str());
        }
    if (total.short_of_stock)
        std::printf(total.shortage_proven
                        ? "shortage proven: the stock cannot cover the order\n"
                        : "shortage not proven: no plan within the stock that cuts every piece "
                          "was found in the time, but one may exist (a longer --time-limit may "
                          "find it)\n");
    print_lots(job);
    if (shown_by_size(job))
        for (const JobSize& s : job.sizes) {
            std::printf("size %s:\n", s.size.empty() ? "(none)" : s.size.c_str());
            print_figures(job, {&s}, totals_of(job, s), "  ");
            print_splices_and_setups(job, s, "  ");
        }
    else
        for (const JobSize& s : job.sizes) print_splices_and_setups(job, s, "");
    std::printf("plan file: %s\n", outcome.plan_file.c_str());
    std::printf("report file: %s\n", outcome.report_file.c_str());
    if (!outcome.offcut_file.empty()) std::printf("offcut file: %s\n", outcome.offcut_file.c_str());
    if (!outcome.tags_file.empty()) std::printf("tags file: %s\n", outcome.tags_file.c_str());
    if (!outcome.stock_after_file.empty()) {
        // The limited rows this plan takes every bar of: the yard has none of them left.
        for (const UsedUpRow& u : used_up_rows(job))
            std::printf("used up: stock row %d (%s%s%s)\n", u.row, u.size.c_str(),
                        u.size.empty() ? "" : " ", u.length.c_str());
        std::printf("stock after file: %s\n", outcome.stock_after_file.c_str());
    }
}

int plan_command_unguarded(int argc, char** argv) {
    CLI::App app{
        say("Finds the cutting plan that cuts the order from the least stock (by cost; the length\n"
            "when no cost is given), writes PLAN.CSV and the printed report PLAN.HTML, and prints "
            "a\nsummary with the plan's lower bound and gap.\n"
            "Exit status: 0 done, 1 the run failed, 2 usage error, 3 the stock cannot cover the\n"
            "order (the plan covers what it can and lists what is missing), 130/143/129/152 "
            "stopped\nby SIGINT/SIGTERM/SIGHUP/SIGXCPU (a CPU time limit).",
            "找出以最少的供給（有單價時依成本，否則依長度）切出訂單的下料計畫，寫入 PLAN.CSV\n"
            "與列印用的報表 PLAN.HTML，並列出摘要、計畫的下限與差距。\n"
            "結束狀態：0 完成，1 執行失敗，2 用法錯誤，3 供給不足以切出整份訂單（計畫切出能切的，\n"
            "並列出缺料），130/143/129/152 因 SIGINT/SIGTERM/SIGHUP/SIGXCPU（CPU "
            "時間限制）而停止。"),
        "rebarcut plan"};
    if (chinese) help_in_chinese(app);
    std::string data_dir = path_text(default_data_dir());
    std::string order, stock, plan_file, report_file, kerf = "0", offcut = "0", encoding;
    std::string time_limit = setting_text(default_time_limit),
                gap = setting_text(default_gap_percent);
    std::optional<double> time_limit_read, gap_read;
    bool json = false, quiet = false, mixed_units = false;
    app.add_option("--data-dir", data_dir,
                   say("folder of ORDER.CSV, STOCK.CSV, TRAVONIK.CSV, PLAN.CSV and PLAN.HTML",
                       "ORDER.CSV、STOCK.CSV、TRAVONIK.CSV、PLAN.CSV 與 PLAN.HTML 所在的資料夾"))
        ->capture_default_str()
        ->check(not_empty());
    app.add_option("--order", order,
                   say("order to read (default: ORDER.CSV in the data folder)",
                       "要讀取的訂單（預設：資料夾中的 ORDER.CSV）"))
        ->check(not_empty());
    app.add_option(
           "--stock", stock,
           say("stock to read (default: STOCK.CSV in the data folder, or the stock "
               "lengths of TRAVONIK.CSV when it is absent)",
               "要讀取的供給表（預設：資料夾中的 STOCK.CSV；沒有時用 TRAVONIK.CSV 的供給尺寸）"))
        ->check(not_empty());
    app.add_option("--plan", plan_file,
                   say("plan to write (default: PLAN.CSV in the data folder)",
                       "要寫入的計畫（預設：資料夾中的 PLAN.CSV）"))
        ->check(not_empty());
    app.add_option("--report", report_file,
                   say("printed report to write (default: PLAN.HTML in the data folder)",
                       "要寫入的列印報表（預設：資料夾中的 PLAN.HTML）"))
        ->check(not_empty());
    std::string tags_file, bundle_pieces, bundle_kg, tag_form;
    app.add_option("--tags", tags_file,
                   "bundle tags to write (default: TAGS.HTML in the data folder)")
        ->check(not_empty());
    app.add_option("--bundle-max-pieces", bundle_pieces,
                   "pieces in a bundle at most, 1 to 1000000 (default 100; PLAN.INI's "
                   "bundle-max-pieces)")
        ->check(CLI::Validator(
            [](const std::string& v) {
                return parse_bundle_pieces(v) ? std::string()
                                              : "\"" + v.substr(0, 40) +
                                                    "\" is not a count of pieces from 1 to 1000000";
            },
            "N", "N"));
    app.add_option("--bundle-max-kg", bundle_kg,
                   "kg a bundle weighs at most, above 0 and below 1000000 (default 2000; "
                   "PLAN.INI's bundle-max-kg)")
        ->check(CLI::Validator(
            [](const std::string& v) {
                return parse_bundle_kg(v) ? std::string()
                                          : "\"" + v.substr(0, 40) +
                                                "\" is not a weight in kg above 0 and below "
                                                "1000000 with at most 3 decimals";
            },
            "KG", "KG"));
    app.add_option("--tag-form", tag_form,
                   "print form of the tags: a4-8 or a4-10 (A4 sheets of 8 or 10 tags with cut "
                   "lines) or label (one tag per 100 x 70 mm page); default a4-8 (PLAN.INI's "
                   "tag-form)")
        ->check(CLI::IsMember({"a4-8", "a4-10", "label"}));
    // The kerf, the offcut limit and the time limit default to the data folder's PLAN.INI,
    // then to these; given, they win.
    CLI::Option* kerf_option =
        app.add_option("--kerf", kerf,
                       say("width lost at each cut, in the order's unit (PLAN.INI's kerf)",
                           "每一刀損失的寬度，單位同訂單（PLAN.INI 的 kerf）"))
            ->capture_default_str()
            ->check(not_empty());
    CLI::Option* offcut_option =
        app.add_option(
               "--offcut", offcut,
               say("remnants at least this long are offcuts kept for the next job "
                   "(listed apart and written to OFFCUTS.CSV); 0: none (PLAN.INI's offcut)",
                   "至少這麼長的殘料當作餘料留給下一個工作（另列並寫入 OFFCUTS.CSV）；0：不留"
                   "（PLAN.INI 的 offcut）"))
            ->capture_default_str()
            ->check(not_empty());
    CLI::Option* time_limit_option =
        app.add_option(
               "--time-limit", time_limit,
               say("seconds to look for a better plan (0 to " +
                       std::to_string(static_cast<long>(max_time_limit)) +
                       "; PLAN.INI's time-limit)",
                   "尋找更好計畫的秒數（0 到 " + std::to_string(static_cast<long>(max_time_limit)) +
                       "；PLAN.INI 的 time-limit）"))
            ->check(read_into(time_limit_read, parse_time_limit,
                              "a number of seconds from 0 to " +
                                  std::to_string(static_cast<long>(max_time_limit))))
            ->capture_default_str();
    CLI::Option* gap_option =
        app.add_option(
               "--gap", gap,
               say("percent above the lower bound at which a plan is good enough and the "
                   "solve ends; 0: only once proven optimal or out of time (0 to " +
                       std::to_string(static_cast<long>(max_gap_percent)) + "; PLAN.INI's gap)",
                   "計畫與下限的差距在這個百分比以內即可接受並停止計算；0：直到證明最佳或時間用完"
                   "（0 到 " +
                       std::to_string(static_cast<long>(max_gap_percent)) + "；PLAN.INI 的 gap）"))
            ->check(read_into(
                gap_read, parse_gap_percent,
                "a gap in percent from 0 to " + std::to_string(static_cast<long>(max_gap_percent))))
            ->capture_default_str();
    app.add_option("--encoding", encoding,
                   say("text of the order, the stock and PLAN.CSV (default: UTF-8; an order or "
                       "stock that is not UTF-8 but reads as Big5 is read as Big5)",
                       "訂單、供給表與 PLAN.CSV 的編碼（預設：UTF-8；不是 UTF-8 而能以 Big5 讀取的"
                       "訂單或供給表以 Big5 讀取）"))
        ->check(CLI::IsMember({"utf-8", "big5"}));
    // Splices and setups default to PLAN.INI's lap, min-segment, setup-cost and max-patterns.
    std::string lap, min_segment, setup_cost, max_patterns;
    bool tradeoff = false;
    CLI::Option* lap_option =
        app.add_option("--lap", lap,
                       say("splice pieces longer than the stock with this lap: a multiple of the "
                           "bar's diameter (40d) or a length; the plan chooses the splits "
                           "(PLAN.INI's lap; an order's 搭接 column wins row by row)",
                           "長於供給尺寸的鋼筋以此搭接長度分段：鋼筋直徑的倍數（40d）或長度；"
                           "分段位置由計畫選擇（PLAN.INI 的 lap；訂單的搭接欄逐列優先）"))
            ->check(setting_check(is_lap_setting, "is not a lap: write 40d or a length"));
    CLI::Option* min_segment_option =
        app.add_option(
               "--min-segment", min_segment,
               say("shortest segment of a spliced piece (default: the lap and at least "
                   "1000; PLAN.INI's min-segment)",
                   "分段的最短長度（預設：搭接長度，且至少 1000；PLAN.INI 的 min-segment）"))
            ->check(setting_check(is_length_setting, "is not a length of 0 or more"));
    CLI::Option* setup_cost_option =
        app.add_option("--setup-cost", setup_cost,
                       say("cost of each distinct pattern (a setup of the shear), in the cost's "
                           "unit: the plan then weighs steel against setups (PLAN.INI's "
                           "setup-cost)",
                           "每種切法（剪斷機設定一次）的成本，與成本同單位：計畫在鋼材與設定次數間"
                           "權衡（PLAN.INI 的 setup-cost）"))
            ->check(setting_check(is_length_setting, "is not a cost of 0 or more"));
    CLI::Option* max_patterns_option =
        app.add_option("--max-patterns", max_patterns,
                       say("most distinct patterns per bar size; 0: no cap (PLAN.INI's "
                           "max-patterns)",
                           "每種號數最多的切法種數；0 為不限（PLAN.INI 的 max-patterns）"))
            ->check(
                setting_check([](std::string_view t) { return parse_pattern_cap(t).has_value(); },
                              "is not a whole number of patterns"));
    app.add_flag(
        "--tradeoff", tradeoff,
        say("show per size the plans with fewer patterns and what they cost (shown "
            "always with --setup-cost or --max-patterns)",
            "逐號數列出切法較少的計畫與其成本（有 --setup-cost 或 --max-patterns 時必列）"));
    bool by_lot = false;
    CLI::Option* by_lot_option = app.add_flag(
        "--by-lot", by_lot,
        say("cut each lot (樓層, 區, 批次) as a job of its own, in the order the lots first "
            "appear, the offcuts of a lot kept as stock for the lots after it (PLAN.INI's by-lot)",
            "依樓層分批：每一批（樓層、區、批次）各自下料，依訂單中首次出現的順序，前一批留用的餘料"
            "作為後面各批的"
            "供給（PLAN.INI 的 by-lot）"));
    app.add_flag("--mixed-units", mixed_units,
                 say("plan lengths that look like metres among millimetres as typed",
                     "看來像是公尺混在公釐中的長度，照所寫的計算"));
    app.add_flag(
        "--json", json,
        say("print the plan as one JSON object", "以一個 JSON 物件印出計畫（內容不分語言）"));
    app.add_flag("--quiet", quiet, say("print nothing", "什麼都不印"));
    if (const std::optional<int> status = parse_arguments(app, argc, argv)) return *status;

    const bool uses_data_dir =
        app.count("--order") == 0 || app.count("--plan") == 0 || app.count("--report") == 0;
    if (app.count("--data-dir") == 0 && uses_data_dir && refuse_missing_data_drive(data_dir))
        return exit_failed;
    PlanSettings settings = plan_settings_for_data_dir(path_from_text(data_dir));
    // A file named on the command line: its path, and its name in messages as the user typed it.
    const auto named_file = [&](const char* option, const std::string& text,
                                std::filesystem::path& path, std::string& name) {
        if (app.count(option) == 0) return false;
        path = path_from_text(text);
        name = text;
        return true;
    };
    named_file("--order", order, settings.order_path, settings.order_name);
    if (named_file("--stock", stock, settings.stock_path, settings.stock_name))
        settings.stock_required = true;
    named_file("--plan", plan_file, settings.plan_path, settings.plan_name);
    named_file("--report", report_file, settings.report_path, settings.report_name);
    named_file("--tags", tags_file, settings.tags_path, settings.tags_name);
    // From here on every wait answers a stop: PLAN.INI may be a named pipe with no writer.
    stop_on_signals(plan_progress.stop_requested);
    try {
        apply_job_settings(read_job_settings(settings.settings_path, settings.settings_name,
                                             &plan_progress.stop_requested),
                           settings);
    } catch (const JobSettingsError& e) {
        print_error(chinese ? chinese_message(e.info()) : std::string(e.what()));
        return 1;
    } catch (const PlanError& e) {
        print_problems(e);
        return stopped_status();
    }
    if (app.count("--bundle-max-pieces") > 0) settings.bundle_max_pieces = bundle_pieces;
    if (app.count("--bundle-max-kg") > 0) settings.bundle_max_kg = bundle_kg;
    if (app.count("--tag-form") > 0) settings.tag_form = tag_form;
    if (kerf_option->count() > 0) {
        settings.kerf = kerf;
        settings.kerf_from = {};
    }
    if (offcut_option->count() > 0) {
        settings.offcut = offcut;
        settings.offcut_from = {};
    }
    if (time_limit_option->count() > 0 && time_limit_read) settings.time_limit = *time_limit_read;
    if (gap_option->count() > 0 && gap_read) settings.gap_percent = *gap_read;
    settings.encoding = encoding == "big5" ? Encoding::big5 : Encoding::utf8;
    if (!encoding.empty()) settings.order_encoding = settings.stock_encoding = settings.encoding;
    settings.mixed_units = mixed_units;
    if (lap_option->count() > 0) settings.lap = lap;
    if (min_segment_option->count() > 0) settings.min_segment = min_segment;
    if (setup_cost_option->count() > 0) settings.setup_cost = setup_cost;
    if (max_patterns_option->count() > 0)
        settings.max_patterns = parse_pattern_cap(max_patterns).value_or(0);
    settings.tradeoff = tradeoff;
    if (by_lot_option->count() > 0) settings.by_lot = by_lot;

    const auto named = [&](const char* option, const char* file) {
        return app.count(option) > 0 ? std::string(option) : std::string(file);
    };
    // OFFCUTS.CSV is written only with an offcut limit: then it may not be an input either.
    const std::optional<ExactDecimal> limit = parse_exact_decimal(settings.offcut);
    const bool keeps_offcuts = limit && !limit->negative && !limit->digits.empty();
    std::vector<NamedFile> outputs{{settings.plan_path, named("--plan", "PLAN.CSV")},
                                   {settings.report_path, named("--report", "PLAN.HTML")},
                                   {settings.tags_path, named("--tags", "TAGS.HTML")},
                                   {settings.stock_after_path, "STOCK-AFTER.CSV"}};
    if (keeps_offcuts) outputs.push_back({settings.offcut_path, "OFFCUTS.CSV"});
    if (const std::optional<int> refused =
            refuse_overlapping_files({{settings.order_path, named("--order", "ORDER.CSV")},
                                      {settings.stock_path, named("--stock", "STOCK.CSV")},
                                      {settings.bars_path, "TRAVONIK.CSV"},
                                      {settings.settings_path, "PLAN.INI"}},
                                     outputs)) {
        return *refused;
    }

    std::optional<LibraryOutputSilenced> library_output(std::in_place);
    // Standard output goes to /dev/null while the libraries run: an output named after it
    // (/dev/stdout, /dev/fd/1) is written to the real one, which the silencer holds.
    if (library_output->real_output() >= 0) {
        for (std::filesystem::path* path :
             {&settings.plan_path, &settings.report_path, &settings.offcut_path,
              &settings.tags_path, &settings.stock_after_path}) {
            if (named_descriptor(*path) == STDOUT_FILENO)
                *path = descriptor_path(library_output->real_output());
        }
    }
    auto run = run_on_own_thread([&] { return run_plan(settings, plan_progress); }, [] {}, "plan");
    if (!run) return exit_failed;
    try {
        const PlanOutcome outcome = run->get();
        library_output.reset();
        for (const std::string& file : outcome.read_as_big5)
            if (!quiet)
                print_error(file + say(": not UTF-8 text; read as Big5",
                                       " 不是 UTF-8 編碼，已以 Big5 讀取"));
        if (!quiet)
            for (const ReadNote& note : outcome.notes)
                print_error(chinese ? chinese_note(note) : english_note(note));
        // A page ended at the time limit is said, never left to be found short.
        if (!quiet)
            for (const std::string& page : outcome.cut_short)
                print_error(page + say(": cut short at the time limit (the page ends with a line "
                                       "saying what it leaves out); the plan file is whole, and a "
                                       "longer --time-limit gives the whole page",
                                       "：到了時間限制，只印出一部分（頁尾註明未印出的部分）；"
                                       "計畫檔是完整的，給較長的時間限制可印出全部"));
        if (json) {
            std::printf("%s\n", plan_json(outcome.job, {outcome.plan_file, outcome.report_file,
                                                        outcome.offcut_file, outcome.tags_file,
                                                        outcome.stock_after_file})
                                    .c_str());
        } else if (!quiet) {
            if (chinese)
                print_chinese_summary(outcome);
            else
                print_summary(outcome);
        }
        const int written = finish_standard_output();
        if (written != exit_done) return written;
        return totals_of(outcome.job).short_of_stock ? 3 : exit_done;
    } catch (const PlanError& e) {
        print_problems(e);
        return e.info().kind == PlanErrorKind::stopped ? stopped_status() : exit_failed;
    } catch (const std::exception& e) {
        print_error(e.what());
        return exit_failed;
    }
}

}  // namespace

int plan_command(int argc, char** argv) {
    try {
        return plan_command_unguarded(argc, argv);
    } catch (const std::bad_alloc&) {
        // Wording the error may itself need memory: a fixed text, written unbuffered.
        std::fputs(chinese ? "rebarcut: 記憶體不足，無法計算下料計畫\n"
                           : "rebarcut: there is not enough memory for the plan\n",
                   stderr);
        return exit_failed;
    }
}

}  // namespace rebarcut
