#pragma once
#include <functional>
#include <string_view>

namespace fw {

/// Called when an engine invariant is broken (a bug in our code, never bad data).
/// The default hook logs and aborts; tests install one that throws or records.
using AssertHook = std::function<void(std::string_view expr, std::string_view msg, const char* file, int line)>;

/// Replaces the assert hook and returns the previous one. Main thread only.
AssertHook SetAssertHook(AssertHook hook);
void AssertFailed(std::string_view expr, std::string_view msg, const char* file, int line);

}  // namespace fw

#define FW_ASSERT(cond, msg)                                      \
  do {                                                            \
    if (!(cond)) ::fw::AssertFailed(#cond, (msg), __FILE__, __LINE__); \
  } while (0)
