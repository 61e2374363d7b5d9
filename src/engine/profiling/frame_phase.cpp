/*
 * Keeps the current phase label in one process-wide atomic pointer, readable from another thread
 * while Set replaces it.
 */
#include "engine/profiling/frame_phase.h"

#include <atomic>

namespace fw {
namespace {
std::atomic<const char*> g_phase{"start-up"};
}

void FramePhase::Set(const char* phase) { g_phase.store(phase ? phase : "", std::memory_order_relaxed); }
const char* FramePhase::Get() { return g_phase.load(std::memory_order_relaxed); }

}  // namespace fw
