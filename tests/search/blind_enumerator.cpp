#include "search/blind_enumerator.h"

#include <cmath>
#include <cstdio>

namespace rebarcut::testing {

namespace {

constexpr int depth = 50;

std::string print_form(double x) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15G", std::fabs(x));
    return std::string(x < 0 ? "-" : " ") + buf + " ";
}

struct Blind {
    std::vector<double> stocks, pieces;
    double piece[depth + 1] = {};  // position 0 unused; empty positions hold 0
    double limit[depth + 1] = {};
    double count[depth + 1] = {};
    double product[depth + 1] = {};
    double stock = 0, smallest = 1e20;
    BlindResult result;

    void line(double remnant) {
        BlindPattern pattern;
        for (std::size_t p = 1; p <= pieces.size() && p <= depth; ++p)
            pattern.counts.push_back(count[p]);
        pattern.remnant = remnant;
        pattern.stock = stock;
        result.patterns.push_back(pattern);
        std::string s = "\u7D44\u5408" + print_form(result.valid) + ":";
        for (std::size_t p = 1; p <= pieces.size(); ++p) {
            if (p <= depth) s += print_form(count[p]);
            s += ":";
        }
        s += print_form(remnant) + ":" + print_form(stock) + "\r\n";
        result.solution_file += s;
    }

    void check_pattern() {
        double part[5];
        for (int g = 0; g < 5; ++g) {
            part[g] = product[g * 10 + 1];
            for (int k = g * 10 + 2; k <= g * 10 + 10; ++k) part[g] = part[g] + product[k];
        }
        const double used = (((part[0] + part[1]) + part[2]) + part[3]) + part[4];
        if (!std::isfinite(used)) throw 1;
        const double remnant = stock - used;
        result.examined = result.examined + 1.0;
        if (remnant < smallest && remnant >= 0) {
            result.valid = result.valid + 1;
            line(remnant);
        }
    }

    void level(int k) {
        const double bound = limit[k];
        for (double c = 0; c <= bound; c = c + 1) {
            product[k] = piece[k] * c;
            count[k] = c;
            if (k < depth) {
                level(k + 1);
            } else {
                check_pattern();
            }
        }
    }

    void run() {
        for (double p : pieces) {
            if (p < smallest) smallest = p;
        }
        result.solution_file = "\u7D44\u5408\u7DE8\u865F:";
        for (double p : pieces) result.solution_file += print_form(p) + ":";
        result.solution_file += "\u6B98\u6599\u9577\u5EA6:\u4F9B\u7D66\u5C3A\u5BF8\r\n";
        for (double s : stocks) {
            double running = 1;
            for (double p : pieces) {
                if (p == 0) throw 1;
                const double q = s / p;
                if (!std::isfinite(q)) throw 1;
                running = running * (std::floor(q) + 1);
            }
            result.total = result.total + running;
        }
        if (!std::isfinite(result.total)) throw 1;
        for (double s : stocks) {
            stock = s;
            for (int k = 1; k <= depth; ++k) {
                piece[k] = k <= static_cast<int>(pieces.size()) ? pieces[k - 1] : 0.0;
                limit[k] = k <= static_cast<int>(pieces.size()) ? std::floor(s / piece[k]) : 0.0;
                count[k] = 0;
            }
            level(1);
        }
    }
};

}  // namespace

BlindResult blind_search(const std::vector<double>& stocks, const std::vector<double>& pieces) {
    Blind blind;
    blind.stocks = stocks;
    blind.pieces = pieces;
    try {
        blind.run();
    } catch (int) {
        BlindResult failed;
        failed.failed = true;
        return failed;
    }
    return blind.result;
}

double blind_work(const std::vector<double>& stocks, const std::vector<double>& pieces) {
    double total = 0;
    for (double stock : stocks) {
        double product = 1;
        for (std::size_t k = 0; k < pieces.size() && k < depth; ++k) {
            if (pieces[k] == 0) return 0;  // fails before the enumeration
            const double limit = std::floor(stock / pieces[k]);
            if (limit < 0) break;
            product *= limit + 1;
        }
        total += product;
    }
    return std::isnan(total) ? INFINITY : total;
}

}  // namespace rebarcut::testing
