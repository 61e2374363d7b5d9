#pragma once

namespace fw {

/// Static state that belongs to one run of the game rather than to the process (flags that
/// outlive scene loads, hooks and tunings a run installs): its owner registers a reset back to
/// the starting values once, from a static initialiser, and every Engine runs all of them when
/// it is constructed. A simulated race or a test then starts where a fresh process would,
/// whatever the engine before it left behind. Main thread.
class RunStatics {
 public:
  /// Returns a token for the static initialiser to keep; resets run in registration order.
  static int Register(void (*reset)());
  /// Runs every registered reset (the Engine's constructor calls it).
  static void ResetAll();
};

}  // namespace fw

#define FW_RUN_STATIC_CONCAT_(a, b) a##b
#define FW_RUN_STATIC_CONCAT(a, b) FW_RUN_STATIC_CONCAT_(a, b)
/// At namespace scope in the owner's .cpp: FW_RESET_WITH_EACH_ENGINE([] { s_flag = false; });
#define FW_RESET_WITH_EACH_ENGINE(reset) \
  static const int FW_RUN_STATIC_CONCAT(fw_run_static_reset_, __LINE__) = ::fw::RunStatics::Register(reset)
