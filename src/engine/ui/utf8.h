#pragma once
#include <string>
#include <string_view>

namespace fw::ui {

/// Code points of a UTF-8 string; malformed bytes become U+FFFD so bad text still shows.
std::u32string DecodeUtf8(std::string_view text);

}  // namespace fw::ui
