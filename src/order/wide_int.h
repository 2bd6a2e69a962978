#pragma once

namespace rebarcut {

/// A 128-bit integer, so that products of 64-bit counts and lengths cannot overflow.
__extension__ typedef __int128 Wide;

}  // namespace rebarcut
