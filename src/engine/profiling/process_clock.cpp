/*
 * Uses the steady clock, so changing the system time cannot move the uptime backwards.
 */
#include "engine/profiling/process_clock.h"

#include <chrono>

namespace fw {
namespace {
const auto g_processStart = std::chrono::steady_clock::now();
}

double ProcessUptimeSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - g_processStart).count();
}

}  // namespace fw
