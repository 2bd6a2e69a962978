#include "cli/progress_line.h"

#include <algorithm>
#include <cmath>

namespace rebarcut {

namespace {

constexpr auto first_shown_after = std::chrono::milliseconds(500);

std::string short_number(double x) {
    char buf[32];
    if (std::fabs(x) < 1e6) {
        std::snprintf(buf, sizeof buf, "%.0f", x);
    } else {
        std::snprintf(buf, sizeof buf, "%.3g", x);
    }
    return buf;
}

std::string duration(double seconds) {
    char buf[32];
    if (!std::isfinite(seconds) || seconds > 99 * 3600.0) return "a long time";
    const long s = std::lround(seconds);
    std::snprintf(buf, sizeof buf, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    return buf;
}

}  // namespace

ProgressLine::ProgressLine(std::FILE* out) : out_(out), start_(std::chrono::steady_clock::now()) {}

void ProgressLine::update(const RunProgress& progress) {
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    if (elapsed < std::chrono::duration<double>(first_shown_after).count()) return;
    // Each flag before its value (acquire), so a value is never read before it was stored.
    const bool total_known = progress.total_known.load(std::memory_order_acquire);
    const double total = total_known ? progress.total.load(std::memory_order_relaxed) : 0.0;
    const double examined = progress.examined.load(std::memory_order_relaxed);
    const auto valid = progress.valid.load(std::memory_order_relaxed);
    const bool forecast_known = progress.forecast_known.load(std::memory_order_acquire);
    const double forecast =
        forecast_known ? progress.forecast_valid.load(std::memory_order_relaxed) : 0.0;
    std::string line;
    if (forecast > 0) {
        // Lines written against the forecast: the search's time goes with its lines, while the
        // examined count leaps by whole skipped blocks.
        const bool exact = progress.forecast_exact.load(std::memory_order_relaxed);
        const double lines = static_cast<double>(valid);
        line = "lines " + short_number(lines) + " of " + (exact ? "" : "about ") +
               short_number(forecast) + " (" +
               short_number(std::min(100.0, std::floor(100.0 * lines / forecast))) + "%)";
        const double rate = lines / elapsed;
        line += ", examined " + short_number(examined) + ", " + short_number(rate) + " lines/s";
        if (forecast > lines && rate > 0)
            line += ", " + duration((forecast - lines) / rate) + " left";
    } else {
        line = "examined " + short_number(examined);
        if (total_known && total > 0) {
            line += " of " + short_number(total) + " (" +
                    short_number(std::floor(100.0 * examined / total)) + "%)";
        }
        const double rate = examined / elapsed;
        line += ", valid " + std::to_string(valid) + ", " + short_number(rate) + "/s";
        if (total > examined && rate > 0)
            line += ", " + duration((total - examined) / rate) + " left";
    }
    const std::size_t width = line.size();
    if (width < shown_width_) line.append(shown_width_ - width, ' ');
    shown_width_ = width;
    std::fprintf(out_, "\r%s", line.c_str());
    std::fflush(out_);
}

void ProgressLine::clear() {
    if (shown_width_ == 0) return;
    std::fprintf(out_, "\r%s\r", std::string(shown_width_, ' ').c_str());
    std::fflush(out_);
    shown_width_ = 0;
}

}  // namespace rebarcut
