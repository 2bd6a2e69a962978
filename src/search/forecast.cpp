#include "search/forecast.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "runtime/print_form.h"
#include "runtime/run_error.h"
#include "search/stock_levels.h"

namespace rebarcut {

namespace {

// Serial numbers below this print as plain digits; serial_cell_bytes is exact below it.
constexpr double plain_serials = 1e15;

}  // namespace

std::uint64_t header_bytes(const std::vector<double>& pieces, Encoding encoding) {
    // 組合編號, 殘料長度 and 供給尺寸: four characters each, three bytes in UTF-8, two in Big5.
    const std::uint64_t title = encoding == Encoding::big5 ? 8 : 12;
    std::uint64_t bytes = 3 * title + 2 + 2;  // the titles, their two ':' and CR LF
    for (double piece : pieces) bytes += print_form(piece).size() + 1;
    return bytes;
}

Forecast forecast_run(const std::vector<double>& stocks, const std::vector<double>& pieces,
                      double smallest, Encoding encoding) {
    Forecast f;
    f.known = true;
    f.exact = true;
    const std::uint64_t header = header_bytes(pieces, encoding);
    CensusCount valid, bytes = header;
    double valid_about = 0.0, bytes_about = static_cast<double>(header);
    double valid_low = 0.0, bytes_low = static_cast<double>(header);
    double work_left = census_work_budget;  // shared: fifty stock lengths take no longer than one
    for (std::size_t i = 0; i < stocks.size(); ++i) {
        StockLevels levels;
        try {
            levels = stock_levels(static_cast<int>(i + 1), stocks[i], pieces, smallest);
        } catch (const RunError&) {
            break;  // the run fails here, after the lines before
        }
        const StockCensus c = take_census(levels, pieces.size(), encoding, nullptr, &work_left);
        if (f.exact && c.exact) {
            valid += c.valid;
            bytes += c.bytes;
        }
        f.exact = f.exact && c.exact;
        valid_about += c.valid_about;
        bytes_about += c.bytes_about;
        valid_low += c.valid_at_least;
        bytes_low += c.bytes_at_least;
    }
    if (f.exact) {
        f.valid_exact = valid;
        f.valid = valid.to_double();
        if (f.valid < plain_serials) {
            bytes += serial_cell_bytes(0, static_cast<std::uint64_t>(f.valid));
            f.bytes_exact = bytes;
            f.bytes = bytes.to_double();
            f.valid_at_least = f.valid;
            f.bytes_at_least = f.bytes;
            return f;
        }
        // Serials of 10^15 and more print in the double's form, "1.00000000000001E+15": at
        // least 8 bytes a cell ("1E+15" and three more), mostly 23.
        f.bytes_exact_known = false;
        const double rest = f.valid - (plain_serials - 1);
        const double plain = static_cast<double>(
            serial_cell_bytes(0, static_cast<std::uint64_t>(plain_serials) - 1));
        f.bytes = bytes.to_double() + plain + 23 * rest;
        f.valid_at_least = f.valid;
        f.bytes_at_least = bytes.to_double() + plain + 8 * rest;
        return f;
    }
    // Serial cells of 10^15 and more: at most 23 bytes, at least 8.
    auto serial_bytes = [](double lines, double past_plain) {
        const double plain = std::floor(std::min(lines, plain_serials - 1));
        return static_cast<double>(serial_cell_bytes(0, static_cast<std::uint64_t>(plain))) +
               (lines - plain) * past_plain;
    };
    f.valid = valid_about;
    f.bytes = bytes_about + serial_bytes(valid_about, 23);
    f.valid_at_least = std::floor(valid_low);
    f.bytes_at_least = bytes_low + serial_bytes(f.valid_at_least, 8);
    // An estimate never below what is proven.
    f.valid = std::max(f.valid, f.valid_at_least);
    f.bytes = std::max(f.bytes, f.bytes_at_least);
    return f;
}

}  // namespace rebarcut
