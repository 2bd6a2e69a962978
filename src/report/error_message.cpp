/*
 * Builds the Traditional Chinese text of an error from the fields of its ErrorInfo. A message is a
 * place prefix followed by the sentence for the error's kind; the prefix brings its own colon, so
 * it can be empty. Sentences that need a reason get it through cause, which puts a system error
 * number before the program's own FileProblem. The functions here keep no state, so they can be
 * called in any order.
 */
#include "report/error_message.h"

#include <cerrno>
#include <cstdio>
#include <string_view>

#include "runtime/bar_list_limits.h"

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

// A position of 0 leaves its part out. Stock 2 and piece 5 give "第 2 個供給尺寸、第 5 個裁切長度："; the
// separator appears only when both are named, the colon only when at least one is.
std::string stock_and_piece(const ErrorInfo& e) {
    std::string s;
    if (e.stock_position > 0) s += "第 " + num(e.stock_position) + " 個供給尺寸";
    if (e.piece_position > 0) {
        if (!s.empty()) s += "、";
        s += "第 " + num(e.piece_position) + " 個裁切長度";
    }
    return s.empty() ? s : s + "：";
}

std::string list_name(BarListPart list) {
    return list == BarListPart::stock_list ? "供給尺寸清單" : "裁切長度清單";
}

}  // namespace

std::string chinese_size_words(double bytes) {
    std::string s = size_words(bytes);
    const std::string_view english = " bytes";
    // Only a trailing " bytes" is swapped, its leading blank included; text that ends in another
    // unit passes through unchanged.
    if (s.ends_with(english)) s.replace(s.size() - english.size(), english.size(), " 位元組");
    return s;
}

std::string chinese_file_cause(int error_number, FileProblem problem) {
    // The error number wins: problem is looked at only when the number is 0.
    if (error_number != 0) return chinese_system_reason(error_number);
    switch (problem) {
        case FileProblem::is_folder:
            return "這是資料夾，不是檔案";
        case FileProblem::held_open:
            return "另一個程式正開著這個檔案；請在那裡關閉後再試一次";
        // Listed instead of a default, so that compilers which check enum switches can point out a
        // FileProblem without a case. It shares the unknown reason below.
        case FileProblem::none:
            break;
    }
    return "原因不明";
}

std::string chinese_system_reason(int error_number) {
    switch (error_number) {
        case ENOENT:
            return "找不到這個檔案或資料夾";
        case EACCES:
            return "沒有權限";
        case EPERM:
            return "不允許這項操作";
        case ENOSPC:
            return "磁碟空間已滿";
#ifdef EDQUOT  // Windows has no disk quotas by errno
        // Has to stay inside the #ifdef, since the label does not compile where EDQUOT is
        // undefined.
        case EDQUOT:
            return "超過磁碟配額";
#endif
        case EFBIG:
            return "檔案超過大小上限";
        case EROFS:
            return "唯讀的檔案系統";
        case EISDIR:
            return "這是資料夾，不是檔案";
        case ENOTDIR:
            return "路徑中有一段不是資料夾";
        case ENAMETOOLONG:
            return "檔名太長";
        case ELOOP:
            return "符號連結的層數太多";
        case EIO:
            return "輸入輸出錯誤";
        case ENXIO:
            return "沒有這個裝置，或管線的另一端沒有程式";
        case ENODEV:
            return "沒有這個裝置";
        case EPIPE:
            return "管線的另一端已關閉";
        // The limit of the process and that of the whole system share one text.
        case EMFILE:
        case ENFILE:
            return "開啟的檔案太多";
        case ENOMEM:
            return "記憶體不足";
        case EAGAIN:
            return "系統資源暫時不足";
        case EBUSY:
            return "裝置忙碌中";
        case ETXTBSY:
            return "檔案正在使用中";
        case EEXIST:
            return "檔案已存在";
        case EXDEV:
            return "不在同一個檔案系統上";
        case EINVAL:
            return "無效的引數";
        case EINTR:
            return "被中斷";
        case EBADF:
            return "無效的檔案代碼";
        // Keeps the number in the text, so that an errno without a case can still be looked up.
        default:
            return "系統錯誤（錯誤碼 " + std::to_string(error_number) + "）";
    }
}

namespace {

std::string cause(const ErrorInfo& e) { return chinese_file_cause(e.error_number, e.problem); }

std::string what_went_wrong(const ErrorInfo& e) {
    const std::string quoted = "「" + e.field + "」";
    switch (e.kind) {
        case ErrorKind::cannot_open:
            return "無法開啟：" + cause(e);
        case ErrorKind::cannot_read:
            return "無法讀取：" + cause(e);
        case ErrorKind::not_a_number:
            return quoted + "不是數字";
        case ErrorKind::number_out_of_range:
            return quoted + "超出數值範圍";
        case ErrorKind::field_too_long:
            return quoted + "太長，不可能是數字";
        // With fields_missing 0 it is the list's count that is absent, so no number of missing
        // fields can be given. Otherwise the count was read and the text says how many fields the
        // list still needs.
        case ErrorKind::ends_early: {
            const std::string ends = "鋼筋清單只有 " + num(e.fields_read) + " 個欄位；";
            if (e.fields_missing == 0) {
                return ends + "缺少" + list_name(e.list) + "的個數";
            }
            return ends + list_name(e.list) + "還需要 " + num(e.fields_missing) + " 個欄位";
        }
        case ErrorKind::too_many_stocks:
            return "供給尺寸超過 " + num(max_stocks) + " 個";
        case ErrorKind::too_many_pieces:
            return "裁切長度超過 " + num(max_pieces) + " 個";
        case ErrorKind::zero_piece:
            return "第 " + num(e.piece_position) + " 個裁切長度為 0，供給尺寸無法除以它";
        case ErrorKind::quotient_not_finite:
            // The positions follow the file prefix that chinese_message adds, so both can appear
            // in one message.
            return stock_and_piece(e) + "供給尺寸除以裁切長度的商太大";
        case ErrorKind::limit_too_large:
            return stock_and_piece(e) + "供給尺寸可容納此長度的數量太多，無法逐一計數";
        case ErrorKind::total_not_finite:
            return "總體裁切組合數目太大（超出數值範圍）";
        case ErrorKind::used_not_finite:
            return stock_and_piece(e) + "某個組合的使用長度超出數值範圍";
        case ErrorKind::cannot_write:
            // The folder is named when it is set; otherwise the file prefix alone says where.
            if (!e.folder.empty()) return "無法在資料夾 " + e.folder + " 中寫入：" + cause(e);
            return "無法寫入：" + cause(e);
        case ErrorKind::stopped:
            return "計算已停止，解答檔維持原狀";
        case ErrorKind::disk_too_small:
            // An estimate is worded as "約" and adds the least number of bytes; an exact count
            // needs neither.
            if (e.estimated) {
                return "這次計算會寫入約 " + byte_digits(e.bytes) + " 位元組（約 " +
                       count_words(e.patterns) + " 個組合），至少 " +
                       byte_digits(e.bytes_at_least) + " 位元組，磁碟只剩 " +
                       chinese_size_words(e.free_bytes) + " 可用";
            }
            return "這次計算會寫入 " + byte_digits(e.bytes) + " 位元組（" +
                   count_words(e.patterns) + " 個組合），磁碟只剩 " +
                   chinese_size_words(e.free_bytes) + " 可用";
        case ErrorKind::old_copy_left:
            return "新檔已就位，但舊檔仍以「" + e.field + "」留在旁邊，無法刪除：" + cause(e);
        case ErrorKind::out_of_memory:
            return "記憶體不足，無法完成計算";
        case ErrorKind::cannot_start:
            return "無法開始計算：" + cause(e);
    }
    // Every case above returns, so only a kind without a case gets here.
    return "不明的錯誤";
}

}  // namespace

std::string chinese_message(const ErrorInfo& info) { return where(info) + what_went_wrong(info); }

}  // namespace rebarcut
