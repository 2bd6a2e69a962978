#include "report/job_summary.h"

#include <cstdio>
#include <map>
#include <optional>

#include "order/job_settings.h"
#include "plan/lot_job.h"
#include "plan/offcut.h"
#include "report/bar_drawing.h"
#include "report/setup_tradeoff_report.h"

namespace rebarcut {

namespace {

std::string kg(const Mass& m) { return kg_text(m) + " kg"; }

// The weight shown beside a length: "" when no size is weighed; marked when some are not.
std::string weight_note(const PlanTotals& t, const Mass& m) {
    if (!t.weighed) return {};
    return kg(m) + (t.all_weighed ? "" : "（不含無單位重的號數）");
}

std::vector<SummaryRow> rows_of(const JobPlan& job, const PlanTotals& t,
                                std::vector<std::string> bought, std::vector<std::string> missing,
                                std::vector<std::string> left_out) {
    const auto length = [&](Units u) { return plain_decimal(u, job.decimals) + " mm"; };
    // Without prices each bar costs its length.
    const auto money = [&](Units u) {
        return plain_decimal(u, job.cost_decimals) + (job.priced ? " 元" : " mm");
    };
    const auto with = [](std::string text, const std::string& note) {
        return note.empty() ? text : text + "，" + note;
    };
    std::vector<SummaryRow> rows;
    const auto row = [&](SummaryKind kind, std::string title, std::vector<std::string> lines) {
        rows.push_back({kind, std::move(title), std::move(lines), false});
    };
    if (bought.empty()) bought.push_back("無");
    row(SummaryKind::bought, "購買鋼筋", std::move(bought));
    row(SummaryKind::bars, "總支數", {std::to_string(t.bars) + " 支"});
    // In tonnes too, as mills invoice rebar.
    if (t.weighed)
        row(SummaryKind::weight, "鋼筋重量",
            {kg(t.weight) + "（" + kg_text({t.weight.value, t.weight.decimals + 3}, 3) + " t）" +
             (t.all_weighed ? "" : "（不含無單位重的號數）")});
    row(SummaryKind::used, "使用總長", {length(t.stock_used)});
    row(SummaryKind::ordered, "訂購總長", {length(t.ordered)});
    const double scrap_percent = t.stock_used > 0 ? 100.0 * static_cast<double>(t.remnants.scrap) /
                                                        static_cast<double>(t.stock_used)
                                                  : 0.0;
    std::string scrap = length(t.remnants.scrap);
    if (t.weighed) scrap += "，" + weight_note(t, t.scrap_mass);
    row(SummaryKind::scrap, "殘料", {scrap + "（" + percent_text(scrap_percent) + "）"});
    if (job.offcut > 0)
        row(SummaryKind::offcuts, "餘料",
            {with(
                 std::to_string(t.remnants.offcuts) + " 支，共 " + length(t.remnants.offcut_length),
                 weight_note(t, t.offcut_mass)) +
             "（" + length(job.offcut) + " 以上留用）"});
    if (job.kerf > 0) row(SummaryKind::kerf, "鋸縫", {length(job.kerf)});
    row(SummaryKind::cost, "成本",
        {money(t.cost) + (job.priced ? "" : "（未列單價，以供給長度計）")});
    const bool proven = t.optimal;
    // Why a plan short of a proof was taken: it came within the gap that ends the solve.
    std::string bound = money(t.lower_bound);
    if (!proven && job.gap_goal_percent > 0)
        bound += "（與下限差距在 " + setting_text(job.gap_goal_percent) + "% 內即停止求解）";
    row(SummaryKind::bound, "下限", {bound});
    std::string quality = "已證明最佳";
    if (!proven && t.lower_bound > 0)
        quality = "與下限差距 " + percent_text(100.0 * static_cast<double>(t.cost - t.lower_bound) /
                                               static_cast<double>(t.lower_bound));
    else if (!proven)
        quality = "與下限差距不明（下限為 0）";  // a percentage of 0 would claim too much
    // The bound is that of the pieces cut: with pieces left out that the stock may hold, a gap
    // of 0 would read as a proof.
    if (!proven && t.short_of_stock && !t.shortage_proven)
        quality = "缺料未證明；切出部分" + quality;
    rows.push_back({SummaryKind::quality, "品質", {quality}, proven});
    if (!left_out.empty()) {
        // The library's own words name the step; what it means for the plan is ours to say.
        left_out.push_back("求解程式庫的呼叫失敗，已略過此步驟：計畫與下限仍然成立，但計畫可能較差");
        row(SummaryKind::left_out, "略過的步驟", std::move(left_out));
    }
    if (!missing.empty()) {
        // Whether to buy steel: a shortage that is not proven may be the search's, not the stock's.
        missing.push_back(
            t.shortage_proven
                ? "已證明庫存不足以切出全部"
                : "缺料未證明：時限內找不到切出全部的方案，但可能仍有（可加長時間限制再試）");
        row(SummaryKind::shortage, "缺料", std::move(missing));
    }
    return rows;
}

std::vector<std::string> missing_of(const JobPlan& job, const JobSize& s, bool named) {
    std::vector<std::string> lines;
    for (const Shortage& m : s.plan.shortage) {
        if (m.order >= s.plan.order.size()) continue;
        const OrderRow& r = s.plan.order[m.order];
        std::string line = named && !s.size.empty() ? s.size + " " : "";
        line += plain_decimal(r.length, job.decimals);
        if (!r.mark.empty()) line += " " + r.mark;
        lines.push_back(line + "：缺 " + std::to_string(m.missing) + " 支");
    }
    return lines;
}

std::vector<std::string> left_out_of(const JobSize& s, bool named) {
    std::vector<std::string> lines;
    for (const std::string& step : s.plan.steps_left_out)
        lines.push_back(named && !s.size.empty() ? s.size + " " + step : step);
    return lines;
}

}  // namespace

std::string percent_text(double percent) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f%%", percent);
    return buf;
}

std::string size_title(const JobSize& size) {
    return size.size.empty() ? std::string("未標號數") : "號數 " + size.size;
}

std::vector<SummaryRow> size_summary(const JobPlan& job, const JobSize& size) {
    const PlanTotals t = totals_of(job, size);
    std::vector<std::string> bought;
    const Plan& p = size.plan;
    for (const auto [j, bars] : bars_per_stock(p)) {
        std::string line =
            plain_decimal(p.stock[j].length, job.decimals) +
            (p.stock[j].offcut_of.empty() ? std::string()
                                          : "（" + lot_name(p.stock[j].offcut_of) + " 餘料）") +
            " × " + std::to_string(bars) + " 支";
        if (size.unit_mass)
            line += "，" + kg(mass_of_length(static_cast<Wide>(p.stock[j].length) * bars,
                                             job.decimals, *size.unit_mass));
        bought.push_back(std::move(line));
    }
    std::vector<SummaryRow> rows = rows_of(job, t, std::move(bought), missing_of(job, size, false),
                                           left_out_of(size, false));
    if (size.unit_mass)
        rows.insert(
            rows.begin() + 1,
            {SummaryKind::unit_mass, "單位重", {unit_mass_text(*size.unit_mass) + " kg/m"}});
    for (SummaryRow& row : splice_and_setup_rows(job, size)) rows.push_back(std::move(row));
    return rows;
}

std::vector<SummaryRow> job_summary(const JobPlan& job) {
    std::vector<std::string> bought, missing, left_out;
    for (const JobSize& s : job.sizes) {
        // Bars per size and stock length: a D13 bar is not a D25 bar.
        for (SummaryRow& row : size_summary(job, s))
            if (row.kind == SummaryKind::bought && row.lines.front() != "無")
                for (std::string& line : row.lines)
                    bought.push_back(s.size.empty() ? std::move(line) : s.size + " " + line);
        for (std::string& line : missing_of(job, s, true)) missing.push_back(std::move(line));
        for (std::string& line : left_out_of(s, true)) left_out.push_back(std::move(line));
    }
    std::vector<SummaryRow> rows =
        rows_of(job, totals_of(job), std::move(bought), std::move(missing), std::move(left_out));
    for (SummaryRow& row : lot_summary(job)) rows.push_back(std::move(row));
    return rows;
}

bool job_has_lots(const JobPlan& job) {
    const std::string* first = nullptr;
    for (const JobSize& s : job.sizes)
        for (const OrderRow& o : s.plan.order) {
            if (!first) first = &o.row_group;
            if (o.row_group != *first) return true;
        }
    return false;
}

std::vector<SummaryRow> lot_summary(const JobPlan& job) {
    std::vector<SummaryRow> rows;
    if (!job_has_lots(job)) return rows;
    const auto length = [&](Units u) { return plain_decimal(u, job.decimals) + " mm"; };
    const auto money = [&](Units u) {
        return plain_decimal(u, job.cost_decimals) + (job.priced ? " 元" : " mm");
    };
    const auto scrap = [&](const PlanTotals& t) {
        const double percent = t.stock_used > 0 ? 100.0 * static_cast<double>(t.remnants.scrap) /
                                                      static_cast<double>(t.stock_used)
                                                : 0.0;
        return "殘料 " + length(t.remnants.scrap) + "（" + percent_text(percent) + "）";
    };
    if (job.by_lot) {
        SummaryRow row{SummaryKind::lots, "依樓層分批", {}, false};
        for (const LotFigures& lot : job.lots) {
            const PlanTotals& t = lot.totals;
            std::string line = lot_name(lot.lot) + "：" + std::to_string(t.bars) + " 支";
            if (t.weighed) line += "，" + weight_note(t, t.weight);
            line += "，" + scrap(t);
            if (job.offcut > 0)
                line += "，餘料 " + std::to_string(t.remnants.offcuts) + " 支 " +
                        length(t.remnants.offcut_length);
            if (lot.offcut_bars_taken > 0)
                line += "，其中 " + std::to_string(lot.offcut_bars_taken) + " 支取自前批餘料";
            row.lines.push_back(std::move(line));
        }
        row.lines.push_back("每支鋼筋只切一個樓層的料");
        rows.push_back(std::move(row));
    } else {
        const std::int64_t mixed = bars_mixing_lots(job);
        rows.push_back({SummaryKind::mixed_lots,
                        "跨樓層",
                        {mixed == 0 ? std::string("每支鋼筋只切一個樓層的料")
                                    : std::to_string(mixed) + " 支鋼筋切了兩個以上樓層的料"},
                        false});
    }
    if (job.lot_comparison_left_out)
        rows.push_back({SummaryKind::lot_cost,
                        "分批下料成本",
                        {"時間不足，未與另一種下料方式比較（給較長的時間限制即可比較）"},
                        false});
    if (job.lot_comparison) {
        const PlanTotals& lots = job.lot_comparison->by_lot;
        const PlanTotals& whole = job.lot_comparison->whole;
        const auto way = [&](const char* name, const PlanTotals& t) {
            return std::string(name) + "：" + money(t.cost) + "，" + std::to_string(t.bars) +
                   " 支，" + scrap(t);
        };
        // The solver's gap may leave the by-lot plan the cheaper of the two.
        std::string more = lots.cost >= whole.cost ? "分批多 " + money(lots.cost - whole.cost)
                                                   : "分批少 " + money(whole.cost - lots.cost);
        if (whole.cost > 0)
            more += "（" +
                    percent_text(100.0 * static_cast<double>(lots.cost - whole.cost) /
                                 static_cast<double>(whole.cost)) +
                    "）";
        // An unproven plan's cost may be the search's, not the way's.
        if (!lots.optimal || !whole.optimal) more += "；未都證明最佳，差額含求解的差距";
        rows.push_back({SummaryKind::lot_cost,
                        "分批下料成本",
                        {way("依樓層分批", lots), way("全案一起", whole), more},
                        false});
    }
    return rows;
}

}  // namespace rebarcut
