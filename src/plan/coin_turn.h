#pragma once

#include <mutex>

namespace rebarcut {

/// The one lock that every call into COIN-OR (CLP's simplex, CBC) holds in this process. As
/// Debian builds them the libraries keep state of their own between calls: CbcMain's parsing
/// state (built without CBC_THREAD_SAFE; coin-or/Cbc issue 332), statics written by
/// CoinFactorization and ClpSimplex::initialSolve, cut generators' statics (Cgl issue 63).
/// Helgrind shows those races when two plans are solved at once, so the calls take turns; what
/// lies between them (the pricing, the greedy plans, the split into order rows) runs side by side.
/// (Helgrind does not follow the timed lock that CBC's calls take; with a plain lock in its place
/// it reports no race.)
std::timed_mutex& coin_turn();

}  // namespace rebarcut
