#include "plan/model_solution.h"

#include <map>

namespace rebarcut {

std::vector<std::int64_t> covered_of(const CuttingModel& model, const Solution& solution) {
    std::vector<std::int64_t> covered(model.demands.size(), 0);
    for (const CutPattern& cut : solution.cuts)
        for (const PieceCount& c : cut.pattern.pieces) covered[c.demand] += c.count * cut.times;
    return covered;
}

Score score_of(const CuttingModel& model, const Solution& solution) {
    Score score;
    const std::vector<std::int64_t> covered = covered_of(model, solution);
    for (std::size_t i = 0; i < covered.size(); ++i)
        if (covered[i] < model.demands[i].pieces)
            score.uncovered +=
                static_cast<Wide>(model.demands[i].pieces - covered[i]) * model.demands[i].length;
    for (const CutPattern& cut : solution.cuts) {
        if (cut.times == 0) continue;
        score.cost += static_cast<Wide>(model.stocks[cut.pattern.stock].cost) * cut.times;
        score.bars += cut.times;
        ++score.distinct;
    }
    return score;
}

bool keeps_to(const CuttingModel& model, const Solution& solution) {
    std::vector<std::int64_t> used(model.stocks.size(), 0);
    for (const CutPattern& cut : solution.cuts) {
        if (cut.times < 0 || !fits(model, cut.pattern)) return false;
        used[cut.pattern.stock] += cut.times;
    }
    for (std::size_t j = 0; j < used.size(); ++j)
        if (model.stocks[j].available >= 0 && used[j] > model.stocks[j].available) return false;
    return true;
}

Solution merged(const Solution& solution) {
    std::map<Pattern, std::size_t> index;
    Solution out;
    for (const CutPattern& cut : solution.cuts) {
        if (cut.times == 0 || cut.pattern.pieces.empty()) continue;
        const auto [at, added] = index.emplace(cut.pattern, out.cuts.size());
        if (added)
            out.cuts.push_back(cut);
        else
            out.cuts[at->second].times += cut.times;
    }
    return out;
}

namespace {

// Takes what surplus allows out of cut k and of the parts it splits into.
void take_surplus(std::vector<CutPattern>& cuts, std::size_t k, std::size_t from_piece,
                  std::vector<std::int64_t>& surplus) {
    for (std::size_t p = from_piece; p < cuts[k].pattern.pieces.size(); ++p) {
        const std::size_t i = cuts[k].pattern.pieces[p].demand;
        if (surplus[i] == 0) continue;
        const std::int64_t a = cuts[k].pattern.pieces[p].count, t = cuts[k].times;
        const std::int64_t take = std::min(surplus[i], a * t);
        surplus[i] -= take;
        const std::int64_t q = take / t, rest = take % t;
        if (rest > 0) {
            // rest bars lose one piece more than the others.
            CutPattern fewer = cuts[k];
            fewer.pattern.pieces[p].count = a - q - 1;
            fewer.times = rest;
            cuts[k].times = t - rest;
            cuts.push_back(std::move(fewer));
            take_surplus(cuts, cuts.size() - 1, p + 1, surplus);
        }
        cuts[k].pattern.pieces[p].count = a - q;
    }
}

}  // namespace

Solution without_surplus(const CuttingModel& model, Solution solution) {
    std::vector<std::int64_t> surplus = covered_of(model, solution);
    for (std::size_t i = 0; i < surplus.size(); ++i)
        surplus[i] = std::max<std::int64_t>(0, surplus[i] - model.demands[i].pieces);
    for (std::size_t k = solution.cuts.size(); k-- > 0;)
        if (solution.cuts[k].times > 0) take_surplus(solution.cuts, k, 0, surplus);
    for (CutPattern& cut : solution.cuts)
        std::erase_if(cut.pattern.pieces, [](const PieceCount& c) { return c.count == 0; });
    return merged(solution);
}

}  // namespace rebarcut
