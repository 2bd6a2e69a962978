#pragma once

#include <functional>
#include <string_view>

namespace rebarcut {

/// Takes a file's successive pieces, in order: the writers of long outputs hand them on a piece
/// at a time rather than holding the whole.
using TextSink = std::function<void(std::string_view)>;

}  // namespace rebarcut
