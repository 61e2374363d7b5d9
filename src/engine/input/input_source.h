#pragma once
#include <cstdint>
#include <vector>

#include "engine/input/input_event.h"

namespace fw {

/// Something that produces input events frame by frame instead of a device: scripted input of
/// tests and headless runs, the replay of a recorded file.
class InputSource {
 public:
  virtual ~InputSource() = default;
  /// Appends this frame's events. frame counts from 0 (the first frame the source is polled);
  /// seconds is the real time since that frame.
  virtual void Poll(uint64_t frame, double seconds, std::vector<InputEvent>& out) = 0;
  /// True once the source has nothing more to give.
  virtual bool finished() const = 0;
};

}  // namespace fw
