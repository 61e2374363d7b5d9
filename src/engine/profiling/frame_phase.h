#pragma once

namespace fw {

/// What the main thread is doing right now, for the frame watchdog's report of a stuck frame.
/// Set it with string literals (the pointer is kept, not the text). Thread-safe.
class FramePhase {
 public:
  static void Set(const char* phase);
  static const char* Get();
};

}  // namespace fw
