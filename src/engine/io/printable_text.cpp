/*
 * Escapes text byte by byte for logging. The limit counts input bytes, so 200 control bytes become
 * 800 characters before the dots.
 */
#include "engine/io/printable_text.h"

#include <fmt/format.h>

namespace fw {

std::string PrintableText(std::string_view text, size_t maxLength) {
  std::string out;
  out.reserve(std::min(text.size(), maxLength) + 8);
  size_t i = 0;
  for (; i < text.size() && i < maxLength; ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c >= 0x7f)
      out += fmt::format("\\x{:02x}", c);
    else
      out += static_cast<char>(c);
  }
  if (i < text.size()) out += "...";
  return out;
}

}  // namespace fw
