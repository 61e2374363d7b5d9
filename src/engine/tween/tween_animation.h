#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/action_list.h"
#include "engine/core/component.h"
#include "engine/core/type_info.h"
#include "engine/tween/ease.h"
#include "engine/tween/tween_handle.h"
#include "engine/tween/tween_property.h"
#include "engine/tween/tween_types.h"

namespace fw {

/// A tween authored in a scene: one component per tween, on the object that owns it (panels
/// carry theirs and restart them by id). The tween is built when the component awakes, plays
/// at once unless autoPlay is off, and dies with the component or its target.
///
/// Kinds built in: "move" and "localMove" (endValue [x, y, z]), "scale" ([x, y, z] or one
/// number), "rotate" and "localRotate" (Euler degrees [x, y, z], rotateMode), and "value" (a
/// number; animates nothing, a timer for onComplete). Other subsystems add kinds with
/// RegisterPropertyKind; a kind the target cannot serve logs a warning and builds nothing.
///
///   {"type": "TweenAnimation", "tweenId": "win", "kind": "scale", "endValue": 1,
///    "duration": 0.3, "ease": "OutBack", "onComplete": [...]}
///
/// The tween's own id is `tweenId` ("id" names the component within its file).
class TweenAnimation final : public Component {
  FW_COMPONENT(TweenAnimation)

 public:
  /// Gives the property of a target object, or nullopt when the object cannot serve it
  /// (no UI image on it...).
  using PropertyFactory = std::function<std::optional<TweenProperty>(GameObject& target)>;

  std::string tweenId;
  Ref<GameObject> target;  ///< empty: this component's object
  std::string kind = "move";
  Json endValue;
  float duration = 1;
  float delay = 0;
  Ease ease = Ease::OutQuad;
  int loops = 1;  ///< -1: endless
  LoopType loopType = LoopType::Restart;
  RotateMode rotateMode = RotateMode::Fast;
  bool relative = false;
  bool from = false;  ///< play from endValue to the property's value at build time
  bool autoPlay = true;
  /// Off by default, so that a restart by id replays the same start and end values. With it
  /// on, a restart after completion builds a fresh tween from the property's current value.
  bool autoKill = false;
  bool ignoreTimeScale = false;
  ActionList onComplete;

  static void Describe(TypeBuilder<TweenAnimation>& t);

  void Awake() override;
  void OnDestroy() override;

  // This component's tween. Also callable by name from scene events.
  void Play();
  void Pause();
  void Restart();
  void Rewind();
  void Complete();
  void Kill();

  /// The tweens with this id on this component's object (its TweenAnimations and tweens that
  /// target it).
  void RestartById(const std::string& id);
  void PlayById(const std::string& id);
  void PauseById(const std::string& id);
  void RewindById(const std::string& id);
  /// The tweens with this id everywhere.
  void RestartAllById(const std::string& id);

  TweenHandle tween() const { return m_tween; }
  /// Builds the tween again if it is gone (auto-killed, killed). False when it cannot be built.
  bool EnsureTween();

  /// Adds an authored kind: the UI subsystem registers "fill", "anchoredPosition", "fade"...
  /// Process-wide; registering a name again replaces it; built-in names are reserved.
  static void RegisterPropertyKind(std::string name, PropertyFactory factory);
  static bool IsKnownKind(std::string_view name);

 private:
  TweenHandle Build(GameObject& object);
  void Warn(const std::string& message);

  TweenHandle m_tween;
  bool m_warned = false;
};

}  // namespace fw
