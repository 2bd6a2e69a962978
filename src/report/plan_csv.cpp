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

std::string plan_csv_row_name(const OrderRow& row) {
    std::string name = row.mark;
    if (!row.row_group.empty()) name += (name.empty() ? "" : " ") + row.row_group;
    // The row's own columns (shape, remarks, ...) name it too.
    for (const std::string& cell : row.extra) {
        if (cell.empty()) continue;
        if (!name.empty()) name += ' ';
        name += cell;
    }
    return name;
}

namespace {

// The text is flushed once the buffer holds this much: large enough that the writes and the
// Big5 conversion are few, small enough that memory does not grow with the file.
constexpr std::size_t piece_bytes = 1 << 20;

[[noreturn]] void throw_cannot_encode(const std::string& file, const std::string& text) {
    PlanErrorInfo e;
    e.kind = PlanErrorKind::cannot_encode;
    e.file = file;
    e.encoding = Encoding::big5;
    e.field = printable_field(text);
    throw PlanError(e);
}

// The order's texts in the file's order: the first that Big5 cannot hold is the one named.
std::vector<const std::string*> order_texts(const std::vector<const OrderRow*>& rows) {
    std::vector<const std::string*> texts;
    for (const OrderRow* o : rows) {
        texts.push_back(&o->size);
        texts.push_back(&o->mark);
        texts.push_back(&o->row_group);
        for (const std::string& cell : o->extra) texts.push_back(&cell);
    }
    return texts;
}

// Buffers the UTF-8 text and hands it on, encoded, a piece at a time. Pieces end at row ends,
// so each holds whole characters.
class EncodedPieces {
public:
    EncodedPieces(Encoding encoding, const std::string& file, const TextSink& put,
                  const std::atomic<bool>* stop)
        : encoding_(encoding), file_(file), put_(put), stop_(stop) {}

    std::string& buffer() { return buffer_; }

    void flush_if_full() {
        if (buffer_.size() >= piece_bytes) flush();
    }

    void flush() {
        throw_if_stopped(stop_);
        if (encoding_ == Encoding::utf8) {
            if (!bom_written_) put_("\xEF\xBB\xBF");
            bom_written_ = true;
            put_(buffer_);
        } else {
            // The user's texts were checked up front; what is left is digits and punctuation.
            std::optional<std::string> big5 = encode_text(buffer_, Encoding::big5);
            if (!big5) throw_cannot_encode(file_, buffer_.substr(0, 40));
            put_(*big5);
        }
        buffer_.clear();
    }

private:
    Encoding encoding_;
    const std::string& file_;
    const TextSink& put_;
    const std::atomic<bool>* stop_;
    std::string buffer_;
    bool bom_written_ = false;
};

}  // namespace

std::vector<PlanCsvLine> plan_csv_lines(const Plan& plan, const PlanPattern& pattern) {
    std::vector<PlanCsvLine> lines;
    for (const PatternPiece& piece : pattern.pieces) {
        const auto same = std::find_if(lines.begin(), lines.end(), [&](const PlanCsvLine& l) {
            return l.order == piece.order;
        });
        if (same != lines.end())
            same->count += piece.count;
        else
            lines.push_back({piece.order, piece.count});
    }
    // Longest first, as the shears cut them and the drawing runs; equal lengths by order row.
    std::stable_sort(lines.begin(), lines.end(), [&](const PlanCsvLine& a, const PlanCsvLine& b) {
        return plan.order[a.order].length > plan.order[b.order].length;
    });
    return lines;
}

void write_plan_csv(const JobPlan& job, Encoding encoding, const std::string& file,
                    const TextSink& put, const std::atomic<bool>* stop) {
    const auto length = [&](Units u) { return plain_decimal(u, job.decimals); };
    // The order's rows in the file's order, so that the text Big5 cannot hold named is the first.
    std::size_t extras = job.extra_columns.size(), count = 0;
    for (const JobSize& s : job.sizes) count += s.order_rows.size();
    std::vector<const OrderRow*> rows(count);
    for (const JobSize& s : job.sizes)
        for (std::size_t i = 0; i < s.order_rows.size(); ++i) {
            rows[s.order_rows[i]] = &s.plan.order[i];
            extras = std::max(extras, s.plan.order[i].extra.size());
        }
    if (encoding == Encoding::big5) {
        for (const std::string& name : job.extra_columns)
            if (!encode_text(name, Encoding::big5)) throw_cannot_encode(file, name);
        for (const std::string* text : order_texts(rows))
            if (!encode_text(*text, Encoding::big5)) throw_cannot_encode(file, *text);
    }

    EncodedPieces out(encoding, file, put, stop);
    std::string& text = out.buffer();
    const bool lots = std::any_of(rows.begin(), rows.end(),
                                  [](const OrderRow* o) { return !o->row_group.empty(); });
    // 號數 [樓層] 方案 支數 供給尺寸 編號 長度 每支根數 殘料長度
    text = lots ? "\u865F\u6578,\u6A13\u5C64," : "\u865F\u6578,";
    text +=
        "\u65B9\u6848,\u652F\u6578,\u4F9B\u7D66\u5C3A\u5BF8,"
        "\u7DE8\u865F,\u9577\u5EA6,\u6BCF\u652F\u6839\u6578,\u6B98\u6599\u9577\u5EA6";
    for (std::size_t c = 0; c < extras; ++c)
        text += ',' + csv_cell(c < job.extra_columns.size() ? job.extra_columns[c] : std::string());
    text += "\r\n";

    // One line per pattern and order row: a spreadsheet filters it by any column, and its size
    // grows with the plan's pieces, not with patterns x order rows.
    for (const JobSize& s : job.sizes) {
        const std::string size = csv_cell(s.size);
        int number = 0;
        for (const PlanPattern& p : s.plan.patterns) {
            throw_if_stopped(stop);
            const std::string head = std::to_string(++number) + ',' + std::to_string(p.times) +
                                     ',' + length(s.plan.stock[p.stock].length) + ',';
            const std::string remnant = length(p.remnant);
            for (const PlanCsvLine& line : plan_csv_lines(s.plan, p)) {
                const OrderRow& o = s.plan.order[line.order];
                text += size + ',';
                if (lots) text += csv_cell(o.row_group) + ',';
                text += head;
                text += csv_cell(o.mark) + ',' + length(o.length) + ',' +
                        std::to_string(line.count) + ',' + remnant;
                for (std::size_t c = 0; c < extras; ++c)
                    text += ',' + (c < o.extra.size() ? csv_cell(o.extra[c]) : std::string());
                text += "\r\n";
            }
            out.flush_if_full();
        }
    }
    out.flush();
}

std::string plan_csv_text(const JobPlan& job, Encoding encoding, const std::string& file,
                          const std::atomic<bool>* stop) {
    std::string text;
    write_plan_csv(
        job, encoding, file, [&](std::string_view piece) { text.append(piece); }, stop);
    return text;
}

std::string offcuts_csv_text(const JobPlan& job, Encoding encoding, const std::string& file) {
    std::string text = "\u865F\u6578,\u9577\u5EA6,\u6578\u91CF,\u55AE\u50F9\r\n";
    std::vector<std::string> texts;
    for (const JobSize& s : job.sizes) {
        for (const auto& [length, count] : offcuts_kept(job, s))
            text += csv_cell(s.size) + ',' + plain_decimal(length, job.decimals) + ',' +
                    std::to_string(count) + ",0\r\n";
        texts.push_back(s.size);
    }
    return encoded_table(text, encoding, file, texts);
}

}  // namespace rebarcut
