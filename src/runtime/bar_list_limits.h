#pragma once

namespace rebarcut {

/// Most stock lengths and piece lengths a bar list may hold; the readers and every wording of
/// the errors take them from here.
inline constexpr int max_stocks = 50;
inline constexpr int max_pieces = 100;

}  // namespace rebarcut
