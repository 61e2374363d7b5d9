/*
 * Builds input events and converts them to and from JSON objects. ToJson writes the type as a name
 * plus the fields that type uses, and FromJson looks the name up in the same table, so both
 * directions agree on names and on which types carry a position. A wrongly typed number or a
 * missing position turns the whole event into an error, never a half-filled one.
 */
#include "engine/input/input_event.h"

#include <array>

#include <fmt/format.h>

namespace fw {
namespace {

// Indexed by the enum's numeric value, so the order must match InputEventType entry for entry. The
// strings are also the file format: renaming one makes existing recordings of that event
// unreadable.
constexpr std::array<std::string_view, 16> kTypeNames = {
    "touchDown", "touchMove",  "touchUp",    "touchCancel",   "mouseDown",   "mouseUp", "mouseMove", "wheel",
    "keyDown",   "keyUp",      "padAdded",   "padRemoved",    "padButtonDown", "padButtonUp", "padAxis", "focusLost"};

bool HasPosition(InputEventType t) {
  switch (t) {
    case InputEventType::TouchDown:
    case InputEventType::TouchMove:
    case InputEventType::TouchUp:
    case InputEventType::TouchCancel:
    case InputEventType::MouseDown:
    case InputEventType::MouseUp:
    case InputEventType::MouseMove:
    case InputEventType::MouseWheel:
      return true;
    default:
      return false;
  }
}

}  // namespace

InputEvent InputEvent::Touch(InputEventType type, int64_t finger, glm::vec2 position) {
  InputEvent e;
  e.type = type;
  e.id = finger;
  e.position = position;
  return e;
}

InputEvent InputEvent::Mouse(InputEventType type, int button, glm::vec2 position) {
  InputEvent e;
  e.type = type;
  e.id = button;
  e.position = position;
  return e;
}

InputEvent InputEvent::Key(InputEventType type, int scancode) {
  InputEvent e;
  e.type = type;
  e.id = scancode;
  return e;
}

std::string_view InputEvent::TypeName(InputEventType type) { return kTypeNames[static_cast<size_t>(type)]; }

nlohmann::json InputEvent::ToJson() const {
  nlohmann::json j;
  j["t"] = TypeName(type);
  // These three types read back with the default id 0.
  if (type != InputEventType::FocusLost && type != InputEventType::MouseMove && type != InputEventType::MouseWheel)
    j["id"] = id;
  if (HasPosition(type)) j["p"] = {position.x, position.y};
  if (type == InputEventType::PadButtonDown || type == InputEventType::PadButtonUp || type == InputEventType::PadAxis)
    j["code"] = code;
  if (type == InputEventType::PadAxis) j["v"] = value;
  if (type == InputEventType::PadAdded) j["name"] = name;
  return j;
}

Result<InputEvent> InputEvent::FromJson(const nlohmann::json& j) {
  if (!j.is_object() || !j.contains("t") || !j["t"].is_string()) return MakeError("an event needs a type \"t\"");
  InputEvent e;
  std::string t = j["t"].get<std::string>();
  // The index where the search stops is the enum value: "mouseUp" stops at 5, which is MouseUp.
  size_t i = 0;
  while (i < kTypeNames.size() && kTypeNames[i] != t) ++i;
  if (i == kTypeNames.size()) return MakeError(fmt::format("unknown event type \"{}\"", t));
  e.type = static_cast<InputEventType>(i);
  if (j.contains("id")) {
    if (!j["id"].is_number_integer()) return MakeError("\"id\" must be an integer");
    e.id = j["id"].get<int64_t>();
  }
  if (HasPosition(e.type)) {
    // A missing "p" becomes a JSON null, which fails the array test below, so absent and malformed
    // positions share one error.
    const auto& p = j.contains("p") ? j["p"] : nlohmann::json();
    if (!p.is_array() || p.size() != 2 || !p[0].is_number() || !p[1].is_number())
      return MakeError(fmt::format("a {} event needs a position \"p\": [x, y]", t));
    e.position = {p[0].get<float>(), p[1].get<float>()};
  }
  if (j.contains("code")) {
    if (!j["code"].is_number_integer()) return MakeError("\"code\" must be an integer");
    e.code = j["code"].get<int>();
  }
  if (j.contains("v")) {
    if (!j["v"].is_number()) return MakeError("\"v\" must be a number");
    e.value = j["v"].get<float>();
  }
  // Unlike the fields above, a name of the wrong type is ignored and the event is kept.
  if (j.contains("name") && j["name"].is_string()) e.name = j["name"].get<std::string>();
  return e;
}

}  // namespace fw
