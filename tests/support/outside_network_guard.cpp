// Tests never reach the outside network: every test executable lets web requests go to this
// machine only. A request anywhere else fails unsent, as offline, and fails the running test,
// so a test that forgot to point a service (the connectivity probe's default host, an upload
// address) at a local server says so instead of quietly asking the internet.
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "engine/net/network.h"
#include "engine/net/web_url.h"

namespace {

bool IsThisMachine(std::string_view url) {
  auto parsed = fw::ParseWebUrl(url, {"http", "https"});
  if (!parsed.ok()) return true;  // refused later as a bad address, never sent
  const std::string& host = parsed.value().host;
  return host == "localhost" || host.rfind("127.", 0) == 0 || host == "[::1]" || host == "::1";
}

[[maybe_unused]] const bool kGuarded = [] {
  fw::Network::SetRequestGuard([](std::string_view url) {
    if (IsThisMachine(url)) return true;
    ADD_FAILURE() << "a test reached for the outside network: " << fw::PrintableUrl(url)
                  << " (point the service at a fw::testing::HttpTestServer, or go offline)";
    return false;
  });
  return true;
}();

}  // namespace
