/*
 * Builds the Chinese text shown for a failed run from an ErrorInfo. The message is a place prefix,
 * made from the file name and position, followed by a sentence chosen by the error kind. Both
 * parts leave out what the error does not carry, so an unset name or a position of 0 gives no
 * empty label.
 */
#include "window/error_message.h"

#include <cstdio>

namespace rebarcut {

namespace {

std::string num(long long n) { return std::to_string(n); }

std::string where(const ErrorInfo& e) {
    std::string s = e.file;
    if (e.line > 0) {
        s += "，第 " + num(e.line) + " 行第 " + num(e.column) + " 字";
    }
    return s.empty() ? s : s + "：";
}

// Positions are 1-based and 0 means not set; the separator is added only when both are present.
std::string stock_and_piece(const ErrorInfo& e) {
    std::string s;
    if (e.stock_position > 0) s += "第 " + num(e.stock_position) + " 個供給尺寸";
    if (e.piece_position > 0) {
        if (!s.empty()) s += "、";
        s += "第 " + num(e.piece_position) + " 個裁切長度";
    }
    return s.empty() ? s : s + "：";
}

// Matches the exact English list names; another name passes through unchanged.
std::string list_name(const std::string& list) {
    if (list == "stock list") return "供給尺寸清單";
    if (list == "piece list") return "裁切長度清單";
    return list;
}

std::string what_went_wrong(const ErrorInfo& e) {
    const std::string quoted = "「" + e.field + "」";
    switch (e.kind) {
        case ErrorKind::cannot_open:
            return "無法開啟：" + e.detail;
        case ErrorKind::not_a_number:
            return quoted + "不是數字";
        case ErrorKind::number_out_of_range:
            return quoted + "超出數值範圍";
        case ErrorKind::field_too_long:
            return quoted + "太長，不可能是數字";
        case ErrorKind::ends_early: {
            const std::string ends = "鋼筋清單只有 " + num(e.fields_read) + " 個欄位；";
            // With no fields missing, the list's count itself is absent, not its entries.
            if (e.fields_missing == 0) {
                return ends + "缺少" + list_name(e.list) + "的個數";
            }
            return ends + list_name(e.list) + "還需要 " + num(e.fields_missing) + " 個欄位";
        }
        case ErrorKind::too_many_stocks:
            return "供給尺寸超過 50 個";
        case ErrorKind::too_many_pieces:
            return "裁切長度超過 100 個";
        case ErrorKind::zero_piece:
            return "第 " + num(e.piece_position) + " 個裁切長度為 0，供給尺寸無法除以它";
        case ErrorKind::quotient_not_finite:
            return stock_and_piece(e) + "供給尺寸除以裁切長度的商太大";
        case ErrorKind::limit_too_large:
            return stock_and_piece(e) + "供給尺寸可容納此長度的數量太多，無法逐一計數";
        case ErrorKind::total_not_finite:
            return "總體裁切組合數目太大（超出數值範圍）";
        case ErrorKind::used_not_finite:
            return stock_and_piece(e) + "某個組合的使用長度超出數值範圍";
        case ErrorKind::cannot_write:
            return "無法寫入：" + e.detail;
        case ErrorKind::stopped:
            return "計算已停止，解答檔維持原狀";
        case ErrorKind::disk_too_small: {
            char bytes[32];
            // Below a million the bytes print as a whole number; from there on with two
            // significant digits, so 1234567 becomes 1.2E+06.
            std::snprintf(bytes, sizeof bytes, e.bytes < 1e6 ? "%.0f" : "%.2G", e.bytes);
            return std::string("這次計算會寫入") + (e.estimated ? "約 " : " ") + bytes +
                   " 位元組（" + count_words(e.patterns) + " 個組合），磁碟只剩 " +
                   size_words(e.free_bytes) + " 可用";
        }
    }
    return "不明的錯誤";
}

}  // namespace

std::string chinese_message(const ErrorInfo& info) { return where(info) + what_went_wrong(info); }

}  // namespace rebarcut
