// Each lot is a job of its own, cut in turn. Between two lots the stock is what the first left:
// a limited row less the bars it took (a row of no size, which gives its count to every size,
// less what each size took: one row per size for the next lot), and the offcuts it kept as rows
// of cost 0, which the solver then cuts wherever that lowers the cost. The lots' plans are then
// one job again, a size's patterns lot by lot, so that every writer shows it as any other plan.
#include "plan/lot_job.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <set>
#include <thread>
#include <tuple>

#include "order/bar_size.h"
#include "order/lap_rule.h"
#include "order/plan_error.h"
#include "plan/offcut.h"

namespace rebarcut {

namespace {

using Clock = std::chrono::steady_clock;

// Offcuts a lot kept of one size and length: stock for the lots after it.
struct Carried {
    std::string size_key;
    std::string size;  ///< as the keeping lot's job names it
    Units length = 0;
    std::string lot;  ///< the lot that kept them
    std::int64_t kept = 0;
    std::int64_t left = 0;  ///< not yet cut by a later lot
};

// Where a lot's stock row comes from: a row of the job's stock, or an earlier lot's offcuts.
struct Origin {
    std::size_t index = 0;  ///< into input.stock, or into the carried offcuts
    bool carried = false;
};

struct LotRun {
    std::string lot;
    std::vector<std::size_t> rows;  ///< the lot's rows, indices into input.order
    std::vector<Origin> origins;    ///< of each stock row of the lot's input
    JobPlan job;
};

bool any_size(const PlanInput& input) {
    return std::any_of(input.order.begin(), input.order.end(),
                       [](const OrderRow& o) { return !o.size.empty(); });
}

// The input of one lot: its rows, and the stock the lots before it left.
PlanInput lot_input(const PlanInput& input, LotRun& run,
                    const std::map<std::pair<std::size_t, std::string>, std::int64_t>& taken,
                    const std::vector<Carried>& carried) {
    PlanInput sub;
    sub.order_file = input.order_file;
    sub.stock_file = input.stock_file;
    sub.decimals = input.decimals;
    sub.cost_decimals = input.cost_decimals;
    sub.kerf = input.kerf;
    sub.priced = input.priced;
    sub.extra_columns = input.extra_columns;
    sub.order_length_column = input.order_length_column;
    sub.order_size_column = input.order_size_column;
    const bool sized = any_size(input);
    std::vector<std::pair<std::string, std::string>> sizes;  // key, as first written
    std::set<std::string> size_keys;
    for (std::size_t r : run.rows) {
        sub.order.push_back(input.order[r]);
        const std::string key = size_key(input.order[r].size);
        if (size_keys.insert(key).second) sizes.emplace_back(key, input.order[r].size);
    }
    const auto taken_of = [&](std::size_t j, const std::string& key) {
        const auto at = taken.find({j, key});
        return at == taken.end() ? std::int64_t{0} : at->second;
    };
    for (std::size_t j = 0; j < input.stock.size(); ++j) {
        const StockRow& row = input.stock[j];
        // Another size's rows: a lot of rows without a size would otherwise be cut from them.
        if (sized && !row.size.empty() && !size_keys.count(size_key(row.size))) continue;
        if (row.available < 0) {
            sub.stock.push_back(row);
            run.origins.push_back({j, false});
        } else if (!row.size.empty() || !sized) {
            StockRow left = row;
            left.available = std::max<std::int64_t>(0, row.available - taken_of(j, ""));
            sub.stock.push_back(left);
            run.origins.push_back({j, false});
        } else {
            for (const auto& [key, name] : sizes) {
                StockRow left = row;
                // The copy for the rows of no size is " ": of their size (size_key "") alone,
                // where an empty size would serve every size of the lot once more.
                left.size = key.empty() ? std::string(" ") : name;
                left.available = std::max<std::int64_t>(0, row.available - taken_of(j, key));
                sub.stock.push_back(left);
                run.origins.push_back({j, false});
            }
        }
    }
    for (std::size_t c = 0; c < carried.size(); ++c) {
        const Carried& o = carried[c];
        if (o.left <= 0 || (sized && !size_keys.count(o.size_key))) continue;
        StockRow row;
        row.length = o.length;
        row.available = o.left;
        row.cost = 0;
        row.size = o.size;
        row.offcut_of = o.lot;
        sub.stock.push_back(row);
        run.origins.push_back({c, true});
    }
    return sub;
}

// What a lot's plan takes from the stock and keeps of its offcuts, for the lots after it.
void take_from_stock(const PlanInput& input, const LotRun& run, Units offcut,
                     std::map<std::pair<std::size_t, std::string>, std::int64_t>& taken,
                     std::vector<Carried>& carried) {
    const bool sized = any_size(input);
    std::vector<Carried> kept;
    for (const JobSize& s : run.job.sizes) {
        const std::string key = size_key(s.size);
        for (const PlanPattern& p : s.plan.patterns) {
            const Origin& from = run.origins[s.stock_rows[p.stock]];
            if (from.carried) {
                carried[from.index].left -= p.times;
            } else if (input.stock[from.index].available >= 0) {
                const bool per_size = sized && input.stock[from.index].size.empty();
                taken[{from.index, per_size ? key : std::string()}] += p.times;
            }
            if (!is_offcut(s.plan, p, offcut)) continue;
            const Units length = leftover_length(s.plan, p);
            const auto same = std::find_if(kept.begin(), kept.end(), [&](const Carried& c) {
                return c.size_key == key && c.length == length;
            });
            if (same != kept.end()) {
                same->kept += p.times;
                same->left += p.times;
            } else {
                kept.push_back({key, s.size, length, run.lot, p.times, p.times});
            }
        }
    }
    // Longest first: the solver sees the most useful offcuts first, as a yard stacks them.
    std::stable_sort(kept.begin(), kept.end(),
                     [](const Carried& a, const Carried& b) { return a.length > b.length; });
    carried.insert(carried.end(), kept.begin(), kept.end());
}

// A lot's weight in the time: its distinct lengths of each size, as the job weighs sizes.
double lot_weight(const PlanInput& input, const std::vector<std::size_t>& rows) {
    std::set<std::pair<std::string, Units>> lengths;
    for (std::size_t r : rows)
        lengths.emplace(size_key(input.order[r].size), input.order[r].length);
    return static_cast<double>(std::max<std::size_t>(1, lengths.size()));
}

// One row of one lot's size, by its row in the file.
struct Entry {
    int file_row;
    std::size_t lot, size, index;
};

// Every row of every lot (a spliced piece is several), numbered in the order of the file.
std::vector<Entry> entries_in_file_order(const std::vector<LotRun>& runs) {
    std::vector<Entry> entries;
    for (std::size_t k = 0; k < runs.size(); ++k)
        for (std::size_t s = 0; s < runs[k].job.sizes.size(); ++s)
            for (std::size_t i = 0; i < runs[k].job.sizes[s].plan.order.size(); ++i)
                entries.push_back({runs[k].job.sizes[s].plan.order[i].row, k, s, i});
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return std::tie(a.file_row, a.lot) < std::tie(b.file_row, b.lot);
    });
    return entries;
}

// Where the lots' sizes and rows went in the joined job.
struct Joining {
    std::map<std::string, std::size_t> size_of_key;
    // (lot, lot's size, row) -> the joined size's row
    std::map<std::tuple<std::size_t, std::size_t, std::size_t>, std::size_t> index_of;
};

// A joined size as its first lot names it, optimal until a lot's plan says otherwise.
JobSize joined_size(const JobSize& from, const PlanInput& input) {
    JobSize s;
    s.size = from.size;
    s.unit_mass = size_unit_mass(from.size, input);
    s.plan.order_file = from.plan.order_file;
    s.plan.decimals = from.plan.decimals;
    s.plan.cost_decimals = from.plan.cost_decimals;
    s.plan.kerf = from.plan.kerf;
    s.plan.optimal = true;
    s.plan.shortage_proven = true;
    return s;
}

// The joined sizes and their order rows, in the file's order.
Joining join_order_rows(const PlanInput& input, const std::vector<LotRun>& runs, JobPlan& job) {
    Joining joining;
    const std::vector<Entry> entries = entries_in_file_order(runs);
    for (std::size_t g = 0; g < entries.size(); ++g) {
        const Entry& e = entries[g];
        const JobSize& from = runs[e.lot].job.sizes[e.size];
        const auto [at, added] = joining.size_of_key.emplace(size_key(from.size), job.sizes.size());
        if (added) job.sizes.push_back(joined_size(from, input));
        JobSize& to = job.sizes[at->second];
        joining.index_of[{e.lot, e.size, e.index}] = to.plan.order.size();
        to.plan.order.push_back(from.plan.order[e.index]);
        to.order_rows.push_back(g);
    }
    return joining;
}

// Splices, where any lot has some: segments name their piece by its row in the job.
void join_splices(const std::vector<LotRun>& runs, const Joining& joining, JobPlan& job) {
    for (std::size_t k = 0; k < runs.size(); ++k)
        for (std::size_t s = 0; s < runs[k].job.sizes.size(); ++s) {
            const JobSize& from = runs[k].job.sizes[s];
            if (from.splices.empty()) continue;
            JobSize& to = job.sizes[joining.size_of_key.at(size_key(from.size))];
            to.splices.resize(to.plan.order.size());
            for (std::size_t i = 0; i < from.splices.size(); ++i) {
                Splice splice = from.splices[i];
                if (splice.piece_order < runs[k].rows.size())
                    splice.piece_order = runs[k].rows[splice.piece_order];
                to.splices[joining.index_of.at({k, s, i})] = splice;
            }
        }
}

// The lot's stock rows that it cuts, in its plan's order, so that the patterns stay grouped by
// stock; returns where each of the lot's rows went.
std::vector<std::size_t> join_stock_rows(const PlanInput& input, const LotRun& run,
                                         const JobSize& from, const std::vector<Carried>& carried,
                                         JobSize& to) {
    Plan& plan = to.plan;
    std::vector<std::size_t> stock_at(from.plan.stock.size(), 0);
    for (std::size_t j = 0; j < from.plan.stock.size(); ++j) {
        if (bars_of_stock(from.plan, j) == 0) continue;
        const Origin& origin = run.origins[from.stock_rows[j]];
        stock_at[j] = plan.stock.size();
        StockRow row = origin.carried ? from.plan.stock[j] : input.stock[origin.index];
        // An earlier lot's offcuts: all it kept of them are there for this one.
        if (origin.carried) row.available = carried[origin.index].kept;
        row.lot = run.lot;
        plan.stock.push_back(std::move(row));
        to.stock_rows.push_back(origin.carried ? input.stock.size() : origin.index);
    }
    return stock_at;
}

// The lot's patterns and shortages, their rows and stock as the joined size numbers them.
void join_patterns(std::size_t k, std::size_t s, const JobSize& from,
                   const std::vector<std::size_t>& stock_at, const Joining& joining, Plan& plan) {
    for (const PlanPattern& p : from.plan.patterns) {
        PlanPattern q = p;
        q.stock = stock_at[p.stock];
        for (PatternPiece& piece : q.pieces) piece.order = joining.index_of.at({k, s, piece.order});
        std::sort(q.pieces.begin(), q.pieces.end(),
                  [](const PatternPiece& a, const PatternPiece& b) { return a.order < b.order; });
        plan.patterns.push_back(std::move(q));
    }
    for (const Shortage& m : from.plan.shortage)
        plan.shortage.push_back({joining.index_of.at({k, s, m.order}), m.missing});
    if (!from.plan.shortage.empty())
        plan.shortage_proven = plan.shortage_proven && from.plan.shortage_proven;
}

// The lot's figures added to the joined size's.
void add_figures(const Plan& from, Plan& plan) {
    plan.bars += from.bars;
    plan.stock_used += from.stock_used;
    plan.ordered += from.ordered;
    plan.waste += from.waste;
    plan.cost += from.cost;
    // Each lot's bound holds for its own stock; the lots cut in turn, so their sum holds for the
    // job cut so.
    plan.lower_bound += from.lower_bound;
    plan.optimal = plan.optimal && from.optimal;
    plan.seconds += from.seconds;
    for (const std::string& step : from.steps_left_out)
        if (std::find(plan.steps_left_out.begin(), plan.steps_left_out.end(), step) ==
            plan.steps_left_out.end())
            plan.steps_left_out.push_back(step);
}

// Every lot's plans, lot by lot, into the joined sizes.
void join_lot_plans(const PlanInput& input, const std::vector<LotRun>& runs,
                    const std::vector<Carried>& carried, const Joining& joining, JobPlan& job) {
    for (std::size_t k = 0; k < runs.size(); ++k)
        for (std::size_t s = 0; s < runs[k].job.sizes.size(); ++s) {
            const JobSize& from = runs[k].job.sizes[s];
            JobSize& to = job.sizes[joining.size_of_key.at(size_key(from.size))];
            const std::vector<std::size_t> stock_at =
                join_stock_rows(input, runs[k], from, carried, to);
            join_patterns(k, s, from, stock_at, joining, to.plan);
            add_figures(from.plan, to.plan);
        }
}

// The stock rows no lot cuts, once, as a plan of the whole job lists them; then the sizes in
// their order.
void add_uncut_stock(const PlanInput& input, JobPlan& job) {
    for (JobSize& to : job.sizes) {
        const std::string key = size_key(to.size);
        const bool sized = any_size(input);
        for (std::size_t j = 0; j < input.stock.size(); ++j) {
            const StockRow& row = input.stock[j];
            if (sized && !row.size.empty() && size_key(row.size) != key) continue;
            if (std::find(to.stock_rows.begin(), to.stock_rows.end(), j) != to.stock_rows.end())
                continue;
            to.plan.stock.push_back(row);
            to.stock_rows.push_back(j);
        }
        if (to.plan.shortage.empty()) to.plan.shortage_proven = false;
        std::sort(to.plan.shortage.begin(), to.plan.shortage.end(),
                  [](const Shortage& a, const Shortage& b) { return a.order < b.order; });
    }
    std::stable_sort(job.sizes.begin(), job.sizes.end(), [](const JobSize& a, const JobSize& b) {
        return size_before(a.size, b.size);
    });
}

// Each lot's own figures: what it cuts from earlier lots is its stock.
std::vector<LotFigures> lot_figures(const PlanInput& input, const JobOptions& options,
                                    const std::vector<LotRun>& runs) {
    std::vector<LotFigures> lots;
    for (const LotRun& run : runs) {
        LotFigures lot;
        lot.lot = run.lot;
        for (const JobSize& s : run.job.sizes) {
            lot.totals += totals_of(s.plan, size_unit_mass(s.size, input), options.offcut);
            for (std::size_t j = 0; j < s.plan.stock.size(); ++j)
                if (!s.plan.stock[j].offcut_of.empty())
                    lot.offcut_bars_taken += bars_of_stock(s.plan, j);
        }
        lots.push_back(std::move(lot));
    }
    return lots;
}

// The lots' plans as one job: a JobSize per size, its order rows in the file's order, its
// stock rows and patterns lot by lot.
JobPlan joined(const PlanInput& input, const JobOptions& options, std::vector<LotRun>& runs,
               const std::vector<Carried>& carried) {
    JobPlan job = job_header(input, options);
    job.by_lot = true;
    const Joining joining = join_order_rows(input, runs, job);
    join_splices(runs, joining, job);
    join_lot_plans(input, runs, carried, joining, job);
    add_uncut_stock(input, job);
    for (LotFigures& lot : lot_figures(input, options, runs)) job.lots.push_back(std::move(lot));
    return job;
}

// What the job shows while one of its solves runs: the figures of the lots done so far (base)
// and the running solve's added, its phase short of done (more follows it).
struct Shown {
    std::int64_t patterns = 0;
    double lower_bound = 0.0, best_cost = 0.0;
    bool figures = true;  ///< false: the solve's figures are not the job's (the other way's)
};

void show(const PlanProgress& inner, const Shown& base, PlanProgress& outer) {
    if (base.figures) {
        outer.patterns.store(base.patterns + inner.patterns.load());
        outer.lower_bound.store(base.lower_bound + inner.lower_bound.load());
        const double best = inner.best_cost.load();
        outer.best_cost.store(best > 0 ? base.best_cost + best : 0.0);
    }
    outer.phase.store(std::clamp(inner.phase.load(), PlanPhase::relaxing, PlanPhase::integer));
}

// Runs one solve_job with a progress record of its own, as the job runs its sizes: the caller's
// stop reaches it, and what it publishes reaches the caller's record through `show`. Without a
// record, or a thread to relay it, the solve reports to the caller's record itself.
JobPlan solve_shown(const PlanInput& input, JobOptions options, const Shown& base) {
    PlanProgress* outer = options.progress;
    if (!outer) return solve_job(input, options);
    PlanProgress inner;
    std::atomic<bool> finished{false};
    std::thread relay;
    try {
        relay = std::thread([&] {
            while (!finished.load()) {
                if (outer->stop_requested.load()) inner.stop_requested.store(true);
                show(inner, base, *outer);
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    } catch (...) {
        return solve_job(input, options);
    }
    options.progress = &inner;
    const auto end_relay = [&] {
        finished.store(true);
        relay.join();
    };
    try {
        JobPlan job = solve_job(input, options);
        end_relay();
        if (outer->stop_requested.load()) throw stopped_error();
        show(inner, base, *outer);
        return job;
    } catch (...) {
        if (relay.joinable()) end_relay();
        throw;
    }
}

}  // namespace

std::vector<std::string> lots_in_order(const PlanInput& input,
                                       const std::vector<std::string>& lot_order) {
    std::vector<std::string> appear;
    std::set<std::string> known;
    for (const OrderRow& o : input.order)
        if (known.insert(o.row_group).second) appear.push_back(o.row_group);
    std::vector<std::string> lots;
    std::set<std::string> placed;
    for (const std::string& name : lot_order)
        if (known.count(name) && placed.insert(name).second) lots.push_back(name);
    for (const std::string& name : appear)
        if (placed.insert(name).second) lots.push_back(name);
    return lots;
}

bool has_lots(const PlanInput& input) {
    for (const OrderRow& o : input.order)
        if (o.row_group != input.order.front().row_group) return true;
    return false;
}

namespace {

JobPlan solve_by_lot_shown(const PlanInput& input, const JobOptions& options,
                           const std::vector<std::string>& lots, bool figures_shown) {
    const Clock::time_point start = Clock::now();
    const std::atomic<bool>* stop = options.progress ? &options.progress->stop_requested : nullptr;
    // Every piece that fits no stock, of every lot, in one refusal, as the whole job gives them.
    if (!parse_lap_rule(options.splices.lap)) inputs_by_size(input, stop);
    std::vector<LotRun> runs;
    std::map<std::string, std::size_t> run_of;
    for (const std::string& lot : lots_in_order(input, lots)) {
        run_of.emplace(lot, runs.size());
        runs.push_back({lot, {}, {}, {}});
    }
    for (std::size_t r = 0; r < input.order.size(); ++r)
        runs[run_of.at(input.order[r].row_group)].rows.push_back(r);
    std::vector<double> weight_from(runs.size() + 1, 0.0);
    for (std::size_t k = runs.size(); k-- > 0;)
        weight_from[k] = weight_from[k + 1] + lot_weight(input, runs[k].rows);

    std::map<std::pair<std::size_t, std::string>, std::int64_t> taken;
    std::vector<Carried> carried;
    Shown done;  // the lots planned so far, as the progress shows them
    done.figures = figures_shown;
    for (std::size_t k = 0; k < runs.size(); ++k) {
        if (stop && stop->load()) throw stopped_error();
        LotRun& run = runs[k];
        const PlanInput sub = lot_input(input, run, taken, carried);
        JobOptions lot_options = options;
        const Clock::time_point now = Clock::now();
        const double share = (weight_from[k] - weight_from[k + 1]) / weight_from[k];
        lot_options.deadline = now < options.deadline
                                   ? now + std::chrono::duration_cast<Clock::duration>(
                                               (options.deadline - now) * share)
                                   : now;
        run.job = solve_shown(sub, lot_options, done);
        take_from_stock(input, run, options.offcut, taken, carried);
        const PlanTotals lot = totals_of(run.job);
        done.lower_bound += static_cast<double>(lot.lower_bound);
        done.best_cost += static_cast<double>(lot.cost);
        if (options.progress) done.patterns = options.progress->patterns.load();
    }
    JobPlan job = joined(input, options, runs, carried);
    job.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return job;
}

}  // namespace

JobPlan solve_by_lot(const PlanInput& input, const JobOptions& options,
                     const std::vector<std::string>& lots) {
    return solve_by_lot_shown(input, options, lots, true);
}

std::int64_t bars_mixing_lots(const JobPlan& job) {
    std::int64_t bars = 0;
    for (const JobSize& s : job.sizes)
        for (const PlanPattern& p : s.plan.patterns)
            for (const PatternPiece& piece : p.pieces)
                if (s.plan.order[piece.order].row_group !=
                    s.plan.order[p.pieces.front().order].row_group) {
                    bars += p.times;
                    break;
                }
    return bars;
}

JobPlan solve_job_with_lots(const PlanInput& input, const JobOptions& options, bool by_lot,
                            const std::vector<std::string>& lot_order) {
    if (!has_lots(input)) return solve_job(input, options);
    const Clock::time_point now = Clock::now();
    JobOptions chosen = options;
    if (now < options.deadline)
        chosen.deadline = now + std::chrono::duration_cast<Clock::duration>(
                                    (options.deadline - now) * chosen_way_share);
    JobPlan job = by_lot ? solve_by_lot(input, chosen, lot_order) : solve_job(input, chosen);
    const std::atomic<bool>* stop = options.progress ? &options.progress->stop_requested : nullptr;
    if (stop && stop->load()) throw stopped_error();
    const Clock::time_point after = Clock::now();
    if (options.deadline - after < after - now) {
        job.lot_comparison_left_out = true;
        if (options.progress) options.progress->phase.store(PlanPhase::done);
        return job;
    }
    // The other way's figures are not the plan's: the progress keeps showing the chosen plan's.
    Shown kept;
    kept.figures = false;
    std::optional<JobPlan> other;
    try {
        other = by_lot ? solve_shown(input, options, kept)
                       : solve_by_lot_shown(input, options, lot_order, false);
    } catch (const PlanError& e) {
        // A stop is the run's; any other failure of the other way leaves the chosen plan alone.
        if (e.info().kind == PlanErrorKind::stopped) throw;
    }
    if (other) {
        const PlanTotals mine = totals_of(job), theirs = totals_of(*other);
        job.lot_comparison = by_lot ? LotComparison{theirs, mine} : LotComparison{mine, theirs};
        job.seconds += other->seconds;
    }
    if (options.progress) options.progress->phase.store(PlanPhase::done);
    return job;
}

}  // namespace rebarcut
