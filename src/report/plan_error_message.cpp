/*
 * Turns the program's error and note records into Traditional Chinese sentences in UTF-8. For an
 * error, chinese_message puts the place (file, row, column) in front and leaves the rest to
 * chinese_problem, which picks a sentence by kind and takes file causes, advice and column titles
 * from the small helpers. Notes and the line about unlisted problems are worded separately.
 * Nothing is kept between calls, so a sentence is as complete as the record's fields: whoever
 * raises an error must fill the ones its kind reads here.
 */
#include "report/plan_error_message.h"

#include "order/csv_table.h"
#include "report/error_message.h"

namespace rebarcut {

namespace {

std::string num(long long n) { return std::to_string(n); }

// The text goes in unchanged, with no escaping, so an empty cell shows as an empty pair of
// brackets.
std::string quoted(const std::string& text) { return "「" + text + "」"; }

// The cause of a file failure, from its errno or our own problem.
std::string cause(const PlanErrorInfo& e) { return chinese_file_cause(e.error_number, e.problem); }

std::string hint(const PlanErrorInfo& e) {
    switch (e.hint) {
        case PlanHint::none:
            return {};
        case PlanHint::plain_decimal:
            return "；請寫成一般的十進位數字（數字，可帶小數點）";
        case PlanHint::drop_unit:
            return "；請只寫數字，不加單位（" + e.suggestion + "）";
        case PlanHint::drop_thousands_separator:
            return "；請不要加千位分隔符號（" + e.suggestion + "）";
        case PlanHint::decimal_point:
            return "；小數點請用句點（" + e.suggestion + "）";
        case PlanHint::zero_not_letter_o:
            return "；其中的「O」是英文字母，應該是數字 0（" + e.suggestion + "）";
        case PlanHint::save_as_utf8:
            return "；請將檔案另存為 UTF-8 編碼";
        // Gives no tail, because the not_text case of chinese_problem words the whole advice for
        // mixed encodings itself; it also has to name both encodings.
        case PlanHint::mixed_encodings:
            return {};
        case PlanHint::quote_the_mark:
            return "；含逗號的編號須加上引號：" + e.suggestion;
    }
    // Reached only by a value outside the listed hints. Without a default label, a compiler can
    // warn when a new hint has no case.
    return {};
}

}  // namespace

// Gives the bare title without 「欄」, which callers add where the sentence needs it. The generic
// 「欄位」 stands both for none and for a value outside the enum.
std::string chinese_column_name(TableColumn column) {
    switch (column) {
        case TableColumn::none:
            return "欄位";
        case TableColumn::length:
            return "長度";
        case TableColumn::quantity:
            return "數量";
        case TableColumn::mark:
            return "編號";
        case TableColumn::size:
            return "號數";
        case TableColumn::available:
            return "可用支數";
        case TableColumn::cost:
            return "單價";
        case TableColumn::unit_mass:
            return "單位重";
        case TableColumn::row_group:
            return "樓層";
        case TableColumn::lap:
            return "搭接長度";
    }
    return "欄位";
}

std::string chinese_problem(const PlanErrorInfo& e) {
    const std::string cell = quoted(e.field);
    switch (e.kind) {
        case PlanErrorKind::cannot_open:
            return "無法開啟：" + cause(e);
        case PlanErrorKind::cannot_read:
            return "無法讀取：" + cause(e);
        case PlanErrorKind::bar_list:
            // The nested record has its own chinese_message overload, whose text is passed on
            // whole.
            return chinese_message(e.bar_list);
        case PlanErrorKind::file_too_large:
            // Shifting right by 20 turns bytes into units of 2^20 and drops any fraction: 8388608
            // bytes would print as 8.
            return "檔案太大，不可能是表格（超過 " + num(max_table_bytes >> 20) + " MB）";
        case PlanErrorKind::not_text:
            // The hint splits this kind in three: a row that is neither encoding, a file that
            // changes encoding at this row, and, with any other hint, a row that does not fit
            // e.encoding.
            if (e.hint == PlanHint::save_as_utf8)
                return "這一列既不是 UTF-8 也不是 Big5 編碼的文字" + hint(e);
            // e.encoding is the encoding from this row on. The one before it is taken to be the
            // other of the two, so utf8 here prints Big5 for the earlier rows; a third encoding
            // would break this.
            if (e.hint == PlanHint::mixed_encodings)
                return std::string("檔案混用兩種編碼：這一列之前是 ") +
                       (e.encoding == Encoding::utf8 ? "Big5" : "UTF-8") + "，自這一列起是 " +
                       encoding_name(e.encoding) +
                       "（像是把另一種編碼的表格接在後面）；請將整個檔案以同一種編碼重新儲存";
            return std::string("這一列不是 ") + encoding_name(e.encoding) + " 編碼的文字";
        case PlanErrorKind::doubled_byte_order_mark:
            return "檔案開頭有兩個位元組順序標記；請重新另存為 UTF-8（只留一個標記或不加）";
        case PlanErrorKind::unclosed_quote:
            // A positive quote_end_row is the row up to which the open quote ran; 0 means there is
            // no such row to name, and the shorter sentence below is used.
            if (e.quote_end_row > 0) {
                return cell + "開頭的引號一直延續到第 " + num(e.quote_end_row) +
                       " 列，而那一列看來是另一列資料；請在同一列補上結尾的引號";
            }
            return cell + "開頭的引號沒有結束；請在同一列補上結尾的引號";
        case PlanErrorKind::too_many_cells:
            // Built from independent choices: by_header says where the column count comes from, a
            // quote_the_mark hint replaces the general advice on commas, and without a header the
            // reader is also told that naming the columns in the first row would help.
            return cell + "超出了" + (e.by_header ? "標題列所列的 " : "沒有標題列時的 ") +
                   num(e.named_columns) + " 欄" +
                   (e.hint == PlanHint::quote_the_mark ? hint(e) : "；含逗號的儲存格須加上引號") +
                   (e.by_header ? "" : "（或在第一列寫出各欄的名稱）");
        case PlanErrorKind::missing_column:
            return "標題列沒有" + chinese_column_name(e.column_role) + "欄；請將其中一欄命名為" +
                   quoted(e.suggestion);
        case PlanErrorKind::repeated_column:
            return cell + "再次指定了" + chinese_column_name(e.column_role) + "欄（第 " +
                   num(e.other_column) + " 欄已是" + chinese_column_name(e.column_role) + "）";
        case PlanErrorKind::empty_order:
            return "訂單沒有任何裁切長度";
        case PlanErrorKind::no_stock:
            return "沒有可供裁切的供給長度";
        case PlanErrorKind::missing_cell:
            return "缺少" + chinese_column_name(e.column_role);
        case PlanErrorKind::not_a_number:
            return cell + "不是數字" + hint(e);
        case PlanErrorKind::too_many_decimals:
            return cell + "的小數超過 6 位";
        case PlanErrorKind::too_large:
            // The limit is on the number counted in its last decimal place, so decimals use up
            // room: 1.234 counts as 1234. Doubles hold every whole number up to 2^53 exactly.
            return cell + "太大（以最後一位小數為單位須小於 2^53）";
        case PlanErrorKind::not_positive_length:
            return cell + "不是長度（須大於 0）";
        case PlanErrorKind::not_whole_quantity:
            return cell + "不是整數的數量";
        case PlanErrorKind::quantity_out_of_range:
            return cell + "不是 1 到 1000000000 之間的數量";
        case PlanErrorKind::not_whole_available:
            return cell + "不是整數的支數";
        case PlanErrorKind::available_out_of_range:
            return cell + "不是 0 到 1000000000 之間的支數";
        case PlanErrorKind::not_positive_cost:
            // The wording accepts a cost of 0, whatever the kind's name suggests.
            return cell + "不是單價（須為 0 或更大）";
        case PlanErrorKind::not_positive_unit_mass:
            return cell + "不是單位重（每公尺公斤數，須大於 0 且小於 1000000）";
        case PlanErrorKind::unknown_unit:
            return cell + "的單位不是" + chinese_column_name(e.column_role) +
                   "欄可用的單位；請寫成其中之一：" + e.suggestion;
        case PlanErrorKind::cost_needs_mass:
            // Here suggestion carries the price's unit and not a text to copy: "t" means per
            // tonne, and anything else is worded as per kilogram.
            return cell + (e.suggestion == "t" ? "是每噸" : "是每公斤") +
                   "的價格，但這一列沒有單位重（每公尺公斤數），號數也不是標準號數；請填上這一列的"
                   "號數或單位重";
        case PlanErrorKind::unnamed_size_column:
            return cell +
                   "不是計畫讀取的欄名，但這一欄的內容都是鋼筋號數；請將這一欄命名為「號數」，"
                   "各號數才會以各自的供給裁切（若不是號數，請改用其他欄名）";
        case PlanErrorKind::bad_kerf:
            return cell + "不是鋸縫寬度（須為 0 或更大的數字，小數至多 6 位）";
        case PlanErrorKind::bad_offcut:
            return cell + "不是餘料下限（須為 0 或更大的長度，小數至多 6 位）";
        case PlanErrorKind::mixed_units:
            return cell + "看來是公尺，而訂單的其他長度是公釐（長度的中位數是 " + e.median +
                   "）；請寫成 " + e.suggestion;
        case PlanErrorKind::bad_lap:
            return cell + "不是搭接長度（須為鋼筋直徑的倍數，如「40d」，或長度）";
        case PlanErrorKind::cannot_splice: {
            const std::string piece =
                "裁切長度" + cell + (e.mark.empty() ? "" : "（" + e.mark + "）");
            // An empty longest marks the case where the lap could not become a length, since the
            // size has no nominal diameter. Otherwise longest is the limit that the segments could
            // not keep to.
            if (e.longest.empty())
                return piece + "無法以搭接長度「" + e.lap + "」續接：號數 " +
                       (e.size.empty() ? "（無）" : e.size) + " 沒有標稱直徑（請以長度寫搭接長度）";
            return piece + "無法以搭接長度「" + e.lap + "」續接：分段不能都在 " + e.longest +
                   " 以內又不短於最短分段（請用較短的搭接長度或「--min-segment」）";
        }
        // Which of size and longest are empty selects among four sentences, so the order of the
        // tests below matters: the case with both empty must go first, or the next one would print
        // a blank longest length.
        case PlanErrorKind::piece_too_long: {
            const std::string piece =
                "裁切長度" + cell + (e.mark.empty() ? "" : "（" + e.mark + "）");
            if (e.size.empty() && e.longest.empty())
                return piece + "沒有號數，而供給表中沒有不分號數的供給";
            // Added just to the two sentences about a piece longer than its stock; splicing would
            // not help a row whose size has no stock at all.
            const std::string splice =
                e.spliceable ? "；要續接，請給搭接長度：「--lap 40d」或訂單的「搭接」欄" : "";
            if (e.size.empty())
                return piece + "比每一種供給長度都長（最長的是 " + e.longest + "）" + splice;
            // A size is named but has no longest length, so the stock has none of that size. The
            // nearest sizes are offered when there are any.
            if (e.longest.empty()) {
                std::string nearest;
                for (const std::string& n : e.nearest_sizes)
                    nearest += (nearest.empty() ? "" : "、") + n;
                return piece + "是號數 " + e.size + "，供給表中沒有這個號數" +
                       (nearest.empty() ? "" : "（供給表中最接近的是 " + nearest + "）");
            }
            return piece + "比號數 " + e.size + " 的每一種供給長度都長（最長的是 " + e.longest +
                   "）" + splice;
        }
        case PlanErrorKind::order_too_large:
            return "訂單太大，總數無法精確計算";
        case PlanErrorKind::cannot_encode:
            return cell + "無法以 " + encoding_name(e.encoding) + " 編碼寫入";
        case PlanErrorKind::solver_failed:
            // The solver's own reason is its English; the window says what it means.
            return "求解器無法解出線性規劃";
        case PlanErrorKind::cannot_write:
            if (!e.folder.empty()) return "無法在資料夾 " + e.folder + " 中寫入：" + cause(e);
            return "無法寫入：" + cause(e);
        case PlanErrorKind::stopped:
            return "計算已停止，原有的計畫檔維持原狀";
        case PlanErrorKind::out_of_memory:
            return "記憶體不足，無法計算下料計畫；原有的計畫檔維持原狀";
        case PlanErrorKind::cannot_start:
            return "無法開始計算：" + cause(e);
        case PlanErrorKind::mark_too_long:
            return cell + "太長，不能當編號（至多 1000 個字）";
        case PlanErrorKind::disk_too_small:
            return "計畫檔在這個磁碟上需要 " + chinese_size_words(e.bytes) + "，磁碟只剩 " +
                   chinese_size_words(e.free_bytes) + " 可用（原有的計畫檔維持原狀）";
        case PlanErrorKind::old_copy_left:
            return "新的計畫檔已就位，但舊檔仍以「" + e.field + "」留在旁邊，無法刪除：" + cause(e);
    }
    return "不明的錯誤";
}

std::string chinese_message(const PlanErrorInfo& e) {
    // Returned before any place is built, so the nested message gets no file or row in front of
    // it.
    if (e.kind == PlanErrorKind::bar_list) return chinese_problem(e);
    // The two command options stand in the file field when their value is at fault, and are shown
    // by a Chinese name instead.
    std::string where = e.file == "--kerf" ? "鋸縫" : e.file == "--offcut" ? "餘料下限" : e.file;
    // Row and column count as unknown at 0. A column is told only together with a row, so row 0
    // with column 2 leaves just the file.
    if (e.row > 0) {
        where += "，第 " + num(e.row) + " 列";
        if (e.column > 0) where += "第 " + num(e.column) + " 欄";
    }
    // Without a place the colon is dropped too, so the message does not open with a stray mark.
    return (where.empty() ? where : where + "：") + chinese_problem(e);
}

}  // namespace rebarcut

namespace rebarcut {

namespace {

// Lists at most 12 texts so that a note stays readable, and ends with 「…」 when there are more: 13
// texts give 12 and the mark.
std::string listed(const std::vector<std::string>& texts) {
    constexpr std::size_t shown = 12;
    std::string out;
    for (std::size_t i = 0; i < texts.size() && i < shown; ++i) {
        if (i > 0) out += "、";
        out += texts[i];
    }
    if (texts.size() > shown) out += "…";
    return out;
}

}  // namespace

std::string chinese_note(const ReadNote& note) {
    switch (note.kind) {
        case ReadNoteKind::title_lines:
            return note.file + "：標題列上方的文字當作工程名稱與附註：" + listed(note.texts);
        case ReadNoteKind::section_headings:
            // The number is that of all headings, while listed stops at 12, so 15 headings are
            // counted as 15 with 12 shown.
            return note.file + "：" + num(static_cast<long long>(note.texts.size())) +
                   " 列只有一格文字，當作分段標題，即其下各列的樓層／分區：" + listed(note.texts);
        case ReadNoteKind::total_rows:
            return note.file + "：略過 " + num(note.count) + " 列合計（合計、小計、總計、total），第一列在第 " +
                   num(note.row) + " 列";
        case ReadNoteKind::total_disagrees:
            return note.file + "，第 " + num(note.row) + " 列第 " + num(note.column) + " 欄：合計的" +
                   chinese_column_name(note.column_role) + quoted(note.written) +
                   "與上方各列的總和（" + note.summed + "）不符；請檢查這些列";
        case ReadNoteKind::columns_not_read:
            return note.file + "：以下各欄保留但未讀取：" + listed(note.texts);
        case ReadNoteKind::encoding_ambiguous:
            return note.file + "：以 UTF-8 和 Big5 都讀得通，已以 UTF-8 讀取；若字不對，是 Big5 檔";
    }
    return {};
}

std::string chinese_more_problems(const PlanError& error) {
    // The subtraction is unsigned, so problems_found must not be less than the number listed. With
    // 25 found and 20 listed, the line speaks of 5 more.
    const std::size_t more = error.problems_found() - error.problems().size();
    if (more == 0) return {};
    return "……另有 " + num(static_cast<long long>(more)) + " 個問題（修正以上各項後再執行即可看到）";
}

}  // namespace rebarcut
