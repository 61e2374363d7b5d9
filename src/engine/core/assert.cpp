/*
 * Sends failed assertions to one process-wide hook, or logs and aborts when none is set. If the
 * hook returns, execution continues past the failed check.
 */
#include "engine/core/assert.h"

#include <cstdlib>

#include "engine/core/log.h"

namespace fw {
namespace {
AssertHook& Hook() {
  static AssertHook hook;
  return hook;
}
}  // namespace

AssertHook SetAssertHook(AssertHook hook) {
  AssertHook old = std::move(Hook());
  Hook() = std::move(hook);
  return old;
}

void AssertFailed(std::string_view expr, std::string_view msg, const char* file, int line) {
  if (Hook()) {
    Hook()(expr, msg, file, line);
    return;
  }
  Log::Error("assertion failed: {} ({}) at {}:{}", expr, msg, file, line);
  // Abort runs no destructors, so the log is flushed first.
  Log::Flush();
  std::abort();
}

}  // namespace fw
