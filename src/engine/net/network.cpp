/*
 * Decides whether a request may go out: the atomic offline flag is tested first and, when set,
 * refuses without calling the guard.
 */
#include "engine/net/network.h"

#include <atomic>

namespace fw {
namespace {
std::atomic<bool> g_offline{false};
// Built on first use, so static initialisers elsewhere can already set it.
Network::RequestGuard& Guard() {
  static Network::RequestGuard guard;
  return guard;
}
}  // namespace

void Network::SetOfflineOverride(bool offline) { g_offline.store(offline); }
bool Network::OfflineOverride() { return g_offline.load(); }

void Network::SetRequestGuard(RequestGuard guard) { Guard() = std::move(guard); }

bool Network::MaySend(std::string_view url) {
  if (OfflineOverride()) return false;
  const RequestGuard& guard = Guard();
  return !guard || guard(url);
}

}  // namespace fw
