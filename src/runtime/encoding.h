#pragma once

namespace rebarcut {

/// How a text file of ours is stored: UTF-8, or Big5 for older Traditional Chinese tools.
enum class Encoding { utf8, big5 };

/// The encoding's name as people know it: "UTF-8", "Big5".
const char* encoding_name(Encoding encoding);

}  // namespace rebarcut
