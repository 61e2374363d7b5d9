#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

#include "engine/core/result.h"

namespace fw {

enum class InputEventType : uint8_t {
  TouchDown,
  TouchMove,
  TouchUp,
  TouchCancel,
  MouseDown,
  MouseUp,
  MouseMove,
  MouseWheel,
  KeyDown,
  KeyUp,
  PadAdded,
  PadRemoved,
  PadButtonDown,
  PadButtonUp,
  PadAxis,
  FocusLost,
};

/// One input change after it has left its device: positions are already in screen pixels with
/// the origin at the bottom left. Live SDL events, scripted input and replayed files all come
/// down to these, so the frame logic never needs to know where input came from.
struct InputEvent {
  InputEventType type = InputEventType::TouchDown;
  /// Touch: the device's finger id. Mouse: button (0 left, 1 right, 2 middle, 3-4 extra).
  /// Key: SDL scancode. Pad: the controller's instance id.
  int64_t id = 0;
  /// Pad: SDL_GameControllerButton or SDL_GameControllerAxis.
  int code = 0;
  /// Pixels for pointers; scroll amount for the wheel.
  glm::vec2 position{0.0f};
  /// Pad axis value, -1..1 (triggers 0..1).
  float value = 0;
  /// Pad name (PadAdded).
  std::string name;

  static InputEvent Touch(InputEventType type, int64_t finger, glm::vec2 position);
  static InputEvent Mouse(InputEventType type, int button, glm::vec2 position);
  static InputEvent Key(InputEventType type, int scancode);

  bool operator==(const InputEvent&) const = default;

  nlohmann::json ToJson() const;
  static Result<InputEvent> FromJson(const nlohmann::json& j);
  static std::string_view TypeName(InputEventType type);
};

}  // namespace fw
