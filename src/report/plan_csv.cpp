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

// A pattern row is flushed once the buffer holds this much: large enough that the writes and
// the Big5 conversion are few, small enough that memory does not grow with the file.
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

void write_plan_csv(const JobPlan& job, Encoding encoding, const std::string& file,
                    const TextSink& put, const std::atomic<bool>* stop) {
    const auto length = [&](Units u) { return plain_decimal(u, job.decimals); };
    // The order's rows in the file's order; column_of[k][i] is the column of row i of size k.
    std::size_t rows = 0;
    for (const JobSize& s : job.sizes) rows += s.order_rows.size();
    std::vector<const OrderRow*> row_of(rows);
    std::vector<std::vector<std::size_t>> column_of(job.sizes.size());
    for (std::size_t k = 0; k < job.sizes.size(); ++k) {
        const JobSize& s = job.sizes[k];
        column_of[k] = s.order_rows;
        for (std::size_t i = 0; i < s.order_rows.size(); ++i)
            row_of[s.order_rows[i]] = &s.plan.order[i];
    }
    if (encoding == Encoding::big5)
        for (const std::string* text : order_texts(row_of))
            if (!encode_text(*text, Encoding::big5)) throw_cannot_encode(file, *text);

    EncodedPieces out(encoding, file, put, stop);
    std::string& text = out.buffer();
    text = "\u865F\u6578,\u65B9\u6848,\u652F\u6578,\u4F9B\u7D66\u5C3A\u5BF8";
    for (const OrderRow* o : row_of) {
        std::string title = length(o->length);
        if (!o->size.empty()) title = o->size + " " + title;
        const std::string name = plan_csv_row_name(*o);
        if (!name.empty()) title += " " + name;
        text += ',' + csv_cell(title);
    }
    text += ",\u6B98\u6599\u9577\u5EA6\r\n";

    // A pattern row is mostly zeros: they are copied in runs from one string, and only the
    // pattern's own pieces are looked at, so a row costs its width in bytes and nothing more.
    std::string zeros;
    for (std::size_t i = 0; i < rows; ++i) zeros += ",0";
    std::vector<std::pair<std::size_t, std::int64_t>> cells;  // column, count
    for (std::size_t k = 0; k < job.sizes.size(); ++k) {
        const JobSize& s = job.sizes[k];
        int number = 0;
        for (const PlanPattern& p : s.plan.patterns) {
            throw_if_stopped(stop);
            cells.clear();
            for (const PatternPiece& piece : p.pieces)
                cells.emplace_back(column_of[k][piece.order], piece.count);
            std::sort(cells.begin(), cells.end());
            text += csv_cell(s.size) + ',' + std::to_string(++number) + ',' +
                    std::to_string(p.times) + ',' + length(s.plan.stock[p.stock].length);
            std::size_t next = 0;  // the first column not yet written
            for (std::size_t c = 0; c < cells.size(); ++c) {
                const auto [column, count] = cells[c];
                std::int64_t sum = count;
                while (c + 1 < cells.size() && cells[c + 1].first == column)
                    sum += cells[++c].second;
                text.append(zeros, 0, 2 * (column - next));
                text += ',' + std::to_string(sum);
                next = column + 1;
            }
            text.append(zeros, 0, 2 * (rows - next));
            text += ',' + length(p.remnant) + "\r\n";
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
