#pragma once

// A search at reduced cost (reduced_cost_search.h) on a thread of its own, so that its caller
// goes on with other work while it runs: the solver's dives spend their time in CLP, under the
// one lock of every COIN-OR call, and the search needs none of it.

#include <atomic>
#include <exception>
#include <optional>
#include <thread>
#include <vector>

#include "plan/reduced_cost_search.h"

namespace rebarcut {

/// Contract: start at most once; take the result with `take_if_ended` or `finish`, once; the
/// destructor ends a search still running and waits for it, throwing nothing. The model given to
/// `start` must outlive the search (it is read, not copied); the patterns and duals are copied.
class SearchAside {
public:
    SearchAside() = default;
    SearchAside(const SearchAside&) = delete;
    SearchAside& operator=(const SearchAside&) = delete;
    ~SearchAside();

    /// Starts search_at_reduced_cost(model, patterns, duals, slack, limits) on its own thread;
    /// false when no thread could be started (nothing runs then).
    bool start(const CuttingModel& model, std::vector<Pattern> patterns, RelaxationDuals duals,
               double slack, const ReducedCostSearchLimits& limits);

    /// Started and its result not yet taken (it may have ended).
    bool pending() const { return thread_.joinable(); }

    /// Set once the search has found a plan or looked everywhere, before its result is taken:
    /// for work beside it that such a result ends.
    const std::atomic<bool>* decided() const { return &decided_; }

    /// The result when the search has ended by itself (a plan, everywhere looked at, or a limit
    /// of its own), without waiting; none while it runs or once taken. A failure of the search,
    /// a stop included, is thrown here.
    std::optional<ReducedCostSearchResult> take_if_ended();

    /// Ends the search where it still runs (it then reports no plan and not exhausted, unless it
    /// had just found one) and returns its result; none when not started or already taken.
    /// Failures are thrown as by take_if_ended.
    std::optional<ReducedCostSearchResult> finish();

private:
    void run() noexcept;
    std::optional<ReducedCostSearchResult> take();

    const CuttingModel* model_ = nullptr;
    std::vector<Pattern> patterns_;
    RelaxationDuals duals_;
    double slack_ = 0.0;
    ReducedCostSearchLimits limits_;
    std::atomic<bool> enough_{false};
    std::atomic<bool> ended_{false};
    std::atomic<bool> decided_{false};
    ReducedCostSearchResult result_;
    std::exception_ptr failure_;
    std::thread thread_;
    bool started_ = false;  // start is taken once
};

}  // namespace rebarcut
