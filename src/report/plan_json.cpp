#include "report/plan_json.h"

#include <charconv>
#include <cstdio>

#include "runtime/json_string.h"

namespace rebarcut {

namespace {

std::string json_double(double x) {
    char buf[32];
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, x).ptr);
}

}  // namespace

std::string plan_json(const Plan& plan, const std::string& plan_file,
                      const std::string& report_file) {
    const auto length = [&](Units u) { return plain_decimal(u, plan.decimals); };
    std::string j = "{\"bars\": " + std::to_string(plan.bars);
    j += ", \"stock_used\": " + length(plan.stock_used);
    j += ", \"ordered\": " + length(plan.ordered);
    j += ", \"waste\": " + length(plan.waste);
    j += ", \"lower_bound\": " + plain_decimal(plan.lower_bound, plan.cost_decimals);
    j += std::string(", \"optimal\": ") + (plan.optimal ? "true" : "false");
    j += ", \"cost\": " + plain_decimal(plan.cost, plan.cost_decimals);
    j += ", \"gap\": " + json_double(gap_percent(plan));
    j += ", \"seconds\": " + json_double(plan.seconds);
    j += ", \"patterns\": [";
    for (std::size_t k = 0; k < plan.patterns.size(); ++k) {
        const PlanPattern& p = plan.patterns[k];
        if (k > 0) j += ", ";
        j += "{\"stock\": " + length(plan.stock[p.stock].length);
        j += ", \"times\": " + std::to_string(p.times) + ", \"pieces\": [";
        bool first = true;
        for (const PatternPiece& piece : p.pieces) {
            if (!first) j += ", ";
            first = false;
            j += "{\"length\": " + length(plan.order[piece.order].length) +
                 ", \"mark\": " + json_string(plan.order[piece.order].mark) +
                 ", \"count\": " + std::to_string(piece.count) + "}";
        }
        j += "], \"remnant\": " + length(p.remnant) + "}";
    }
    j += "], \"shortage\": [";
    for (std::size_t k = 0; k < plan.shortage.size(); ++k) {
        const Shortage& s = plan.shortage[k];
        if (k > 0) j += ", ";
        j += "{\"length\": " + length(plan.order[s.order].length) +
             ", \"mark\": " + json_string(plan.order[s.order].mark) +
             ", \"missing\": " + std::to_string(s.missing) + "}";
    }
    j += "], " + json_path_member("plan_file", plan_file);
    j += ", " + json_path_member("report_file", report_file) + "}";
    return j;
}

}  // namespace rebarcut
