/*
 * Turns an order table and its stock, from a stock table or from the bar list, into one PlanInput
 * with whole-number lengths, kerf and costs. read_plan_input loads the files and picks a
 * make_plan_input overload, which makes StockCells of the stock and hands them to make_input.
 * Numbers stay exact decimals until all rows are read, because the common scale depends on every
 * one of them. A bad row throws a PlanError that the reading loops collect, so one run can report
 * many; later checks wait until those have been thrown. Notes about skipped or doubtful content
 * travel with the result, and english_note words them.
 */
#include "order/plan_input.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "files/bar_list.h"
#include "order/bar_size.h"
#include "order/exact_decimal.h"
#include "order/lap_rule.h"
#include "order/plan_error.h"
#include "order/spreadsheet_number.h"
#include "order/table_columns.h"
#include "order/wide_int.h"
#include "runtime/file_exists.h"
#include "runtime/run_error.h"

namespace rebarcut {

namespace {

// A cell read as a number, with where it stands.
struct NumberCell {
    // This is the number the plan works with. length_cell and price_of_bar change it to other
    // units, while text stays as typed, so messages still quote what the user wrote.
    ExactDecimal value;
    std::string text;   ///< as typed, trimmed
    std::string ascii;  ///< as read: ASCII digits, a point for the decimal mark
    std::string file;
    int row = 0;
    int column = 0;
};

// Raises an error about a cell that has been found, with its text trimmed and made printable.
// Neither the column role nor a hint is set; kinds that need them build their own PlanErrorInfo.
// The kerf uses row and column 0, since it stands in no table.
[[noreturn]] void fail(PlanErrorKind kind, const std::string& file, int row, int column,
                       std::string_view text) {
    PlanErrorInfo e;
    e.kind = kind;
    e.file = file;
    e.row = row;
    e.column = column;
    e.field = printable_field(trimmed(text));
    throw PlanError(e);
}

// Counts each byte that is not a UTF-8 continuation byte (binary 10xxxxxx), which is one per
// character. "樓A" has four bytes, two of them continuations, and counts as 2.
std::size_t characters_in(std::string_view text) {
    std::size_t n = 0;
    for (const char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

// An absent column has index -1, and a short row may end before the column; both read as an empty
// cell, so callers need no bounds check. The result is a view and owns no text.
std::string_view cell_at(const CsvRow& row, int index) {
    return index >= 0 && static_cast<std::size_t>(index) < row.cells.size()
               ? trimmed(row.cells[static_cast<std::size_t>(index)])
               : std::string_view{};
}

NumberCell number_cell(const CsvRow& row, int index, const std::string& file, TableColumn role) {
    const std::string_view text = cell_at(row, index);
    // Without a column to point at, the error points just past the row's last cell: a row of two
    // cells gives column 3. Otherwise the 0-based index becomes a 1-based column.
    const int column = index >= 0 ? index + 1 : static_cast<int>(row.cells.size()) + 1;
    if (text.empty()) {
        PlanErrorInfo e;
        e.kind = PlanErrorKind::missing_cell;
        e.file = file;
        e.row = row.line;
        e.column = column;
        e.column_role = role;
        throw PlanError(e);
    }
    // The row's separator is passed on because the meaning of a comma inside a number depends on
    // it.
    SpreadsheetNumber n = read_spreadsheet_number(text, row.separator);
    // No value means the text is not a number. The reader's hint and suggestion go into the error,
    // so the message can say what to type.
    if (!n.value) {
        PlanErrorInfo e;
        e.kind = PlanErrorKind::not_a_number;
        e.file = file;
        e.row = row.line;
        e.column = column;
        e.field = printable_field(text);
        e.column_role = role;
        e.hint = n.hint;
        e.suggestion = printable_field(n.suggestion);
        throw PlanError(e);
    }
    // Both spellings are kept: the typed one for messages and the ASCII one for code that parses
    // the number again.
    return NumberCell{*n.value, std::string(text), n.text, file, row.line, column};
}

// A length: above 0, at most 6 decimals once in millimetres (shift: the header's unit).
NumberCell length_cell(const CsvRow& row, int index, const std::string& file, int shift = 0) {
    NumberCell cell = number_cell(row, index, file, TableColumn::length);
    // The shift moves the decimal point before the checks, so they apply to millimetres. With a
    // shift of 3, a cell of 1.2345678 becomes 1234.5678 and passes with 4 decimals, though it was
    // typed with 7.
    cell.value = shifted(std::move(cell.value), shift);
    // Empty digits stand for zero, so this refuses zero as well as negative lengths.
    if (cell.value.negative || cell.value.digits.empty())
        fail(PlanErrorKind::not_positive_length, file, cell.row, cell.column, cell.text);
    if (decimals_needed(cell.value) > max_decimals)
        fail(PlanErrorKind::too_many_decimals, file, cell.row, cell.column, cell.text);
    return cell;
}

// A whole count from low to max_quantity.
std::int64_t count_cell(const NumberCell& cell, std::int64_t low, PlanErrorKind not_whole,
                        PlanErrorKind out_of_range) {
    // The fraction is tested first, so that 2.5 is reported as not whole and not as out of range.
    // A count too big for Units gives no value below and falls under out of range.
    if (decimals_needed(cell.value) > 0)
        fail(not_whole, cell.file, cell.row, cell.column, cell.text);
    const std::optional<Units> n = scaled_units(cell.value, 0);
    if (!n || *n < low || *n > max_quantity)
        fail(out_of_range, cell.file, cell.row, cell.column, cell.text);
    return *n;
}

// Multiplies by ten to the power of decimals: 3450.5 at 2 decimals becomes 345050. decimals must
// be at least what the cell needs, which make_input ensures by taking the maximum over all cells.
Units scale(const NumberCell& cell, int decimals) {
    const std::optional<Units> units = scaled_units(cell.value, decimals);
    if (!units) fail(PlanErrorKind::too_large, cell.file, cell.row, cell.column, cell.text);
    return *units;
}

// A cell beyond the table's columns means cells moved: most often a mark with a comma in it
// that was not quoted. Nothing there may be dropped without a word.
void check_width(const CsvRow& row, const TableLayout& layout, const std::string& file) {
    const std::size_t width = layout.columns.size();
    // Looks only at cells past the last column. Blank ones are let through, since trailing
    // separators are harmless; the first one with text refuses the row.
    for (std::size_t c = width; c < row.cells.size(); ++c) {
        if (trimmed(row.cells[c]).empty()) continue;
        PlanErrorInfo e;
        e.kind = PlanErrorKind::too_many_cells;
        e.file = file;
        e.row = row.line;
        e.column = static_cast<int>(c) + 1;
        e.field = printable_field(trimmed(row.cells[c]));
        e.named_columns = static_cast<int>(width);
        e.by_header = layout.has_header;
        const int mark = layout.index_of(TableColumn::mark);
        if (mark >= 0) {
            // Blank cells at the end are left out, so that the proposed text does not end in a run
            // of separators.
            std::size_t last = row.cells.size();
            while (last > 0 && trimmed(row.cells[last - 1]).empty()) --last;
            std::string joined;
            // Puts the split mark together again with the row's own separator. With the mark as
            // the third of three columns, the row 3450,4,B1,B2 has the extra cell B2, and the
            // suggestion becomes "B1,B2" in quotes.
            for (std::size_t k = static_cast<std::size_t>(mark); k < last; ++k) {
                if (k > static_cast<std::size_t>(mark)) joined += row.separator;
                joined += row.cells[k];
            }
            e.hint = PlanHint::quote_the_mark;
            e.suggestion = '"' + printable_field(trimmed(joined)) + '"';
        }
        throw PlanError(e);
    }
}

// A stock row that is read but not yet scaled. make_input turns it into a StockRow once the common
// number of decimals is known.
struct StockCells {
    NumberCell length;
    // -1 means that no count was given and the stock is unlimited. It differs from 0, which a
    // table may state.
    std::int64_t available = -1;
    // Left empty when the row gives no price; make_input then uses the bar's length as its cost.
    std::optional<NumberCell> cost;
    std::string size;
    std::string unit_mass;
};

// Whether a unit mass is below 10^6 kg/m, as the plan's weights need to stay exact.
bool below_a_million(const ExactDecimal& value) {
    // A negative need for decimals is raised to 0, so the loop below and the scaling both start
    // from whole units.
    const long long decimals = std::max<long long>(0, decimals_needed(value));
    if (decimals > max_decimals) return true;  // refused for its decimals instead
    const std::optional<Units> units = scaled_units(value, static_cast<int>(decimals));
    // The limit is scaled by the same power of ten as the value, which keeps the comparison in
    // integers. 999999.5 needs one decimal and compares 9999995 with 10000000, so it passes;
    // 1000000 itself does not. A value too large to scale has no units and counts as not below.
    Units million = 1000000;
    for (long long i = 0; i < decimals; ++i) million *= 10;
    return units && *units < million;
}

// A price per metre, kilogram or tonne made the price of the row's bar, from its length in
// millimetres and its unit mass (its 單位重, else its size's nominal mass). Exact to 10^-6 元.
void price_of_bar(StockCells& s, CostBasis basis, const std::string& file) {
    // The cost must be set, since it is read here without a test; the caller checks that, and that
    // the basis is not already per bar.
    NumberCell& cost = *s.cost;
    // The length is shifted by -3 to give metres. At 20 per kilogram, a 12000 mm bar of 0.995 kg/m
    // costs 20 x 12 = 240, times 0.995 = 238.8. At 20000 per tonne the product is 238800, and the
    // shift by -3 below gives 238.8 again.
    ExactDecimal price = product(cost.value, shifted(s.length.value, -3));
    if (basis == CostBasis::kilogram || basis == CostBasis::tonne) {
        std::optional<ExactDecimal> mass;
        if (!s.unit_mass.empty()) mass = parse_exact_decimal(s.unit_mass);
        if (!mass)
            if (const std::optional<StandardSize> standard = standard_size(s.size))
                mass = parse_exact_decimal(standard->mass);
        // A price by weight without any weight cannot become a price per bar, so the row is
        // refused and not given its default cost. The suggestion carries the unit that the message
        // words.
        if (!mass) {
            PlanErrorInfo e;
            e.kind = PlanErrorKind::cost_needs_mass;
            e.file = file;
            e.row = cost.row;
            e.column = cost.column;
            e.field = printable_field(cost.text);
            e.suggestion = basis == CostBasis::tonne ? "t" : "kg";
            throw PlanError(e);
        }
        price = product(price, *mass);
        if (basis == CostBasis::tonne) price = shifted(std::move(price), -3);
    }
    // The products can have more decimals than any input cell. Rounding here keeps them from
    // raising the common cost scale in make_input above the limit.
    cost.value = rounded(price, max_decimals);
}

// Metres among millimetres: a length below 1/100 of the median whose 1000-fold lies within the
// other lengths is most likely one typed in another unit.
void check_one_unit(const std::vector<OrderRow>& rows, const std::vector<NumberCell>& lengths,
                    int decimals, const std::string& file) {
    // A single length has no others to be compared with. The lengths must already be scaled, and
    // rows and lengths must match index by index.
    if (rows.size() < 2) return;
    std::vector<Units> sorted;
    for (const OrderRow& o : rows) sorted.push_back(o.length);
    std::sort(sorted.begin(), sorted.end());
    // With an even number of rows this is the upper of the two middle lengths.
    const Wide median = sorted[sorted.size() / 2];
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Wide x = rows[i].length;
        // Take 3.45 among 3450, 4200 and 6000, with the median 4200. 100 x 3.45 = 345 is below it,
        // and 1000 x 3.45 = 3450 lies between the smallest other length, 3450, and the largest,
        // 6000, so the cell is refused with 3450 as the suggestion. Both tests must hold: a short
        // piece whose 1000-fold fits no other length is left alone.
        if (100 * x >= median) continue;
        // The smallest and largest of the other lengths.
        const Wide low = sorted[0] == rows[i].length ? sorted[1] : sorted[0];
        const Wide high =
            sorted.back() == rows[i].length ? sorted[sorted.size() - 2] : sorted.back();
        if (1000 * x < low || 1000 * x > high) continue;
        PlanErrorInfo e;
        e.kind = PlanErrorKind::mixed_units;
        e.file = file;
        e.row = lengths[i].row;
        e.column = lengths[i].column;
        e.field = printable_field(lengths[i].text);
        // Narrowing is lossless here, because 1000 * x was just found to be no greater than high,
        // which is itself one of the lengths.
        e.suggestion = plain_decimal(static_cast<Units>(1000 * x), decimals);
        e.median = plain_decimal(static_cast<Units>(median), decimals);
        throw PlanError(e);
    }
}

// A cell's text as a note lists it: on one line, and not without end (cut at a character).
std::string one_line(std::string_view text) {
    constexpr std::size_t most = 120;
    std::string out;
    for (char c : trimmed(text)) {
        const unsigned char u = static_cast<unsigned char>(c);
        // Tabs, line breaks and other control characters become spaces, so a cell with a line
        // break in it cannot split a note.
        out += u < 0x20 || u == 0x7f ? ' ' : c;
    }
    if (out.size() > most) {
        // The limit counts bytes, so the cut may fall inside a character. It moves back to that
        // character's first byte: one ASCII letter followed by three-byte characters has a start
        // at 118, and a cut at 120 moves to 118.
        std::size_t cut = most;
        while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
        out = out.substr(0, cut) + "...";
    }
    return out;
}

std::vector<std::string> one_line_each(const std::vector<std::string>& texts) {
    std::vector<std::string> out;
    for (const std::string& t : texts) out.push_back(one_line(t));
    return out;
}

// A total row as read, checked once the lengths are whole: its quantity and length cells
// against what the rows above add up to, since the start, the last total or the last heading.
struct TotalRow {
    int row = 0;
    // Left empty when the total row's cell does not read as a number; such a cell is not compared.
    std::optional<NumberCell> quantity, length;
    std::size_t since_total = 0, since_heading = 0;  // the first order row each span sums
};

// A total may be a subtotal, a section's total or a grand total, and the table does not say which.
// The cell is therefore compared with all three spans and accepted if one agrees. A mismatch gives
// only a note and never refuses the order. The rows must be scaled first.
void check_totals(const std::vector<TotalRow>& totals, const std::vector<OrderRow>& rows,
                  int decimals, const std::string& file, std::vector<ReadNote>& notes) {
    for (const TotalRow& t : totals) {
        // The rows a total may sum: all above it, those since the last total, since the heading.
        std::size_t end = 0;
        while (end < rows.size() && rows[end].row < t.row) ++end;
        // These are indexes into rows and not line numbers of the file, so refused rows are not
        // counted in them.
        const std::size_t starts[] = {0, t.since_total, t.since_heading};
        const auto check = [&](const std::optional<NumberCell>& cell, TableColumn role) {
            if (!cell) return;
            // No value means the written number does not fit the scale. It can then match no sum,
            // but the loop still runs to find the sum to show.
            const std::optional<Units> written =
                role == TableColumn::quantity ? scaled_units(cell->value, 0)
                                              : scaled_units(cell->value, decimals);
            Wide shown = 0;
            for (const std::size_t from : starts) {
                Wide pieces = 0, lengths = 0, total_length = 0;
                for (std::size_t i = std::min(from, end); i < end; ++i) {
                    pieces += rows[i].quantity;
                    lengths += rows[i].length;
                    total_length += static_cast<Wide>(rows[i].length) * rows[i].quantity;
                }
                // Said when none agrees: the rows since the last total, or all of them.
                if (from == (t.since_total < end ? t.since_total : 0))
                    shown = role == TableColumn::quantity ? pieces : total_length;
                if (!written) continue;
                // A length total is accepted in two forms, since tables use both. For 3450 with
                // quantity 4 and 6000 with quantity 2, these are 25800 for all pieces or 9450 for
                // the plain column sum. The quantity total would be 6.
                if (role == TableColumn::quantity ? *written == pieces
                                                  : *written == total_length || *written == lengths)
                    return;
            }
            ReadNote note;
            note.kind = ReadNoteKind::total_disagrees;
            note.file = file;
            note.row = t.row;
            note.column = cell->column;
            note.column_role = role;
            note.written = printable_field(cell->text);
            note.summed = plain_decimal(static_cast<Units>(shown),
                                        role == TableColumn::quantity ? 0 : decimals);
            notes.push_back(std::move(note));
        };
        check(t.quantity, TableColumn::quantity);
        check(t.length, TableColumn::length);
    }
}

// Works in stages that depend on each other: read every row, throw what was collected, choose the
// scales, convert, throw again, and only then compare lengths with each other and with the stock.
// The stock comes by value because its texts are moved into the result.
PlanInput make_input(const std::vector<CsvRow>& order, const std::string& order_name,
                     std::vector<StockCells> stock, const std::string& stock_name,
                     std::string_view kerf_text, ReadOptions options,
                     const PlanProblems& stock_problems, std::vector<ReadNote> notes) {
    PlanProblems problems;
    PlanInput input;
    input.order_file = order_name;
    input.stock_file = stock_name;

    TableLayout layout;
    try {
        layout = table_layout(order, TableKind::order, order_name);
    } catch (const PlanError& error) {
        // Without a layout no cell can be assigned to a column, so no order row is read. The
        // stock's problems are still added for the same report, and the throw always happens,
        // since one problem was just added.
        problems.add(error);
        problems.add(stock_problems);
        problems.throw_if_any();
    }
    const int length_at = layout.index_of(TableColumn::length);
    const int quantity_at = layout.index_of(TableColumn::quantity);
    const int mark_at = layout.index_of(TableColumn::mark);
    const int size_at = layout.index_of(TableColumn::size);
    const int group_at = layout.index_of(TableColumn::row_group);
    const int lap_at = layout.index_of(TableColumn::lap);
    const int length_shift = layout.heading_of(TableColumn::length).length_shift;
    // An absent column has index -1 and so becomes 0 here, which no 1-based column can be.
    input.order_length_column = length_at + 1;
    input.order_size_column = size_at + 1;
    input.title_lines = layout.title_lines;
    std::vector<std::size_t> extra_at;
    for (std::size_t c = 0; c < layout.columns.size(); ++c) {
        if (layout.columns[c] != TableColumn::none) continue;
        extra_at.push_back(c);
        input.extra_columns.push_back(order[layout.header_row].cells[c]);
    }
    // Inserted in front because notes already holds those of the stock, and the order's title
    // should be listed first.
    if (!layout.title_lines.empty())
        notes.insert(notes.begin(), ReadNote{ReadNoteKind::title_lines, order_name, 0, 0, 0,
                                             one_line_each(layout.title_lines)});

    // lengths and rows run in parallel: element i of both comes from the same table row. The later
    // steps use lengths[i] for the exact value and the place of rows[i], so the two must always
    // grow together.
    std::vector<NumberCell> lengths;
    std::vector<OrderRow> rows;
    std::vector<TotalRow> totals;
    std::vector<std::string> headings;
    std::string section;  // the row group a heading names
    std::size_t since_total = 0, since_heading = 0;
    for (std::size_t r = layout.first_data(); r < order.size(); ++r) {
        // Polled once in 4096 rows to keep the cost low. The throw is outside the try block below,
        // so a stop ends the reading and is not collected as a row's problem.
        if (options.stop && r % 4096 == 0 && options.stop->load()) throw stopped_error();
        const CsvRow& row = order[r];
        // Totals are recognized before anything else is read, or their numbers would enter the
        // order as pieces.
        if (is_total_row(row)) {
            TotalRow t{row.line, {}, {}, since_total, since_heading};
            // A total's own cells that are not numbers (a weight's unit, a word) are not checked.
            for (const auto& [at, cell] : {std::pair{quantity_at, &t.quantity}, {length_at, &t.length}})
                if (reads_as_number(cell_at(row, at), row.separator))
                    *cell = number_cell(row, at, order_name, TableColumn::none);
            totals.push_back(std::move(t));
            // Set after the total was stored, so that total keeps the span before it and the next
            // one starts behind it.
            since_total = rows.size();
            continue;
        }
        // Only a lone text in the first column or in the row group column is a heading. Elsewhere
        // the row goes on to be read as a piece and is reported if it lacks its cells.
        if (const int lone = lone_text_cell(row);
            lone >= 0 && (lone == 0 || lone == group_at)) {
            section = std::string(cell_at(row, lone));
            headings.push_back(one_line(section));
            // The heading stays in force until the next one; a total row in between does not end
            // it.
            since_heading = rows.size();
            continue;
        }
        try {
            // Tested before the cells are read, so that a row with moved cells is reported for its
            // width and not for some number that landed in the wrong column.
            check_width(row, layout, order_name);
            NumberCell length = length_cell(row, length_at, order_name, length_shift);
            const NumberCell quantity =
                number_cell(row, quantity_at, order_name, TableColumn::quantity);
            OrderRow o;
            o.quantity = count_cell(quantity, 1, PlanErrorKind::not_whole_quantity,
                                    PlanErrorKind::quantity_out_of_range);
            o.mark = std::string(cell_at(row, mark_at));
            // A mark is shown in every drawing, cut list row and check of the report: one of
            // megabytes is a paste gone wrong, which would make a report of a hundred megabytes.
            if (characters_in(o.mark) > max_mark_characters)
                fail(PlanErrorKind::mark_too_long, order_name, row.line, mark_at + 1, o.mark);
            o.size = shown_size(cell_at(row, size_at));
            o.row_group = std::string(cell_at(row, group_at));
            // The row's own cell wins; the heading only fills a gap.
            if (o.row_group.empty()) o.row_group = section;
            o.lap = std::string(trimmed(cell_at(row, lap_at)));
            if (!is_lap_setting(o.lap)) {
                PlanErrorInfo e;
                e.kind = PlanErrorKind::bad_lap;
                e.file = order_name;
                e.row = row.line;
                e.column = lap_at + 1;
                e.field = printable_field(o.lap);
                e.column_role = TableColumn::lap;
                throw PlanError(e);
            }
            // A short row is filled with empty texts, so that extra has one entry for each of
            // extra_columns and the two can be matched by index.
            for (std::size_t c : extra_at)
                o.extra.push_back(c < row.cells.size() ? row.cells[c] : "");
            o.row = row.line;
            // Both lists are extended only here, after every check has passed. A throw earlier in
            // the row leaves neither of them changed.
            rows.push_back(std::move(o));
            lengths.push_back(std::move(length));
        } catch (const PlanError& error) {
            // The bad row is left out and reading goes on with the next, so later rows are
            // reported in the same run.
            problems.add(error);
        }
    }
    if (!headings.empty())
        notes.push_back(ReadNote{ReadNoteKind::section_headings, order_name, 0, 0, 0, headings});
    if (!totals.empty())
        notes.push_back(ReadNote{ReadNoteKind::total_rows, order_name, totals.front().row, 0,
                                 static_cast<int>(totals.size()), {}});
    if (!input.extra_columns.empty())
        notes.push_back(ReadNote{ReadNoteKind::columns_not_read, order_name, 0, 0, 0,
                                 one_line_each(input.extra_columns)});
    // Reported only when nothing else is wrong. If every row was refused, saying that the order is
    // empty would be false and would hide the real cause.
    if (rows.empty() && problems.empty()) {
        PlanErrorInfo e;
        e.kind = PlanErrorKind::empty_order;
        e.file = order_name;
        problems.add(e);
    }
    // The same rule for the stock, including the problems found while it was read. An empty order
    // was added just above, so it also keeps this one from being reported.
    if (stock.empty() && problems.empty() && stock_problems.empty()) {
        PlanErrorInfo e;
        e.kind = PlanErrorKind::no_stock;
        e.file = stock_name;
        problems.add(e);
    }

    const std::optional<ExactDecimal> kerf = parse_exact_decimal(kerf_text);
    if (!kerf || kerf->negative || decimals_needed(*kerf) > max_decimals) {
        try {
            // The throw is caught at once. It serves to build the error in the usual form and add
            // it to the list beside the table problems.
            fail(PlanErrorKind::bad_kerf, "--kerf", 0, 0, kerf_text);
        } catch (const PlanError& error) {
            problems.add(error);
        }
    }
    // Added last, which gives the order of the report: order rows, kerf, stock. Past the throw
    // below, the kerf is known to hold a value and the rows and stock are complete.
    problems.add(stock_problems);
    problems.throw_if_any();

    // One power of ten for every length; another for the costs.
    long long decimals = decimals_needed(*kerf);
    // The cell with the most decimals sets the scale for all. With lengths 3450 and 3450.5 and a
    // kerf of 3.25 it is 2, and they become 345000, 345050 and 325.
    for (const NumberCell& c : lengths) decimals = std::max(decimals, decimals_needed(c.value));
    bool default_cost = false;
    for (const StockCells& s : stock) {
        decimals = std::max(decimals, decimals_needed(s.length.value));
        // A bar without a price costs its length, so the cost scale must then also hold the
        // decimals of the lengths. Unless such a bar exists, the prices alone decide it.
        if (!s.cost) default_cost = true;
        input.priced = input.priced || s.cost.has_value();
    }
    long long cost_decimals = default_cost ? decimals : 0;
    for (const StockCells& s : stock)
        if (s.cost) cost_decimals = std::max(cost_decimals, decimals_needed(s.cost->value));
    input.decimals = static_cast<int>(decimals);
    input.cost_decimals = static_cast<int>(cost_decimals);
    {
        const std::optional<Units> k = scaled_units(*kerf, input.decimals);
        // Thrown directly and not collected, because the steps below all build on the scaled kerf.
        if (!k) fail(PlanErrorKind::bad_kerf, "--kerf", 0, 0, kerf_text);
        input.kerf = *k;
    }

    // Runs one conversion and collects its error, so that each length or cost that is too large is
    // listed. A failed row keeps an unset length, which is why the collected errors must be thrown
    // before the lengths are compared.
    const auto each = [&](auto&& step) {
        try {
            step();
        } catch (const PlanError& error) {
            problems.add(error);
        }
    };
    for (std::size_t i = 0; i < rows.size(); ++i)
        each([&] { rows[i].length = scale(lengths[i], input.decimals); });
    Units longest = 0;
    for (StockCells& s : stock) {
        each([&] {
            StockRow row;
            row.length = scale(s.length, input.decimals);
            row.available = s.available;
            // The default cost is the length at the cost scale. Both kinds of cost must share one
            // power of ten, or priced and unpriced bars could not be compared.
            row.cost = scale(s.cost ? *s.cost : s.length, input.cost_decimals);
            row.row = s.length.row;
            row.size = std::move(s.size);
            row.unit_mass = std::move(s.unit_mass);
            // The maximum runs over the stock of all sizes, so the test further down refuses only
            // pieces that no bar at all could hold.
            longest = std::max(longest, row.length);
            input.stock.push_back(row);
        });
    }
    problems.throw_if_any();
    // Comes after the conversion, because it compares whole lengths, and before the test for long
    // pieces, so that doubtful units are reported first.
    if (!options.mixed_units) check_one_unit(rows, lengths, input.decimals, order_name);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // A piece with a lap is spliced by the job, which knows the stock of its size.
        const bool lapped =
            options.laps ? !is_no_lap(rows[i].lap) : parse_lap_rule(rows[i].lap).has_value();
        // With a lap set for the whole plan, a piece counts as lapped unless its own cell says no
        // lap. Without one, only a piece whose own cell gives a lap rule does.
        if (rows[i].length > longest && !lapped) {
            PlanErrorInfo e;
            e.kind = PlanErrorKind::piece_too_long;
            e.file = order_name;
            e.row = lengths[i].row;
            e.column = lengths[i].column;
            e.field = printable_field(lengths[i].text);
            e.mark = printable_field(rows[i].mark);
            e.longest = plain_decimal(longest, input.decimals);
            e.spliceable = true;
            problems.add(e);
        }
    }
    problems.throw_if_any();
    // Every bar of a plan holds a piece, so the pieces bound the bars: with these totals below
    // 2^62 no sum a plan forms can overflow.
    Wide pieces = 0;
    for (const OrderRow& o : rows) pieces += o.quantity;
    Units widest = 0, dearest = 0;
    for (const StockRow& s : input.stock) {
        // Each cut may use up the kerf as well, so it is counted in the width of a bar.
        widest = std::max(widest, s.length + input.kerf);
        dearest = std::max(dearest, s.cost);
    }
    // 2^62 is about 4.6 x 10^18. A quantity of 10^9 with a 12000 mm bar and a kerf of 3 gives 1.2
    // x 10^13 at 0 decimals and passes, but 1.2 x 10^19 at 6 decimals and is refused.
    constexpr Wide limit = Wide{1} << 62;
    if (pieces * widest >= limit || pieces * dearest >= limit) {
        PlanErrorInfo e;
        e.kind = PlanErrorKind::order_too_large;
        e.file = order_name;
        throw PlanError(e);
    }
    // Must run before the next line moves the rows away, and after they were scaled.
    check_totals(totals, rows, input.decimals, order_name, notes);
    input.order = std::move(rows);
    input.notes = std::move(notes);
    return input;
}

// The stock rows of a table, each problem added to problems and its row left out.
std::vector<StockCells> stock_cells(const std::vector<CsvRow>& stock, const std::string& stock_name,
                                    PlanProblems& problems, std::vector<ReadNote>& notes) {
    TableLayout layout;
    try {
        layout = table_layout(stock, TableKind::stock, stock_name);
    } catch (const PlanError& error) {
        // An unreadable header leaves no stock rows. The problem recorded here keeps make_input
        // from also reporting that there is no stock.
        problems.add(error);
        return {};
    }
    const int length_at = layout.index_of(TableColumn::length);
    const int available_at = layout.index_of(TableColumn::available);
    const int cost_at = layout.index_of(TableColumn::cost);
    const int size_at = layout.index_of(TableColumn::size);
    const int mass_at = layout.index_of(TableColumn::unit_mass);
    const CostBasis basis = layout.heading_of(TableColumn::cost).basis;
    const int length_shift = layout.heading_of(TableColumn::length).length_shift;
    if (!layout.title_lines.empty())
        notes.push_back(ReadNote{ReadNoteKind::title_lines, stock_name, 0, 0, 0,
                                 one_line_each(layout.title_lines)});
    std::vector<std::string> not_read;
    for (std::size_t c = 0; c < layout.columns.size(); ++c)
        if (layout.columns[c] == TableColumn::none)
            not_read.push_back(one_line(stock[layout.header_row].cells[c]));
    if (!not_read.empty())
        notes.push_back(ReadNote{ReadNoteKind::columns_not_read, stock_name, 0, 0, 0, not_read});
    std::vector<StockCells> cells;
    for (std::size_t r = layout.first_data(); r < stock.size(); ++r) {
        const CsvRow& row = stock[r];
        // A total of the stock adds nothing to it.
        if (is_total_row(row)) continue;
        try {
            check_width(row, layout, stock_name);
            // Starts as an unlimited bar without a price, size or mass. The cells below are
            // optional, and an empty one leaves its default in place.
            StockCells s{length_cell(row, length_at, stock_name, length_shift), -1, std::nullopt,
                         {}, {}};
            if (!cell_at(row, available_at).empty()) {
                // The lower bound is 0 here, where the order's quantity starts at 1: a length that
                // is out of stock may stay in the table.
                s.available = count_cell(
                    number_cell(row, available_at, stock_name, TableColumn::available), 0,
                    PlanErrorKind::not_whole_available, PlanErrorKind::available_out_of_range);
            }
            if (!cell_at(row, cost_at).empty()) {
                NumberCell cost = number_cell(row, cost_at, stock_name, TableColumn::cost);
                // A cost of 0 is an offcut already paid for, which the plan uses first.
                if (cost.value.negative)
                    fail(PlanErrorKind::not_positive_cost, stock_name, cost.row, cost.column,
                         cost.text);
                if (decimals_needed(cost.value) > max_decimals)
                    fail(PlanErrorKind::too_many_decimals, stock_name, cost.row, cost.column,
                         cost.text);
                s.cost = std::move(cost);
            }
            s.size = shown_size(cell_at(row, size_at));
            if (!cell_at(row, mass_at).empty()) {
                const NumberCell mass =
                    number_cell(row, mass_at, stock_name, TableColumn::unit_mass);
                // Zero is refused too, as it has no digits. A mass with too many decimals passes
                // below_a_million on purpose, so that the next test can report the decimals.
                if (mass.value.negative || mass.value.digits.empty() ||
                    !below_a_million(mass.value))
                    fail(PlanErrorKind::not_positive_unit_mass, stock_name, mass.row,
                         mass.column, mass.text);
                // A mass the plan could not weigh with is refused, never passed over for the
                // nominal one.
                if (decimals_needed(mass.value) > max_decimals)
                    fail(PlanErrorKind::too_many_decimals, stock_name, mass.row, mass.column,
                         mass.text);
                // Kept as the ASCII spelling, so that price_of_bar can parse it again whatever
                // digits or decimal mark were typed.
                s.unit_mass = mass.ascii;
            }
            // Has to follow the size and the mass, since both may be needed for the bar's weight.
            if (s.cost && basis != CostBasis::bar) price_of_bar(s, basis, stock_name);
            cells.push_back(std::move(s));
        } catch (const PlanError& error) {
            problems.add(error);
        }
    }
    return cells;
}

}  // namespace

PlanInput make_plan_input(const std::vector<CsvRow>& order, const std::string& order_name,
                          const std::vector<CsvRow>& stock, const std::string& stock_name,
                          std::string_view kerf, ReadOptions options) {
    // The stock's problems are listed after the order's.
    PlanProblems stock_problems;
    // Filled by the stock first and then handed to make_input, which adds the notes of the order.
    std::vector<ReadNote> notes;
    std::vector<StockCells> cells = stock_cells(stock, stock_name, stock_problems, notes);
    return make_input(order, order_name, std::move(cells), stock_name, kerf, options,
                      stock_problems, std::move(notes));
}

// The bar list gives lengths only, so each stock is unlimited and unpriced and has no size. A bad
// length is thrown at once, without waiting for the order to be read.
PlanInput make_plan_input(const std::vector<CsvRow>& order, const std::string& order_name,
                          const std::vector<BarListStock>& stock, const std::string& bars_name,
                          std::string_view kerf, ReadOptions options) {
    std::vector<StockCells> cells;
    for (const BarListStock& b : stock) {
        CsvRow row;
        // A row of one cell is made up so that length_cell can apply the same checks as for a
        // table.
        row.line = b.line;
        row.cells = {b.text};
        StockCells s{length_cell(row, 0, bars_name), -1, std::nullopt, {}, {}};
        // The made-up row would place every length in column 1; the real place in the bar list
        // replaces it for later messages.
        s.length.column = b.column;
        // The same length twice in the bar list is one unlimited stock.
        bool seen = false;
        // Equality is by text, not by value. read_bar_list_stock writes all lengths with the same
        // function, so equal numbers have equal texts there.
        for (const StockCells& other : cells) seen = seen || other.length.text == s.length.text;
        if (!seen) cells.push_back(std::move(s));
    }
    return make_input(order, order_name, std::move(cells), bars_name, kerf, options, {}, {});
}

std::vector<BarListStock> read_bar_list_stock(const PlanSettings& settings,
                                              const std::atomic<bool>* stop) {
    BarList bars;
    try {
        bars = read_bar_list(settings.bars_path, settings.bars_name, stop);
    } catch (const RunError& error) {
        // A stop is passed on as a stop. Other errors are wrapped whole, with the reader's own
        // details kept inside, so that its message can be shown unchanged.
        if (error.info().kind == ErrorKind::stopped) throw file_error(error, settings.bars_name);
        PlanErrorInfo e;
        e.kind = PlanErrorKind::bar_list;
        e.file = settings.bars_name;
        e.bar_list = error.info();
        throw PlanError(e);
    }
    std::vector<BarListStock> stock;
    for (std::size_t i = 0; i < bars.stocks.size(); ++i) {
        char buf[64];
        // std::to_chars ignores the locale, so the decimal mark is a point. It writes no
        // terminating zero, and the returned end pointer sets the length of the text.
        const auto end = std::to_chars(buf, buf + sizeof buf, bars.stocks[i]).ptr;
        stock.push_back(
            {std::string(buf, end), bars.stock_places[i].line, bars.stock_places[i].column});
    }
    return stock;
}

// A required stock file counts as used even when it is missing, so that reading it reports the
// failure and the plan does not silently turn to the bar list. An optional one is used only if it
// exists.
bool stock_file_used(const PlanSettings& settings) {
    return settings.stock_required || file_exists(settings.stock_path);
}

PlanInput read_plan_input(const PlanSettings& settings, const std::atomic<bool>* stop) {
    const TableFile order =
        read_table_file(settings.order_path, settings.order_name, settings.order_encoding, stop);
    // The lap setting is reduced to whether it gives a lap rule at all. make_input needs no more
    // than that to decide which long pieces to let through.
    const ReadOptions options{settings.mixed_units, parse_lap_rule(settings.lap).has_value(),
                              stop};
    PlanInput input;
    // The names are held aside here, because input is replaced as a whole by the result of
    // make_plan_input further down.
    std::vector<std::string> big5, either;
    if (order.detected) big5.push_back(settings.order_name);
    if (order.ambiguous) either.push_back(settings.order_name);
    if (stock_file_used(settings)) {
        const TableFile stock = read_table_file(settings.stock_path, settings.stock_name,
                                                settings.stock_encoding, stop);
        if (stock.detected) big5.push_back(settings.stock_name);
        if (stock.ambiguous) either.push_back(settings.stock_name);
        input = make_plan_input(order.rows, settings.order_name, stock.rows, settings.stock_name,
                                settings.kerf, options);
    } else {
        input =
            make_plan_input(order.rows, settings.order_name, read_bar_list_stock(settings, stop),
                            settings.bars_name, settings.kerf, options);
    }
    // Set only once the input is final. The notes on ambiguous encodings are appended after it and
    // so come last in the list.
    input.read_as_big5 = std::move(big5);
    for (const std::string& file : either) {
        ReadNote note;
        note.kind = ReadNoteKind::encoding_ambiguous;
        note.file = file;
        input.notes.push_back(std::move(note));
    }
    return input;
}

}  // namespace rebarcut

namespace rebarcut {

namespace {

// Names in a list, the first few: a schedule may have hundreds of headings.
std::string listed(const std::vector<std::string>& texts, const char* separator) {
    // Thirteen names give the first twelve, then the separator and "..."; twelve or fewer are
    // listed in full.
    constexpr std::size_t shown = 12;
    std::string out;
    for (std::size_t i = 0; i < texts.size() && i < shown; ++i) {
        if (i > 0) out += separator;
        out += texts[i];
    }
    if (texts.size() > shown) out += std::string(separator) + "...";
    return out;
}

}  // namespace

std::string english_note(const ReadNote& note) {
    switch (note.kind) {
        case ReadNoteKind::title_lines:
            return note.file + ": the lines above the header are the job's title and notes: " +
                   listed(note.texts, "; ");
        case ReadNoteKind::section_headings:
            // The count comes from all the texts, while the list after it may be shortened, so the
            // two can differ.
            return note.file + ": " + std::to_string(note.texts.size()) +
                   " rows of one text cell read as section headings, each the row group of the "
                   "rows below it: " +
                   listed(note.texts, ", ");
        case ReadNoteKind::total_rows:
            // Total rows carry no texts, so their number comes from count, and row is that of the
            // first one.
            return note.file + ": " + std::to_string(note.count) +
                   " total rows (合計, 小計, 總計, total) skipped, the first at row " +
                   std::to_string(note.row);
        case ReadNoteKind::total_disagrees:
            return note.file + ":" + std::to_string(note.row) + ":" + std::to_string(note.column) +
                   ": the total " + std::string(english_column_name(note.column_role)) + " \"" +
                   note.written + "\" is not what the rows above it add up to (" + note.summed +
                   "); check those rows";
        case ReadNoteKind::columns_not_read:
            return note.file + ": columns kept but not read: " + listed(note.texts, ", ");
        case ReadNoteKind::encoding_ambiguous:
            return note.file +
                   ": reads as UTF-8 and as Big5; read as UTF-8 (--encoding big5 reads it as Big5)";
    }
    return {};
}

}  // namespace rebarcut
