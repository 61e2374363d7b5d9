#pragma once
#include <optional>
#include <string_view>

#include "engine/core/type_info.h"

namespace fw {

/// Easing curves: progress 0..1 in, eased progress out (0 at 0, 1 at 1; the Back curves
/// overshoot on the way). Tweens created without SetEase use TweenManager::defaultEase(),
/// OutQuad unless changed: it starts fast and settles softly, which suits most UI motion.
enum class Ease {
  Linear,
  InQuad,
  OutQuad,
  InOutQuad,
  InSine,
  OutSine,
  InOutSine,
  InBack,
  OutBack,
  InOutBack,
};

/// The eased value at progress t. t outside [0, 1] is extrapolated by the same formula.
float EvaluateEase(Ease ease, float t);
/// "OutQuad" for Ease::OutQuad.
std::string_view EaseName(Ease ease);
/// The ease with that name (case-sensitive, as EaseName writes it).
std::optional<Ease> ParseEase(std::string_view name);

/// Scene files write eases by name ("OutBack"); the enumerator index is accepted too.
template <>
struct FieldTraits<Ease> {
  static Status Read(const Json& j, Ease& out, const FieldContext& ctx);
};

}  // namespace fw
