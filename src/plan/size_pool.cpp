// The sizes of a job are independent problems, each solved with its own progress record (its
// stop forwarded, its counts summed into the job's). By default they are solved one at a time,
// the search at the bound on every core: a solve spends most of its time in CLP and CBC, whose
// calls take turns at one lock (coin_turn.h), so sizes solved at once only wait for each other,
// and every time rule of a solve (a relaxation's half, the settled bound's extension) then
// stretches with the wait (bench/README.md, the job cases). JobOptions::threads asks for sizes
// at once. Time: a size that starts while no more sizes wait than there are threads gets all the
// time left; otherwise its share of the time left by its weight (distinct lengths) among the
// sizes not yet started, times the threads. A size that ends early thus leaves its time to the
// ones that start later.
#include "plan/size_pool.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <memory>
#include <numeric>
#include <optional>
#include <set>
#include <thread>

#include "order/plan_error.h"
#include "plan/size_solve.h"

namespace rebarcut {

namespace {

using Clock = std::chrono::steady_clock;

// The sizes' solves of one job: the order they start in, their threads, their progress records
// and what each gave. The pool's threads share it: a size's plan, setups and failure are written
// only by the thread that solves it, and what several threads touch is atomic.
class SizePool {
public:
    SizePool(std::vector<SizeInput>& sizes, const JobOptions& options)
        : options(options),
          deadline(options.deadline),
          sizes(sizes),
          n(sizes.size()),
          threads(
              static_cast<unsigned>(std::clamp<std::size_t>(std::max(options.threads, 1u), 1, n))),
          progress(n),
          plans(n),
          setups(n),
          failures(n),
          started(n),
          finished(n),
          pool_size(threads),
          kept_bound(n),
          kept_cost(n) {
        order_by_weight();
        for (auto& p : progress) p = std::make_unique<PlanProgress>();
    }

    SizesSolved run() {
        start_threads();
        wait_for_threads();
        throw_failures();
        return {std::move(plans), std::move(setups)};
    }

private:
    void order_by_weight() {
        weight.assign(n, 0.0);
        work.resize(n);
        weight_from.assign(n + 1, 0.0);  // weight of work[k..n)
        // The largest sizes start first, so that the small ones fill in beside them.
        for (std::size_t i = 0; i < n; ++i) {
            std::set<Units> lengths;
            for (const OrderRow& o : sizes[i].input.order) lengths.insert(o.length);
            weight[i] = static_cast<double>(lengths.size());
        }
        std::iota(work.begin(), work.end(), 0);
        std::stable_sort(work.begin(), work.end(),
                         [&](std::size_t a, std::size_t b) { return weight[a] > weight[b]; });
        for (std::size_t k = n; k-- > 0;) weight_from[k] = weight_from[k + 1] + weight[work[k]];
    }

    void stop_all() {
        for (auto& p : progress) p->stop_requested.store(true);
    }

    // One at a time, the time left once every size has a plan goes again to the sizes whose
    // plan is not within the gap of its bound (their steps had shares of a shorter time), each
    // solved again with a share of it by weight, where that is more than twice what its first
    // solve took; the better plan is kept, with the higher bound of the two (both hold).
    // Only a size cut whole, without splices or setups, whose plan and bound are of one input.
    void solve_again(bool on_threads) {
        double weight_left = 0.0;
        for (std::size_t i = 0; i < n; ++i)
            if (wanted(i)) weight_left += weight[i];
        for (std::size_t k = 0; k < n; ++k) {
            const std::size_t i = work[k];
            if (!wanted(i)) continue;
            const double share = weight[i] / weight_left;
            weight_left -= weight[i];
            const double seconds =
                share * std::chrono::duration<double>(deadline - Clock::now()).count();
            if (seconds <= 2.0 * plans[i].seconds) continue;
            kept_bound[i].store(static_cast<double>(plans[i].lower_bound));
            kept_cost[i].store(static_cast<double>(plans[i].cost));
            finished[i].store(false);
            std::optional<Plan> again = solve_one(i, share, 1.0, on_threads);
            finished[i].store(true);
            if (!again) return;
            const Units bound = std::max(plans[i].lower_bound, again->lower_bound);
            const double took = plans[i].seconds + again->seconds;
            if (better_plan(*again, plans[i])) plans[i] = std::move(*again);
            plans[i].lower_bound = bound;
            plans[i].optimal = plans[i].cost == bound;
            plans[i].seconds = took;
        }
    }

    bool wanted(std::size_t i) const {
        const Plan& p = plans[i];
        bool spliced = false;
        for (const Splice& s : sizes[i].splices) spliced = spliced || s.segment > 0;
        return !failures[i] && !failed.load() && p.shortage.empty() && !p.optimal && !spliced &&
               !options.setups.asked() &&
               (options.gap_goal_percent <= 0.0 || gap_percent(p) > options.gap_goal_percent);
    }

    std::optional<Plan> solve_one(std::size_t i, double share, double threads_here,
                                  bool on_threads) {
        const Clock::time_point now = Clock::now();
        SolveOptions solve;
        solve.deadline =
            now < deadline
                ? now + std::chrono::duration_cast<Clock::duration>((deadline - now) * share)
                : now;
        solve.gap_goal_percent = options.gap_goal_percent;
        solve.progress = on_threads ? progress[i].get() : options.progress;
        // The threads the sizes running at once leave to each one's search at the bound.
        solve.search_threads = std::max(1u, cores / static_cast<unsigned>(threads_here));
        try {
            if (failed.load()) stop_all();
            return std::optional<Plan>(solve_size(sizes[i], solve, options, setups[i]));
        } catch (...) {
            failures[i] = std::current_exception();
            failed.store(true);
            stop_all();  // the job fails as a whole: the other sizes need not go on
        }
        return std::optional<Plan>();
    }

    // on_threads false: no thread could start, and the sizes run here, one after the other, each
    // reporting to the job's own progress (so that its stop reaches them).
    void work_on_sizes(bool on_threads) {
        for (std::size_t k; (k = next.fetch_add(1)) < n;) {
            const std::size_t i = work[k];
            double share = 1.0;
            const double threads_here = on_threads ? pool_size.load() : 1u;
            started[i].store(true);
            if (n - k > threads_here)
                share = std::min(1.0, threads_here * weight[i] / weight_from[k]);
            if (std::optional<Plan> plan = solve_one(i, share, threads_here, on_threads))
                plans[i] = std::move(*plan);
            finished[i].store(true);
        }
        if (!on_threads || pool_size.load() == 1) solve_again(on_threads);
        if (on_threads) threads_done.fetch_add(1);
    }

    void start_threads() {
        // As in the search at the bound: a thread that cannot start, for want of a thread or of
        // memory for its state, only leaves the work to the ones that started.
        try {
            pool.reserve(threads);
            for (unsigned t = 0; t < threads; ++t)
                pool.emplace_back([this] { work_on_sizes(true); });
        } catch (...) {
            // fewer threads: the ones that started take the rest
        }
        pool_size.store(static_cast<unsigned>(std::max<std::size_t>(pool.size(), 1)));
    }

    void publish() {
        if (!options.progress) return;
        if (options.progress->stop_requested.load()) stop_all();
        std::int64_t patterns = 0;
        double lower = 0.0, best = 0.0;
        PlanPhase phase = PlanPhase::done;
        for (std::size_t i = 0; i < n; ++i) {
            patterns += progress[i]->patterns.load();
            lower += std::max(progress[i]->lower_bound.load(), kept_bound[i].load());
            const double kept = kept_cost[i].load();
            best += kept > 0.0 ? std::min(progress[i]->best_cost.load(), kept)
                               : progress[i]->best_cost.load();
            // Sizes that wait for a thread say nothing of where the job stands.
            if (started[i].load() && !finished[i].load())
                phase = std::min(phase, progress[i]->phase.load());
        }
        options.progress->patterns.store(patterns);
        options.progress->lower_bound.store(lower);
        options.progress->best_cost.store(best);
        options.progress->phase.store(
            phase == PlanPhase::done ? PlanPhase::relaxing : std::min(phase, PlanPhase::integer));
    }

    void wait_for_threads() {
        if (pool.empty()) {
            work_on_sizes(false);
        } else {
            for (;;) {
                publish();
                // (Not the sizes' flags: a size solved again is unfinished once more.)
                if (threads_done.load() == pool.size()) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            for (std::thread& t : pool) t.join();
            publish();
        }
    }

    void throw_failures() const {
        // A stop the user asked for is the job's answer before any size's own failure; a size
        // stopped only because another failed gives way to that failure.
        if (options.progress && options.progress->stop_requested.load()) throw stopped_error();
        for (const std::exception_ptr& failure : failures) {
            if (!failure) continue;
            try {
                std::rethrow_exception(failure);
            } catch (const PlanError& e) {
                if (e.info().kind != PlanErrorKind::stopped) throw;
            }
        }
        for (const std::exception_ptr& failure : failures)
            if (failure) std::rethrow_exception(failure);
    }

    const JobOptions& options;
    const Clock::time_point deadline;
    std::vector<SizeInput>& sizes;
    const std::size_t n;
    std::vector<double> weight;
    std::vector<std::size_t> work;  // the sizes in the order they start
    std::vector<double> weight_from;
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const unsigned threads;
    std::vector<std::unique_ptr<PlanProgress>> progress;
    std::vector<Plan> plans;
    std::vector<SetupTradeoff> setups;
    std::vector<std::exception_ptr> failures;
    std::vector<std::atomic<bool>> started, finished;
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::atomic<unsigned> pool_size;  // lowered when fewer threads could start
    std::atomic<std::size_t> threads_done{0};
    // The first plan's bound and cost of a size solved again: what the job publishes of it
    // meanwhile, so that its figures never fall back to a fresh solve's.
    std::vector<std::atomic<double>> kept_bound, kept_cost;
    std::vector<std::thread> pool;
};

}  // namespace

SizesSolved solve_sizes(std::vector<SizeInput>& sizes, const JobOptions& options) {
    return SizePool(sizes, options).run();
}

}  // namespace rebarcut
