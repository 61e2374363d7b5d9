#include "engine/core/log_redaction.h"

namespace fw {

std::string RedactUrlCredentials(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t pos = 0;
  while (pos < text.size()) {
    size_t scheme = text.find("://", pos);
    if (scheme == std::string_view::npos) break;
    size_t authority = scheme + 3;
    // The authority ends at the path, query, fragment or the end of the word.
    size_t end = text.find_first_of("/?# \t\r\n\"'<>", authority);
    if (end == std::string_view::npos) end = text.size();
    size_t at = text.rfind('@', end == 0 ? 0 : end - 1);
    out.append(text.substr(pos, authority - pos));
    if (at != std::string_view::npos && at >= authority && at < end) {
      out.append("***");
      out.append(text.substr(at, end - at));
    } else {
      out.append(text.substr(authority, end - authority));
    }
    pos = end;
  }
  out.append(text.substr(std::min(pos, text.size())));
  return out;
}

}  // namespace fw
