#include "plan/search_aside.h"

#include <system_error>
#include <utility>

namespace rebarcut {

SearchAside::~SearchAside() {
    if (!thread_.joinable()) return;
    enough_.store(true);
    thread_.join();
}

bool SearchAside::start(const CuttingModel& model, std::vector<Pattern> patterns,
                        RelaxationDuals duals, double slack,
                        const ReducedCostSearchLimits& limits) {
    if (started_) return false;
    model_ = &model;
    patterns_ = std::move(patterns);
    duals_ = std::move(duals);
    slack_ = slack;
    limits_ = limits;
    limits_.enough = &enough_;
    try {
        thread_ = std::thread([this] { run(); });
    } catch (const std::system_error&) {
        return false;
    }
    started_ = true;
    return true;
}

void SearchAside::run() noexcept {
    try {
        result_ = search_at_reduced_cost(*model_, patterns_, duals_, slack_, limits_);
        if (result_.solution || result_.exhausted) decided_.store(true);
    } catch (...) {
        failure_ = std::current_exception();
    }
    ended_.store(true, std::memory_order_release);
}

std::optional<ReducedCostSearchResult> SearchAside::take_if_ended() {
    if (!thread_.joinable() || !ended_.load(std::memory_order_acquire)) return std::nullopt;
    return take();
}

std::optional<ReducedCostSearchResult> SearchAside::finish() {
    if (!thread_.joinable()) return std::nullopt;
    enough_.store(true);
    return take();
}

std::optional<ReducedCostSearchResult> SearchAside::take() {
    thread_.join();
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
    return std::move(result_);
}

}  // namespace rebarcut
