#pragma once
#include <cstdint>
#include <functional>

namespace fw {

/// One vibration as asked for and where it went.
struct HapticPulse {
  enum class Output { Log, Controller };
  int64_t milliseconds = 0;
  int amplitude = 255;  ///< 1..255
  Output output = Output::Log;
};

/// Vibration. On the desktop a pulse drives the rumble motors of the first attached game
/// controller and is otherwise written to the log (a desktop has no vibrator). The controller
/// subsystem of SDL is started on the first pulse, without video; if it cannot start, or the
/// current engine is headless, pulses are only logged. Main thread only.
class Haptics {
 public:
  using Recorder = std::function<void(const HapticPulse&)>;

  /// Vibrates for `milliseconds` (capped at 10 s). `amplitude` 1..255, or -1 for the strongest
  /// (255). A length of 0 or less does nothing.
  static void Vibrate(int64_t milliseconds, int amplitude = -1);
  /// Sees every pulse after it was played or logged (tests); an empty function removes it.
  static void SetRecorder(Recorder recorder);
  /// Closes the controller and stops SDL's controller subsystem if Vibrate started it.
  static void Shutdown();
};

}  // namespace fw
