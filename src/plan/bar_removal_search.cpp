// A plan with one bar fewer, by local search over single pieces.
//
// From a plan of k bars: the pieces of the two emptiest bars are set aside and one empty bar
// put in their place, so k - 1 bars remain, and the search tries to leave nothing aside. Each
// step puts pieces aside into bars where they fit (the fullest such bar first), and otherwise
// makes the best swap of up to two pieces of a bar with up to two pieces aside: the most length
// into the bars, ties to more (so shorter) pieces aside. Pieces just swapped may not move again
// for a few steps (a tabu list), so that the search does not undo its last step. When the length
// aside has not fallen for a while, pieces move between bars towards the fuller one (raising the
// sum of the squared loads), which leaves room in the emptier bar for a piece aside. Every swap
// keeps each bar within its length, exactly, so the plan returned fits.
//
// This is the neighbourhood that finds the plans at the bound of orders whose relaxation bound is
// tight but whose patterns at the bound are few among very many (200 lengths of 20-35 % of the
// bar: the column generation's patterns hold no plan at the bound, CBC finds none among them).
#include "plan/bar_removal_search.h"

#include <algorithm>
#include <map>
#include <optional>
#include <random>
#include <vector>

namespace rebarcut {

namespace {

using Clock = std::chrono::steady_clock;

// A swap's pieces from the aside list: one or two, by their total width.
struct AsideChoice {
    Units width = 0;
    int first = -1;   // index into the aside list
    int second = -1;  // -1: one piece
    int count() const { return second < 0 ? 1 : 2; }
};

class BarRemoval {
public:
    BarRemoval(const CuttingModel& model, std::size_t stock, const BarRemovalLimits& limits)
        : model_(model),
          stock_(stock),
          capacity_(model.stocks[stock].capacity),
          limits_(limits),
          random_(limits.seed) {}

    // Fills bars_ from a solution; false when it is not one this search can work on.
    bool take(const Solution& s) {
        bars_.clear();
        load_.clear();
        width_.clear();
        demand_.clear();
        for (const CutPattern& cut : s.cuts) {
            if (cut.pattern.stock != stock_) return false;
            for (std::int64_t t = 0; t < cut.times; ++t) {
                std::vector<int> bar;
                Units load = 0;
                for (const PieceCount& c : cut.pattern.pieces)
                    for (std::int64_t n = 0; n < c.count; ++n) {
                        if (static_cast<std::int64_t>(width_.size()) >= limits_.most_pieces)
                            return false;
                        bar.push_back(static_cast<int>(width_.size()));
                        width_.push_back(model_.demands[c.demand].width);
                        demand_.push_back(c.demand);
                        load += width_.back();
                    }
                bars_.push_back(std::move(bar));
                load_.push_back(load);
            }
        }
        tabu_until_.assign(width_.size(), 0);
        return !bars_.empty();
    }

    // Searches for a plan of one bar fewer than the bars in hand; true when found (bars_ is it).
    bool remove_one_bar() {
        for (std::size_t b = bars_.size(); b-- > 0;)
            if (bars_[b].empty()) {
                bars_.erase(bars_.begin() + static_cast<std::ptrdiff_t>(b));
                load_.erase(load_.begin() + static_cast<std::ptrdiff_t>(b));
            }
        if (bars_.size() < 2) return false;
        const std::vector<std::vector<int>> kept = bars_;
        const std::vector<Units> kept_load = load_;
        set_aside_emptiest();
        Units least_aside = aside_width();
        std::int64_t since_better = 0;
        for (std::int64_t step = 1;; ++step) {
            step_ = step;
            put_aside_pieces_in();
            if (aside_.empty()) return true;
            if ((step & 15) == 0 && must_end()) break;
            // Where every swap is tabu (a small order may have no other), a random swap between
            // bars shakes the plan instead of undoing the last step.
            if (!swap_best() && !shake()) since_better = stall;
            const Units now = aside_width();
            if (now < least_aside) {
                least_aside = now;
                since_better = 0;
            } else if (++since_better >= stall) {
                towards_fuller_bars();
                since_better = 0;
            }
        }
        bars_ = kept;
        load_ = kept_load;
        aside_.clear();
        return false;
    }

    Solution solution() const {
        std::map<Pattern, std::int64_t> count;
        for (const std::vector<int>& bar : bars_) {
            if (bar.empty()) continue;
            std::map<std::size_t, std::int64_t> pieces;
            for (int item : bar) ++pieces[demand_[static_cast<std::size_t>(item)]];
            Pattern p{stock_, {}};
            for (const auto& [d, n] : pieces) p.pieces.push_back({d, n});
            ++count[p];
        }
        Solution s;
        for (const auto& [p, n] : count) s.cuts.push_back({p, n});
        return s;
    }

    std::size_t bars_used() const {
        std::size_t n = 0;
        for (const std::vector<int>& bar : bars_) n += bar.empty() ? 0 : 1;
        return n;
    }

private:
    static constexpr std::int64_t stall = 60;  // steps without less length aside

    bool must_end() const {
        limits_.check_stop();
        return limits_.over();
    }

    Units width_of(int item) const { return width_[static_cast<std::size_t>(item)]; }
    bool tabu(int item) const { return tabu_until_[static_cast<std::size_t>(item)] > step_; }

    Units aside_width() const {
        Units w = 0;
        for (int item : aside_) w += width_of(item);
        return w;
    }

    // The two emptiest bars' pieces aside, one empty bar in their place.
    void set_aside_emptiest() {
        std::vector<std::size_t> order(bars_.size());
        for (std::size_t b = 0; b < order.size(); ++b) order[b] = b;
        std::sort(order.begin(), order.end(),
                  [&](std::size_t a, std::size_t b) { return load_[a] < load_[b]; });
        const std::size_t first = order[0], second = order[1];
        aside_.clear();
        for (std::size_t b : {first, second}) {
            aside_.insert(aside_.end(), bars_[b].begin(), bars_[b].end());
            bars_[b].clear();
            load_[b] = 0;
        }
        bars_.erase(bars_.begin() + static_cast<std::ptrdiff_t>(std::max(first, second)));
        load_.erase(load_.begin() + static_cast<std::ptrdiff_t>(std::max(first, second)));
    }

    // Each piece aside, longest first, into the fullest bar that holds it.
    void put_aside_pieces_in() {
        std::sort(aside_.begin(), aside_.end(),
                  [&](int a, int b) { return width_of(a) > width_of(b); });
        std::vector<int> left;
        for (int item : aside_) {
            std::size_t best = bars_.size();
            for (std::size_t b = 0; b < bars_.size(); ++b)
                if (load_[b] + width_of(item) <= capacity_ &&
                    (best == bars_.size() || load_[b] > load_[best]))
                    best = b;
            if (best == bars_.size()) {
                left.push_back(item);
                continue;
            }
            bars_[best].push_back(item);
            load_[best] += width_of(item);
        }
        aside_ = std::move(left);
    }

    // Calls visit(x, y) once per width, and once per pair of widths, among the pieces of a list
    // that are not tabu: x and y > x their positions, y -1 for one piece.
    template <typename Visit>
    void for_each_one_or_two(const std::vector<int>& pieces, Visit visit) const {
        std::vector<std::pair<Units, Units>> seen;  // (width, 0) for one piece
        for (std::size_t x = 0; x < pieces.size(); ++x) {
            if (tabu(pieces[x])) continue;
            const Units wx = width_of(pieces[x]);
            if (std::find(seen.begin(), seen.end(), std::pair<Units, Units>{wx, 0}) == seen.end()) {
                seen.push_back({wx, 0});
                visit(static_cast<int>(x), -1);
            }
            for (std::size_t y = x + 1; y < pieces.size(); ++y) {
                if (tabu(pieces[y])) continue;
                const Units wy = width_of(pieces[y]);
                const std::pair<Units, Units> key{std::max(wx, wy), std::min(wx, wy)};
                if (std::find(seen.begin(), seen.end(), key) != seen.end()) continue;
                seen.push_back(key);
                visit(static_cast<int>(x), static_cast<int>(y));
            }
        }
    }

    // One or two pieces aside, none tabu, one choice per pair of widths, by total width.
    std::vector<AsideChoice> aside_choices() const {
        std::vector<AsideChoice> choices;
        for_each_one_or_two(aside_, [&](int a, int b) {
            const Units w = width_of(aside_[static_cast<std::size_t>(a)]) +
                            (b >= 0 ? width_of(aside_[static_cast<std::size_t>(b)]) : 0);
            choices.push_back({w, a, b});
        });
        std::sort(choices.begin(), choices.end(), [](const AsideChoice& x, const AsideChoice& y) {
            return x.width != y.width ? x.width < y.width : x.count() < y.count();
        });
        return choices;
    }

    // The best swap of one or two pieces of a bar with one or two aside, none tabu; false when
    // there is none.
    bool swap_best() {
        const std::vector<AsideChoice> choices = aside_choices();
        if (choices.empty()) return false;
        struct Move {
            std::size_t bar = 0;
            int out[2] = {-1, -1};  // positions in the bar
            AsideChoice in;
            Units gain = 0;
            int more_aside = 0;
        };
        std::optional<Move> best;
        int ties = 0;
        const auto consider = [&](std::size_t b, int x, int y) {
            const Units out = width_of(bars_[b][static_cast<std::size_t>(x)]) +
                              (y >= 0 ? width_of(bars_[b][static_cast<std::size_t>(y)]) : 0);
            const Units room = capacity_ - load_[b] + out;
            const int outs = y >= 0 ? 2 : 1;
            // The longest choice that fits, passing over swaps that change nothing.
            auto it = std::upper_bound(choices.begin(), choices.end(), room,
                                       [](Units r, const AsideChoice& c) { return r < c.width; });
            while (it != choices.begin()) {
                --it;
                if (it->width == out && it->count() == outs) continue;
                Move m{b, {x, y}, *it, it->width - out, outs - it->count()};
                if (!best || m.gain > best->gain ||
                    (m.gain == best->gain && m.more_aside > best->more_aside)) {
                    best = m;
                    ties = 1;
                } else if (m.gain == best->gain && m.more_aside == best->more_aside &&
                           random_() % static_cast<unsigned>(++ties) == 0) {
                    best = m;
                }
                break;
            }
        };
        for (std::size_t b = 0; b < bars_.size(); ++b)
            for_each_one_or_two(bars_[b], [&](int x, int y) { consider(b, x, y); });
        if (!best) return false;
        apply(*best);
        return true;
    }

    template <typename Move>
    void apply(const Move& m) {
        std::vector<int>& bar = bars_[m.bar];
        const std::int64_t until = step_ + 3 + static_cast<std::int64_t>(random_() % 8);
        std::vector<int> out;
        for (int position : m.out)
            if (position >= 0) out.push_back(bar[static_cast<std::size_t>(position)]);
        std::vector<int> in{aside_[static_cast<std::size_t>(m.in.first)]};
        if (m.in.second >= 0) in.push_back(aside_[static_cast<std::size_t>(m.in.second)]);
        for (int item : out) {
            bar.erase(std::find(bar.begin(), bar.end(), item));
            load_[m.bar] -= width_of(item);
        }
        for (int item : in) {
            aside_.erase(std::find(aside_.begin(), aside_.end(), item));
            bar.push_back(item);
            load_[m.bar] += width_of(item);
        }
        for (int item : out) aside_.push_back(item);
        for (int item : out) tabu_until_[static_cast<std::size_t>(item)] = until;
        for (int item : in) tabu_until_[static_cast<std::size_t>(item)] = until;
    }

    // A random swap of two pieces of different lengths between two bars, or a piece moved to
    // another bar, within their lengths; false when a few tries find none.
    bool shake() {
        if (bars_.size() < 2) return false;
        for (int attempt = 0; attempt < 64; ++attempt) {
            const std::size_t b1 = random_() % bars_.size(), b2 = random_() % bars_.size();
            if (b1 == b2 || bars_[b1].empty()) continue;
            std::vector<int>& a = bars_[b1];
            std::vector<int>& b = bars_[b2];
            const std::size_t x = random_() % a.size();
            const Units wx = width_of(a[x]);
            if (b.empty() || random_() % 4 == 0) {
                if (load_[b2] + wx > capacity_) continue;
                b.push_back(a[x]);
                a.erase(a.begin() + static_cast<std::ptrdiff_t>(x));
                load_[b1] -= wx;
                load_[b2] += wx;
                return true;
            }
            const std::size_t y = random_() % b.size();
            const Units d = wx - width_of(b[y]);
            if (d == 0 || load_[b2] + d > capacity_ || load_[b1] - d > capacity_) continue;
            std::swap(a[x], b[y]);
            load_[b1] -= d;
            load_[b2] += d;
            return true;
        }
        return false;
    }

    // Moves and swaps of single pieces between bars while they raise the sum of the squared
    // loads: length goes to the fuller bar, room to the emptier.
    void towards_fuller_bars() {
        for (int pass = 0; pass < 4; ++pass) {
            bool moved = false;
            for (std::size_t b1 = 0; b1 < bars_.size(); ++b1) {
                if (must_end()) return;
                for (std::size_t b2 = 0; b2 < bars_.size(); ++b2) {
                    if (b1 == b2 || load_[b2] < load_[b1]) continue;
                    moved = towards(b1, b2) || moved;
                }
            }
            if (!moved) return;
        }
    }

    // From bar `from` to the fuller bar `to`: one or two pieces moved, or swapped for shorter
    // ones (one or two), whatever moves length towards `to` and fits. With bars cut exactly, all
    // of the slack in one bar is what lets the last piece aside in, and that often takes a pair.
    bool towards(std::size_t from, std::size_t to) {
        std::vector<int>& a = bars_[from];
        std::vector<int>& b = bars_[to];
        const Units room = capacity_ - load_[to];
        // Groups of up to two pieces of a bar: their positions and width.
        const auto groups = [&](const std::vector<int>& bar, bool empty_too) {
            std::vector<std::pair<std::pair<int, int>, Units>> g;
            if (empty_too) g.push_back({{-1, -1}, 0});
            // Pairs only from bars of few pieces: a bar of many short ones has moves enough.
            const bool pairs = bar.size() <= 8;
            for (std::size_t x = 0; x < bar.size(); ++x) {
                g.push_back({{static_cast<int>(x), -1}, width_of(bar[x])});
                for (std::size_t y = x + 1; pairs && y < bar.size(); ++y)
                    g.push_back({{static_cast<int>(x), static_cast<int>(y)},
                                 width_of(bar[x]) + width_of(bar[y])});
            }
            return g;
        };
        const auto out_of_a = groups(a, false);
        const auto out_of_b = groups(b, true);
        for (const auto& [ga, wa] : out_of_a)
            for (const auto& [gb, wb] : out_of_b) {
                const Units d = wa - wb;
                if (d <= 0 || d > room) continue;
                exchange(from, ga, to, gb);
                load_[to] += d;
                load_[from] -= d;
                return true;
            }
        return false;
    }

    // Pieces at positions ga of bar `from` and gb of bar `to` change bars.
    void exchange(std::size_t from, std::pair<int, int> ga, std::size_t to,
                  std::pair<int, int> gb) {
        std::vector<int>& a = bars_[from];
        std::vector<int>& b = bars_[to];
        std::vector<int> moving_a, moving_b;
        for (int p : {ga.first, ga.second})
            if (p >= 0) moving_a.push_back(a[static_cast<std::size_t>(p)]);
        for (int p : {gb.first, gb.second})
            if (p >= 0) moving_b.push_back(b[static_cast<std::size_t>(p)]);
        for (int item : moving_a) a.erase(std::find(a.begin(), a.end(), item));
        for (int item : moving_b) b.erase(std::find(b.begin(), b.end(), item));
        a.insert(a.end(), moving_b.begin(), moving_b.end());
        b.insert(b.end(), moving_a.begin(), moving_a.end());
    }

    const CuttingModel& model_;
    std::size_t stock_;
    Units capacity_;
    const BarRemovalLimits& limits_;
    std::mt19937 random_;
    std::vector<std::vector<int>> bars_;
    std::vector<Units> load_;
    std::vector<Units> width_;
    std::vector<std::size_t> demand_;
    std::vector<int> aside_;
    std::vector<std::int64_t> tabu_until_;
    std::int64_t step_ = 0;
};

}  // namespace

std::optional<Solution> plan_with_fewer_bars(const CuttingModel& model, std::size_t stock,
                                             const Solution& start, std::int64_t target,
                                             const BarRemovalLimits& limits) {
    limits.check_stop();
    BarRemoval search(model, stock, limits);
    if (!search.take(start)) return std::nullopt;
    std::optional<Solution> found;
    while (static_cast<std::int64_t>(search.bars_used()) > target && search.remove_one_bar())
        found = search.solution();
    return found;
}

}  // namespace rebarcut
