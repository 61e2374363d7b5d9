/*
 * Evaluates the easing curves and converts eases to and from their names. EvaluateEase is a pure
 * formula per curve; the name functions and the scene reader share one table indexed by the
 * enumerator's value.
 */
#include "engine/tween/ease.h"

#include <array>
#include <cmath>
#include <numbers>

namespace fw {
namespace {

// The usual overshoot of the Back curves: about 10% past the end.
constexpr float kBack = 1.70158f;
// Comes to about 2.595, used by both halves of InOutBack.
constexpr float kBackInOut = kBack * 1.525f;
constexpr float kPi = std::numbers::pi_v<float>;

// The order must match the enumerators of Ease, since the position in this table is cast to and
// from the enum.
constexpr std::array<std::string_view, 10> kNames = {"Linear",    "InQuad", "OutQuad", "InOutQuad", "InSine",
                                                      "OutSine",   "InOutSine", "InBack", "OutBack", "InOutBack"};

}  // namespace

float EvaluateEase(Ease ease, float t) {
  switch (ease) {
    case Ease::Linear:
      return t;
    case Ease::InQuad:
      return t * t;
    case Ease::OutQuad:
      return t * (2.0f - t);
    case Ease::InOutQuad:
      if (t < 0.5f) return 2.0f * t * t;
      // The first half mirrored: both formulas give 0.5 at t = 0.5, and t = 0.75 gives 0.875.
      return 1.0f - (2.0f - 2.0f * t) * (2.0f - 2.0f * t) * 0.5f;
    case Ease::InSine:
      return 1.0f - std::cos(t * kPi * 0.5f);
    case Ease::OutSine:
      return std::sin(t * kPi * 0.5f);
    case Ease::InOutSine:
      return 0.5f * (1.0f - std::cos(kPi * t));
    case Ease::InBack:
      return t * t * ((kBack + 1.0f) * t - kBack);
    case Ease::OutBack: {
      float u = t - 1.0f;
      // At t = 0.5, u is -0.5 and the result is about 1.088, already past the end.
      return 1.0f + u * u * ((kBack + 1.0f) * u + kBack);
    }
    case Ease::InOutBack: {
      float u = 2.0f * t;
      if (u < 1.0f) return 0.5f * u * u * ((kBackInOut + 1.0f) * u - kBackInOut);
      // Shifts the second half from 1..2 to -1..0, so the curve ends at u = 0 with exactly 1.
      u -= 2.0f;
      return 0.5f * (u * u * ((kBackInOut + 1.0f) * u + kBackInOut) + 2.0f);
    }
  }
  // Reached only by a value outside the enum, which then acts as Linear; EaseName falls back the
  // same way.
  return t;
}

std::string_view EaseName(Ease ease) {
  auto i = static_cast<size_t>(ease);
  return i < kNames.size() ? kNames[i] : std::string_view("Linear");
}

std::optional<Ease> ParseEase(std::string_view name) {
  for (size_t i = 0; i < kNames.size(); ++i)
    if (kNames[i] == name) return static_cast<Ease>(i);
  return std::nullopt;
}

Status FieldTraits<Ease>::Read(const Json& j, Ease& out, const FieldContext& ctx) {
  if (j.is_string()) {
    if (auto e = ParseEase(j.get<std::string>())) {
      out = *e;
      return {};
    }
  } else if (j.is_number_integer()) {
    int64_t i = j.get<int64_t>();
    // Checked before the cast, so -1 or 10 ends in the type error below.
    if (i >= 0 && i < static_cast<int64_t>(kNames.size())) {
      out = static_cast<Ease>(i);
      return {};
    }
  }
  return detail::TypeError(ctx, "an ease name (Linear, InQuad, OutQuad, InOutQuad, InSine, OutSine, InOutSine, InBack, OutBack, InOutBack)", j);
}

}  // namespace fw
