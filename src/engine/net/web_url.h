#pragma once
#include <initializer_list>
#include <string>
#include <string_view>

#include "engine/core/result.h"

namespace fw {

/// The parts of an address that the request and opener code cares about.
struct WebUrl {
  std::string scheme;  ///< lower case: "http", "https", "file"
  std::string host;    ///< empty for file:// addresses
};

/// Checks an address before it goes anywhere near curl or the desktop's opener: printable
/// ASCII only (no blanks, no control characters), a scheme from `allowedSchemes` (compared
/// without regard to case) and a well-formed rest (a host for http and https). The error text
/// names the address (control characters shown escaped). Any thread.
Result<WebUrl> ParseWebUrl(std::string_view url, std::initializer_list<std::string_view> allowedSchemes);

/// The address with credentials ("user:pass@") shown as "***@", control and non-ASCII bytes
/// shown as \xNN and cut to a readable length, for log lines.
std::string PrintableUrl(std::string_view url);

}  // namespace fw
