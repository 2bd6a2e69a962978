// A job by bar size: the order and the stock split into one input per size (each order row to
// the stock of its size, long pieces spliced first), the sizes solved (size_pool.cpp), and the
// job's plan and figures made of theirs.
#include "plan/job.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <optional>
#include <set>
#include <tuple>

#include "order/plan_error.h"
#include "plan/less_scrap.h"
#include "plan/offcut.h"
#include "plan/plan_solver.h"
#include "plan/size_pool.h"
#include "plan/size_solve.h"
#include "runtime/run_error.h"

namespace rebarcut {

namespace {

using Clock = std::chrono::steady_clock;

// The mass per metre of a size: a stock row of its own that gives one, else its name's nominal
// mass, else a stock row of no size that gives one (the only way an order without sizes weighs).
std::optional<UnitMass> unit_mass_of(const std::string& size, const PlanInput& input) {
    for (const StockRow& s : input.stock)
        if (!s.size.empty())
            if (const auto mass = parse_unit_mass(s.unit_mass)) return mass;
    if (const auto mass = nominal_unit_mass(size)) return mass;
    for (const StockRow& s : input.stock)
        if (s.size.empty())
            if (const auto mass = parse_unit_mass(s.unit_mass)) return mass;
    return std::nullopt;
}

// The sizes of the stock nearest to a size it does not have: the next below and above by diameter,
// or, where diameters say nothing, the first few the stock names.
std::vector<std::string> nearest_stock_sizes(const PlanInput& input, const std::string& size) {
    std::vector<std::string> named;
    std::set<std::string> seen;
    for (const StockRow& s : input.stock)
        if (!s.size.empty() && seen.insert(size_key(s.size)).second) named.push_back(s.size);
    const std::optional<int> wanted = size_diameter(size);
    if (wanted) {
        const std::string* below = nullptr;
        const std::string* above = nullptr;
        int below_d = 0, above_d = 0;
        for (const std::string& n : named) {
            const std::optional<int> d = size_diameter(n);
            if (!d) continue;
            if (*d < *wanted && (!below || *d > below_d)) below = &n, below_d = *d;
            if (*d > *wanted && (!above || *d < above_d)) above = &n, above_d = *d;
        }
        std::vector<std::string> out;
        if (below) out.push_back(*below);
        if (above) out.push_back(*above);
        if (!out.empty()) return out;
    }
    if (named.size() > 5) named.resize(5);
    return named;
}

}  // namespace

std::optional<UnitMass> size_unit_mass(const std::string& size, const PlanInput& input) {
    PlanInput served;
    for (const StockRow& s : input.stock)
        if (s.size.empty() || size_key(s.size) == size_key(size)) served.stock.push_back(s);
    return unit_mass_of(size, served);
}

bool size_before(const std::string& a, const std::string& b) {
    const auto rank = [](const std::string& s) {
        const std::optional<int> d = size_diameter(s);
        return std::pair{s.empty() ? 2 : d ? 0 : 1, d.value_or(0)};
    };
    return rank(a) < rank(b);
}

namespace {

PlanErrorInfo piece_too_long(const PlanInput& input, const OrderRow& piece,
                             const std::string& size, Units longest) {
    PlanErrorInfo e;
    e.kind = PlanErrorKind::piece_too_long;
    e.file = input.order_file;
    e.row = piece.row;
    // The cell to put right: the size where no stock serves it, else the length.
    e.column = longest == 0 && input.order_size_column > 0 ? input.order_size_column
                                                            : input.order_length_column;
    e.field = printable_field(plain_decimal(piece.length, input.decimals));
    e.mark = printable_field(piece.mark);
    e.size = printable_field(size);
    if (longest > 0) e.longest = plain_decimal(longest, input.decimals);
    if (longest == 0 && !size.empty())
        for (const std::string& n : nearest_stock_sizes(input, size))
            e.nearest_sizes.push_back(printable_field(n));
    e.spliceable = longest > 0;
    return e;
}

}  // namespace

std::vector<SizeInput> inputs_by_size(const PlanInput& input, const std::atomic<bool>* stop) {
    std::vector<SizeInput> sizes;
    std::map<std::string, std::size_t> index;
    bool any_size = false;
    for (const OrderRow& o : input.order) any_size = any_size || !o.size.empty();
    for (std::size_t r = 0; r < input.order.size(); ++r) {
        // A third of a second on 10^6 rows: a stop is looked at as it goes.
        if ((r & 4095) == 4095 && stop && stop->load(std::memory_order_relaxed))
            throw stopped_error();
        const std::string key = size_key(input.order[r].size);
        const auto [at, added] = index.emplace(key, sizes.size());
        if (added) {
            SizeInput s;
            s.size = input.order[r].size;
            s.input.order_file = input.order_file;
            s.input.stock_file = input.stock_file;
            s.input.decimals = input.decimals;
            s.input.cost_decimals = input.cost_decimals;
            s.input.kerf = input.kerf;
            s.input.extra_columns = input.extra_columns;
            sizes.push_back(std::move(s));
        }
        SizeInput& s = sizes[at->second];
        s.input.order.push_back(input.order[r]);
        s.order_rows.push_back(r);
    }
    PlanProblems problems;  // every size's, in one run
    for (SizeInput& s : sizes) {
        const std::string key = size_key(s.size);
        for (std::size_t j = 0; j < input.stock.size(); ++j) {
            const StockRow& row = input.stock[j];
            // An order that names no size is one size, which every stock row serves.
            if (!any_size || row.size.empty() || size_key(row.size) == key) {
                s.input.stock.push_back(row);
                s.stock_rows.push_back(j);
            }
        }
        Units longest = 0;
        for (const StockRow& row : s.input.stock) longest = std::max(longest, row.length);
        const auto piece = std::max_element(
            s.input.order.begin(), s.input.order.end(),
            [](const OrderRow& a, const OrderRow& b) { return a.length < b.length; });
        if (piece->length > longest) problems.add(piece_too_long(input, *piece, s.size, longest));
        s.unit_mass = unit_mass_of(s.size, s.input);
    }
    // By diameter, as a schedule lists them; names without one after, as they first appear,
    // and the rows that name no size last.
    problems.throw_if_any();
    std::stable_sort(sizes.begin(), sizes.end(), [](const SizeInput& a, const SizeInput& b) {
        return size_before(a.size, b.size);
    });
    return sizes;
}

bool shown_by_size(const JobPlan& job) {
    return job.sizes.size() > 1 || (job.sizes.size() == 1 && !job.sizes[0].size.empty());
}

void add_size(JobPlan& job, JobSize size) { job.sizes.push_back(std::move(size)); }

PlanTotals totals_of(const JobPlan& job, const JobSize& size) {
    PlanTotals t = totals_of(size.plan, size.unit_mass, job.offcut);
    // An earlier lot's offcut cut again: the earlier lot counted it as kept, of its stock used.
    Units carried = 0;
    std::int64_t carried_bars = 0;
    for (std::size_t j = 0; j < size.plan.stock.size(); ++j)
        if (!size.plan.stock[j].offcut_of.empty()) {
            const std::int64_t bars = bars_of_stock(size.plan, j);
            carried += size.plan.stock[j].length * bars;
            carried_bars += bars;
        }
    if (carried_bars == 0) return t;
    t.stock_used -= carried;
    t.waste -= carried;
    t.remnants.offcuts -= carried_bars;
    t.remnants.offcut_length -= carried;
    if (size.unit_mass) {
        t.weight = mass_of_length(t.stock_used, size.plan.decimals, *size.unit_mass);
        t.offcut_mass =
            mass_of_length(t.remnants.offcut_length, size.plan.decimals, *size.unit_mass);
    }
    return t;
}

std::vector<StockBars> bars_per_stock(const Plan& plan) {
    std::vector<StockBars> out;
    std::map<std::tuple<int, Units, Units, std::string>, std::size_t> at;
    std::vector<std::int64_t> cut(plan.stock.size(), 0);
    for (const PlanPattern& p : plan.patterns)
        if (p.stock < cut.size()) cut[p.stock] += p.times;
    for (std::size_t j = 0; j < plan.stock.size(); ++j) {
        const std::int64_t bars = cut[j];
        if (bars == 0) continue;
        const StockRow& r = plan.stock[j];
        const auto [it, added] =
            at.emplace(std::tuple{r.row, r.length, r.cost, r.offcut_of}, out.size());
        if (added) out.push_back({j, 0});
        out[it->second].bars += bars;
    }
    return out;
}

std::map<Units, std::int64_t, std::greater<>> offcuts_kept(const JobPlan& job,
                                                           const JobSize& size) {
    std::map<Units, std::int64_t, std::greater<>> kept;
    const Plan& plan = size.plan;
    for (const PlanPattern& p : plan.patterns)
        if (is_offcut(plan, p, job.offcut)) kept[leftover_length(plan, p)] += p.times;
    for (std::size_t j = 0; j < plan.stock.size(); ++j)
        if (!plan.stock[j].offcut_of.empty())
            if (const std::int64_t bars = bars_of_stock(plan, j); bars > 0)
                if ((kept[plan.stock[j].length] -= bars) <= 0) kept.erase(plan.stock[j].length);
    return kept;
}

PlanTotals totals_of(const JobPlan& job) {
    PlanTotals sum;
    for (const JobSize& size : job.sizes) sum += totals_of(job, size);
    return sum;
}

JobPlan single_size_job(Plan plan, Units offcut) {
    JobPlan job;
    job.order_file = plan.order_file;
    job.decimals = plan.decimals;
    job.cost_decimals = plan.cost_decimals;
    job.kerf = plan.kerf;
    job.offcut = offcut;
    job.seconds = plan.seconds;
    JobSize size;
    for (std::size_t r = 0; r < plan.order.size(); ++r) size.order_rows.push_back(r);
    for (std::size_t j = 0; j < plan.stock.size(); ++j) size.stock_rows.push_back(j);
    for (const StockRow& s : plan.stock)
        if (!size.unit_mass) size.unit_mass = parse_unit_mass(s.unit_mass);
    size.plan = std::move(plan);
    add_size(job, std::move(size));
    return job;
}

namespace {

// The job's inputs by size, the spliced pieces' segments in each.
std::vector<SizeInput> sizes_of(const PlanInput& input, const JobOptions& options) {
    const std::atomic<bool>* stop = options.progress ? &options.progress->stop_requested : nullptr;
    // Without a lap nothing is spliced, and the order is not copied for it (a tenth of a second
    // or more on 10^6 rows, in which a stop would wait).
    SplicedInput spliced;
    const bool laps = parse_lap_rule(options.splices.lap).has_value();
    if (laps) spliced = splice_long_pieces(input, options.splices);
    if (stop && stop->load()) throw stopped_error();
    std::vector<SizeInput> sizes = inputs_by_size(laps ? spliced.input : input, stop);
    if (!spliced.splices.empty())
        for (SizeInput& s : sizes)
            for (std::size_t r : s.order_rows) s.splices.push_back(spliced.splices[r]);
    return sizes;
}

}  // namespace

JobPlan job_header(const PlanInput& input, const JobOptions& options) {
    JobPlan job;
    job.order_file = input.order_file;
    job.priced = input.priced;
    job.title_lines = input.title_lines;
    job.decimals = input.decimals;
    job.cost_decimals = input.cost_decimals;
    job.kerf = input.kerf;
    job.offcut = options.offcut;
    job.gap_goal_percent = options.gap_goal_percent;
    job.extra_columns = input.extra_columns;
    return job;
}

JobPlan solve_job(const PlanInput& input, const JobOptions& options) {
    const Clock::time_point start = Clock::now();
    std::vector<SizeInput> sizes = sizes_of(input, options);
    SizesSolved solved = solve_sizes(sizes, options);
    const std::size_t n = sizes.size();
    std::vector<Plan>& plans = solved.plans;
    std::vector<SetupTradeoff>& setups = solved.setups;

    JobPlan job = job_header(input, options);
    for (std::size_t i = 0; i < n; ++i) {
        JobSize s;
        s.size = sizes[i].size;
        s.plan = std::move(plans[i]);
        s.order_rows = sizes[i].order_rows;
        s.stock_rows = sizes[i].stock_rows;
        s.unit_mass = sizes[i].unit_mass;
        s.splices = sizes[i].splices;
        s.setups = std::move(setups[i]);
        add_size(job, std::move(s));
    }
    job.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (options.progress) options.progress->phase.store(PlanPhase::done);
    return job;
}

}  // namespace rebarcut
