#include "report/plan_csv.h"

#include <algorithm>
#include <map>

#include "files/stoppable_io.h"
#include "order/plan_error.h"
#include "order/table_file.h"
#include "plan/offcut.h"
#include "runtime/run_error.h"
#include "runtime/text_conversion.h"

namespace rebarcut {

std::string encoded_table(const std::string& text, Encoding encoding, const std::string& file,
                          const std::vector<std::string>& texts) {
    if (encoding == Encoding::utf8) return "\xEF\xBB\xBF" + text;
    if (std::optional<std::string> big5 = encode_text(text, Encoding::big5)) return *big5;
    PlanErrorInfo e;
    e.kind = PlanErrorKind::cannot_encode;
    e.file = file;
    e.encoding = Encoding::big5;
    for (const std::string& t : texts) {
        if (!encode_text(t, Encoding::big5)) {
            e.field = printable_field(t);
            break;
        }
    }
    throw PlanError(e);
}

std::string plan_csv_text(const JobPlan& job, Encoding encoding, const std::string& file,
                          const std::atomic<bool>* stop) {
    const auto length = [&](Units u) { return plain_decimal(u, job.decimals); };
    // The order's rows in the file's order, each with its size's plan.
    std::size_t rows = 0;
    for (const JobSize& s : job.sizes) rows += s.order_rows.size();
    struct Column {
        const JobSize* size = nullptr;
        std::size_t order = 0;  // in the size's plan
    };
    std::vector<Column> columns(rows);
    std::vector<std::vector<std::size_t>> column_of(job.sizes.size());  // by size and its row
    for (std::size_t k = 0; k < job.sizes.size(); ++k) {
        const JobSize& s = job.sizes[k];
        for (std::size_t i = 0; i < s.order_rows.size(); ++i) {
            columns[s.order_rows[i]] = {&s, i};
            column_of[k].push_back(s.order_rows[i]);
        }
    }
    std::vector<std::string> texts;
    std::string text = "\u865F\u6578,\u65B9\u6848,\u652F\u6578,\u4F9B\u7D66\u5C3A\u5BF8";
    for (const Column& c : columns) {
        const OrderRow& o = c.size->plan.order[c.order];
        std::string title = length(o.length);
        if (!o.size.empty()) title = o.size + " " + title;
        if (!o.mark.empty()) title += " " + o.mark;
        // The row's own columns (shape, floor, ...) name it too.
        for (const std::string& cell : o.extra)
            if (!cell.empty()) title.append(" ").append(cell);
        text += ',' + csv_cell(title);
        texts.push_back(o.size);
        texts.push_back(o.mark);
        texts.insert(texts.end(), o.extra.begin(), o.extra.end());
    }
    text += ",\u6B98\u6599\u9577\u5EA6\r\n";
    std::vector<std::int64_t> counts(rows);
    for (std::size_t k = 0; k < job.sizes.size(); ++k) {
        const JobSize& s = job.sizes[k];
        int number = 0;
        for (const PlanPattern& p : s.plan.patterns) {
            throw_if_stopped(stop);  // a row holds a cell per order row: long for a long order
            std::fill(counts.begin(), counts.end(), 0);
            for (const PatternPiece& piece : p.pieces)
                counts[column_of[k][piece.order]] = piece.count;
            text += csv_cell(s.size) + ',' + std::to_string(++number) + ',' +
                    std::to_string(p.times) + ',' + length(s.plan.stock[p.stock].length);
            for (std::int64_t c : counts) text += ',' + std::to_string(c);
            text += ',' + length(p.remnant) + "\r\n";
        }
    }
    return encoded_table(text, encoding, file, texts);
}

std::string offcuts_csv_text(const JobPlan& job, Encoding encoding, const std::string& file) {
    std::string text = "\u865F\u6578,\u9577\u5EA6,\u6578\u91CF,\u55AE\u50F9\r\n";
    std::vector<std::string> texts;
    for (const JobSize& s : job.sizes) {
        std::map<Units, std::int64_t, std::greater<>> kept;
        for (const PlanPattern& p : s.plan.patterns)
            if (is_offcut(s.plan, p, job.offcut)) kept[leftover_length(s.plan, p)] += p.times;
        for (const auto& [length, count] : kept)
            text += csv_cell(s.size) + ',' + plain_decimal(length, job.decimals) + ',' +
                    std::to_string(count) + ",0\r\n";
        texts.push_back(s.size);
    }
    return encoded_table(text, encoding, file, texts);
}

}  // namespace rebarcut
