#include "report/plan_json.h"

#include <charconv>
#include <cstdio>

namespace rebarcut {

namespace {

std::string json_double(double x) {
    char buf[32];
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, x).ptr);
}

}  // namespace

std::string json_text(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7f) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + '"';
}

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
                 ", \"mark\": " + json_text(plan.order[piece.order].mark) +
                 ", \"count\": " + std::to_string(piece.count) + "}";
        }
        j += "], \"remnant\": " + length(p.remnant) + "}";
    }
    j += "], \"shortage\": [";
    for (std::size_t k = 0; k < plan.shortage.size(); ++k) {
        const Shortage& s = plan.shortage[k];
        if (k > 0) j += ", ";
        j += "{\"length\": " + length(plan.order[s.order].length) +
             ", \"mark\": " + json_text(plan.order[s.order].mark) +
             ", \"missing\": " + std::to_string(s.missing) + "}";
    }
    j += "], \"plan_file\": " + json_text(plan_file);
    j += ", \"report_file\": " + json_text(report_file) + "}";
    return j;
}

}  // namespace rebarcut
