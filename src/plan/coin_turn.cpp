#include "plan/coin_turn.h"

namespace rebarcut {

std::timed_mutex& coin_turn() {
    static std::timed_mutex turn;
    return turn;
}

}  // namespace rebarcut
