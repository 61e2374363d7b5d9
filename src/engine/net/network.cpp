/*
 * Keeps one process-wide offline flag, atomic so threads can share it without a lock.
 */
#include "engine/net/network.h"

#include <atomic>

namespace fw {
namespace {
std::atomic<bool> g_offline{false};
}

void Network::SetOfflineOverride(bool offline) { g_offline.store(offline); }
bool Network::OfflineOverride() { return g_offline.load(); }

}  // namespace fw
