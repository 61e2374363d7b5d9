#pragma once
#include <string>
#include <string_view>

namespace fw {

/// The text with the user-info part of every URL in it ("https://user:pass@host/") replaced by
/// "***" ("https://***@host/"), so that no password given in an address reaches a log.
std::string RedactUrlCredentials(std::string_view text);

}  // namespace fw
