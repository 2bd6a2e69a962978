#include "report/plan_json.h"

#include <charconv>
#include <cstdio>

#include "plan/lot_job.h"
#include "plan/offcut.h"
#include "report/cut_list.h"
#include "report/job_summary.h"
#include "report/splice_check.h"
#include "report/stock_after.h"
#include "report/tonnage.h"
#include "runtime/json_string.h"

namespace rebarcut {

namespace {

// An order row's lot, when the order names lots: `, "lot": "1F"`.
std::string lot_member(const OrderRow& o) {
    return o.row_group.empty() ? std::string() : ", \"lot\": " + json_string(o.row_group);
}

std::string json_double(double x) {
    char buf[32];
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, x).ptr);
}

// The gap in percent; null when it is not known (no proof, and a bound of 0).
std::string gap_of(Units cost, Units bound, bool optimal) {
    if (optimal) return "0";
    if (bound <= 0) return "null";
    return json_double(100.0 * static_cast<double>(cost - bound) / static_cast<double>(bound));
}

class Writer {
public:
    explicit Writer(const JobPlan& job) : job_(job) {}

    std::string length(Units u) const { return plain_decimal(u, job_.decimals); }

    // The fields of a job or of one size that say how good and how large its plan is.
    void figures(std::string& j, const PlanTotals& f) const {
        j += "\"bars\": " + std::to_string(f.bars);
        j += ", \"stock_used\": " + length(f.stock_used);
        j += ", \"ordered\": " + length(f.ordered);
        j += ", \"waste\": " + length(f.remnants.scrap);
        j += ", \"offcuts\": {\"count\": " + std::to_string(f.remnants.offcuts) +
             ", \"length\": " + length(f.remnants.offcut_length) + "}";
        j += ", \"weight\": " + (f.weighed ? kg_text(f.weight) : std::string("null"));
        j += ", \"lower_bound\": " + plain_decimal(f.lower_bound, job_.cost_decimals);
        j += std::string(", \"optimal\": ") + (f.optimal ? "true" : "false");
        j += ", \"cost\": " + plain_decimal(f.cost, job_.cost_decimals);
        j += ", \"gap\": " + gap_of(f.cost, f.lower_bound, f.optimal);
        j += ", \"shortage_proven\": ";
        j += !f.short_of_stock ? "null" : f.shortage_proven ? "true" : "false";
    }

    void patterns(std::string& j, const JobSize& s, bool with_size) {
        const Plan& plan = s.plan;
        for (std::size_t k = 0; k < plan.patterns.size(); ++k) {
            const PlanPattern& p = plan.patterns[k];
            if (!first_) j += ", ";
            first_ = false;
            j += "{";
            if (with_size) j += "\"size\": " + json_string(s.size) + ", ";
            j += "\"stock\": " + length(plan.stock[p.stock].length);
            // An earlier lot's offcut, when cut by lot.
            if (!plan.stock[p.stock].offcut_of.empty())
                j += ", \"offcut_of\": " + json_string(plan.stock[p.stock].offcut_of);
            j += ", \"times\": " + std::to_string(p.times) + ", \"pieces\": [";
            for (std::size_t i = 0; i < p.pieces.size(); ++i) {
                const OrderRow& o = plan.order[p.pieces[i].order];
                if (i > 0) j += ", ";
                j += "{\"length\": " + length(o.length) + ", \"mark\": " + json_string(o.mark) +
                     lot_member(o) + ", \"count\": " + std::to_string(p.pieces[i].count) + "}";
            }
            j += "], \"remnant\": " + length(p.remnant) + "}";
        }
    }

    void shortage(std::string& j, const JobSize& s, bool with_size) {
        for (const Shortage& m : s.plan.shortage) {
            const OrderRow& o = s.plan.order[m.order];
            if (!first_) j += ", ";
            first_ = false;
            j += "{";
            if (with_size) j += "\"size\": " + json_string(s.size) + ", ";
            j += "\"length\": " + length(o.length) + ", \"mark\": " + json_string(o.mark) +
                 lot_member(o) + ", \"missing\": " + std::to_string(m.missing) + "}";
        }
    }

    void cut_list_of(std::string& j, const JobSize& s) const {
        const Plan& plan = s.plan;
        const CutList list = cut_list(plan, job_.offcut);
        j += "{\"patterns\": [";
        for (std::size_t k = 0; k < list.patterns.size(); ++k) {
            const CutListPattern& c = list.patterns[k];
            if (k > 0) j += ", ";
            std::string numbers;
            for (std::size_t n : c.numbers)
                numbers += (numbers.empty() ? "" : ", ") + std::to_string(n);
            j += "{\"number\": " + std::to_string(c.number) + ", \"numbers\": [" + numbers + "]" +
                 ", \"stock\": " + length(plan.stock[c.stock].length) +
                 ", \"bars\": " + std::to_string(c.bars) + ", \"cuts\": [";
            for (std::size_t i = 0; i < c.pieces.size(); ++i) {
                const OrderRow& o = plan.order[c.pieces[i].order];
                if (i > 0) j += ", ";
                j += "{\"length\": " + length(o.length) + ", \"mark\": " + json_string(o.mark) +
                     lot_member(o) + ", \"stop\": " + length(c.pieces[i].stop) + "}";
            }
            j += "], \"leftover\": " + length(c.leftover) + std::string(", \"offcut\": ") +
                 (c.offcut ? "true" : "false") + "}";
        }
        j += "], \"order_check\": [";
        for (std::size_t k = 0; k < list.check.size(); ++k) {
            const OrderCheck& c = list.check[k];
            const OrderRow& o = plan.order[c.order];
            if (k > 0) j += ", ";
            j += "{\"row\": " + std::to_string(o.row) + ", \"length\": " + length(o.length) +
                 ", \"mark\": " + json_string(o.mark) + lot_member(o) +
                 ", \"ordered\": " + std::to_string(c.ordered) +
                 ", \"cut\": " + std::to_string(c.cut) + ", \"patterns\": [";
            for (std::size_t i = 0; i < c.patterns.size(); ++i)
                j += (i > 0 ? ", " : "") + std::to_string(c.patterns[i]);
            j += "]}";
        }
        j += "]}";
    }

    // The spliced pieces: each with its segments' rows and whether all are cut.
    void splices_of(std::string& j, const JobSize& s) const {
        const Plan& plan = s.plan;
        j += "[";
        bool first = true;
        for (const SplicedPiece& p : spliced_pieces(s)) {
            j += std::string(first ? "" : ", ") +
                 "{\"row\": " + std::to_string(plan.order[p.first].row) +
                 ", \"length\": " + length(p.length) +
                 ", \"mark\": " + json_string(s.splices[p.first].piece_mark) +
                 ", \"lap\": " + length(p.lap) + ", \"segments\": [";
            for (int k = 0; k < p.segments; ++k) {
                const OrderRow& o = plan.order[p.first + static_cast<std::size_t>(k)];
                j += std::string(k ? ", " : "") + "{\"length\": " + length(o.length) +
                     ", \"mark\": " + json_string(o.mark) + lot_member(o) + "}";
            }
            j += "], \"ordered\": " + std::to_string(p.ordered) +
                 ", \"cut\": " + std::to_string(p.cut) + "}";
            first = false;
        }
        j += "]";
    }

    // The trade-off of patterns against cost; null when it was not asked for.
    void setups_of(std::string& j, const JobSize& s) const {
        const SetupTradeoff& t = s.setups;
        if (t.points.empty()) {
            j += "null";
            return;
        }
        const auto cost = [&](Units u) { return plain_decimal(u, job_.cost_decimals); };
        j += "{\"lower_bound\": " + cost(t.lower_bound) +
             ", \"fewest_patterns\": " + std::to_string(t.fewest_possible) +
             ", \"cap_refused\": " + (t.cap_refused ? "true" : "false") + ", \"points\": [";
        for (std::size_t k = 0; k < t.points.size(); ++k) {
            const SetupPoint& p = t.points[k];
            j += std::string(k ? ", " : "") + "{\"patterns\": " + std::to_string(p.patterns) +
                 ", \"cost\": " + cost(p.cost) + ", \"bars\": " + std::to_string(p.bars) +
                 ", \"chosen\": " + (k == t.chosen ? "true" : "false") + "}";
        }
        j += "]}";
    }

    void restart() { first_ = true; }

private:
    const JobPlan& job_;
    bool first_ = true;  // no element written yet in the list being written
};

}  // namespace

std::string plan_json(const JobPlan& job, const PlanFileNames& files) {
    Writer w(job);
    std::string j = "{";
    w.figures(j, totals_of(job));
    j += ", \"gap_goal\": " + json_double(job.gap_goal_percent);
    j += ", \"seconds\": " + json_double(job.seconds);
    j += ", \"patterns\": [";
    w.restart();
    for (const JobSize& s : job.sizes) w.patterns(j, s, true);
    j += "], \"shortage\": [";
    w.restart();
    for (const JobSize& s : job.sizes) w.shortage(j, s, true);
    j += "], \"sizes\": [";
    for (std::size_t k = 0; k < job.sizes.size(); ++k) {
        const JobSize& s = job.sizes[k];
        if (k > 0) j += ", ";
        j += "{\"size\": " + json_string(s.size) + ", \"unit_mass\": " +
             (s.unit_mass ? unit_mass_text(*s.unit_mass) : std::string("null")) + ", ";
        w.figures(j, totals_of(job, s));
        j += ", \"patterns\": [";
        w.restart();
        w.patterns(j, s, false);
        j += "], \"shortage\": [";
        w.restart();
        w.shortage(j, s, false);
        j += "], \"steps_left_out\": [";
        for (std::size_t i = 0; i < s.plan.steps_left_out.size(); ++i)
            j += (i > 0 ? ", " : "") + json_string(s.plan.steps_left_out[i]);
        j += "], \"cut_list\": ";
        w.cut_list_of(j, s);
        j += ", \"splices\": ";
        w.splices_of(j, s);
        j += ", \"setups\": ";
        w.setups_of(j, s);
        j += "}";
    }
    // The ordered weight as a shop reports it: per size, per lot and per mark prefix.
    const Tonnage t = tonnage(job);
    const auto weights = [&](const std::vector<TonnageRow>& rows) {
        std::string list = "[";
        for (std::size_t k = 0; k < rows.size(); ++k)
            list += std::string(k ? ", " : "") + "{\"name\": " + json_string(rows[k].name) +
                    ", \"kg\": " + kg_text(rows[k].kg) + "}";
        return list + "]";
    };
    j += "], \"tonnage\": {\"sizes\": " + weights(t.sizes) + ", \"lots\": " + weights(t.lots) +
         ", \"prefixes\": " + weights(t.prefixes) + "}";
    // Lots: how the job was cut, each lot's figures or the bars that mix lots, and the cost of
    // cutting by lot against the whole job.
    j += std::string(", \"by_lot\": ") + (job.by_lot ? "true" : "false");
    const bool lots = job_has_lots(job);
    j += ", \"bars_mixing_lots\": " +
         (lots ? std::to_string(bars_mixing_lots(job)) : std::string("null"));
    j += ", \"lots\": [";
    for (std::size_t k = 0; k < job.lots.size(); ++k) {
        j += std::string(k ? ", " : "") + "{\"lot\": " + json_string(job.lots[k].lot) + ", ";
        w.figures(j, job.lots[k].totals);
        j += ", \"offcut_bars_taken\": " + std::to_string(job.lots[k].offcut_bars_taken) + "}";
    }
    j += std::string("], \"lot_comparison_left_out\": ") +
         (job.lot_comparison_left_out ? "true" : "false");
    j += ", \"lot_comparison\": ";
    if (job.lot_comparison) {
        j += "{\"whole\": {";
        w.figures(j, job.lot_comparison->whole);
        j += "}, \"by_lot\": {";
        w.figures(j, job.lot_comparison->by_lot);
        const Units whole = job.lot_comparison->whole.cost,
                    by_lot = job.lot_comparison->by_lot.cost;
        j += "}, \"more_percent\": " +
             (whole > 0 ? json_double(100.0 * static_cast<double>(by_lot - whole) /
                                      static_cast<double>(whole))
                        : std::string("null")) +
             "}";
    } else {
        j += "null";
    }
    j += ", " + json_path_member("plan_file", files.plan_file);
    j += ", " + json_path_member("report_file", files.report_file);
    if (!files.offcut_file.empty()) j += ", " + json_path_member("offcut_file", files.offcut_file);
    if (!files.tags_file.empty()) j += ", " + json_path_member("tags_file", files.tags_file);
    if (!files.stock_after_file.empty()) {
        j += ", " + json_path_member("stock_after_file", files.stock_after_file);
        j += ", \"used_up\": [";
        bool first = true;
        for (const UsedUpRow& u : used_up_rows(job)) {
            j += std::string(first ? "" : ", ") + "{\"row\": " + std::to_string(u.row) +
                 ", \"size\": " + json_string(u.size) + ", \"length\": " + u.length + "}";
            first = false;
        }
        j += "]";
    }
    return j + "}";
}

}  // namespace rebarcut
