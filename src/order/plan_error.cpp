#include "order/plan_error.h"

namespace rebarcut {

namespace {

std::string where(const PlanErrorInfo& e) {
    std::string s = e.file;
    if (e.row > 0) {
        s += ':' + std::to_string(e.row);
        if (e.column > 0) s += ':' + std::to_string(e.column);
    }
    return s.empty() ? s : s + ": ";
}

std::string what_went_wrong(const PlanErrorInfo& e) {
    const std::string quoted = '"' + e.field + '"';
    switch (e.kind) {
        case PlanErrorKind::cannot_open:
            return "cannot open: " + e.detail;
        case PlanErrorKind::bar_list:
            return english_message(e.bar_list);
        case PlanErrorKind::file_too_large:
            return "the file is too large to be a table (" + e.detail + ")";
        case PlanErrorKind::not_text:
            return "the row is not " + e.detail + " text";
        case PlanErrorKind::empty_order:
            return "the order holds no pieces";
        case PlanErrorKind::no_stock:
            return "there is no stock length to cut from";
        case PlanErrorKind::missing_cell:
            return "the " + e.detail + " is missing";
        case PlanErrorKind::not_a_number:
            return quoted + " is not a number";
        case PlanErrorKind::too_many_decimals:
            return quoted + " has more than 6 decimals";
        case PlanErrorKind::too_large:
            return quoted + " is too large (it must stay below 2^53 in units of its last decimal)";
        case PlanErrorKind::not_positive_length:
            return quoted + " is not a length (a number above 0)";
        case PlanErrorKind::not_whole_quantity:
            return quoted + " is not a whole quantity";
        case PlanErrorKind::quantity_out_of_range:
            return quoted + " is not a quantity from 1 to 1000000000";
        case PlanErrorKind::not_whole_available:
            return quoted + " is not a whole number of bars";
        case PlanErrorKind::available_out_of_range:
            return quoted + " is not a number of bars from 0 to 1000000000";
        case PlanErrorKind::not_positive_cost:
            return quoted + " is not a cost (a number of 0 or more)";
        case PlanErrorKind::bad_kerf:
            return quoted + " is not a kerf (a length of 0 or more, at most 6 decimals)";
        case PlanErrorKind::bad_offcut:
            return quoted + " is not an offcut limit (a length of 0 or more, at most 6 decimals)";
        case PlanErrorKind::piece_too_long: {
            const std::string piece =
                "piece " + quoted + (e.mark.empty() ? "" : " (" + e.mark + ")");
            if (e.size.empty() && e.longest.empty())
                return piece + " names no size, and no stock row without a size serves it";
            if (e.size.empty())
                return piece + " is longer than every stock length (the longest is " + e.longest +
                       ")";
            if (e.longest.empty())
                return piece + " is of size " + e.size + ", which no stock serves";
            return piece + " is longer than every stock length of size " + e.size +
                   " (the longest is " + e.longest + ")";
        }
        case PlanErrorKind::order_too_large:
            return "the order is too large to total exactly";
        case PlanErrorKind::cannot_encode:
            return quoted + " cannot be written in " + e.detail;
        case PlanErrorKind::solver_failed:
            return "the solver failed: " + e.detail;
        case PlanErrorKind::cannot_write:
            return "cannot write: " + e.detail;
        case PlanErrorKind::stopped:
            return "the plan was stopped; the plan files were left as they were";
    }
    return "unknown error";
}

}  // namespace

PlanError::PlanError(PlanErrorInfo info)
    : std::runtime_error(english_message(info)), info_(std::move(info)) {}

std::string english_message(const PlanErrorInfo& info) {
    if (info.kind == PlanErrorKind::bar_list) return what_went_wrong(info);
    return where(info) + what_went_wrong(info);
}

PlanError file_error(const RunError& error, const std::string& name) {
    PlanErrorInfo e;
    e.kind = error.info().kind == ErrorKind::cannot_open ? PlanErrorKind::cannot_open
                                                         : PlanErrorKind::cannot_write;
    e.file = name;
    e.detail = english_cause(error.info());
    return PlanError(e);
}

}  // namespace rebarcut
