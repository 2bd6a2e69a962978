#include "report/plan_csv.h"

#include "files/stoppable_io.h"
#include "order/plan_error.h"
#include "order/table_file.h"
#include "runtime/run_error.h"
#include "runtime/text_conversion.h"

namespace rebarcut {

std::string plan_csv_text(const Plan& plan, Encoding encoding, const std::string& file,
                          const std::atomic<bool>* stop) {
    std::string text = "\u65B9\u6848,\u652F\u6578,\u4F9B\u7D66\u5C3A\u5BF8";
    for (const OrderRow& o : plan.order) {
        const std::string title = plain_decimal(o.length, plan.decimals) +
                                  (o.mark.empty() ? std::string() : " " + o.mark);
        text += ',' + csv_cell(title);
    }
    text += ",\u6B98\u6599\u9577\u5EA6\r\n";
    int number = 0;
    for (const PlanPattern& p : plan.patterns) {
        throw_if_stopped(stop);  // a row holds a cell per order row: long for a long order
        text += std::to_string(++number) + ',' + std::to_string(p.times) + ',' +
                plain_decimal(plan.stock[p.stock].length, plan.decimals);
        std::size_t next = 0;  // the next of the pattern's pieces, by order row
        for (std::size_t r = 0; r < plan.order.size(); ++r) {
            std::int64_t count = 0;
            if (next < p.pieces.size() && p.pieces[next].order == r) count = p.pieces[next++].count;
            text += ',' + std::to_string(count);
        }
        text += ',' + plain_decimal(p.remnant, plan.decimals) + "\r\n";
    }
    if (encoding == Encoding::utf8) return "\xEF\xBB\xBF" + text;
    if (std::optional<std::string> big5 = encode_text(text, Encoding::big5)) return *big5;
    // Name the mark that Big5 cannot hold.
    for (const OrderRow& o : plan.order) {
        if (!encode_text(o.mark, Encoding::big5)) {
            PlanErrorInfo e;
            e.kind = PlanErrorKind::cannot_encode;
            e.file = file;
            e.field = printable_field(o.mark);
            e.encoding = Encoding::big5;
            throw PlanError(e);
        }
    }
    PlanErrorInfo e;
    e.kind = PlanErrorKind::cannot_encode;
    e.file = file;
    e.encoding = Encoding::big5;
    throw PlanError(e);
}

}  // namespace rebarcut
