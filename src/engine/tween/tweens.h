#pragma once
#include <functional>
#include <memory>
#include <string_view>
#include <type_traits>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/object.h"
#include "engine/tween/sequence_handle.h"
#include "engine/tween/tween_handle.h"
#include "engine/tween/tween_types.h"
#include "engine/tween/value_tweener.h"

namespace fw {

class GameObject;

/// Creates and controls tweens on the current engine's TweenManager. Durations and delays are
/// seconds of game time (or unscaled time with SetUpdate(true)). A tween reads its start value
/// when its delay is over, plays with TweenManager::defaultEase() unless SetEase says
/// otherwise, and is removed when it completes unless SetAutoKill(false). Main thread only.
///
/// Properties of other subsystems (a UI image's fill amount, a rectangle's anchored position,
/// a camera's field of view) are tweened with To(target, getter, setter, end, duration): the
/// target is checked before every get and set, so the lambdas may dereference a Ref to it.
/// The UI subsystem wraps them in one-liners, e.g.
///   TweenHandle FillAmount(Ref<UiImage> img, float end, float s) {
///     return Tweens::To(img, [img] { return img->fillAmount; }, [img](float v) { img->fillAmount = v; }, end, s);
///   }
class Tweens {
 public:
  /// Tweens a variable that outlives the tween (a member of a long-lived system, a test
  /// local). In components prefer the target overload, so that the tween dies with them.
  template <TweenValue T>
  static TweenHandle To(T& value, std::type_identity_t<T> end, float duration) {
    T* p = &value;
    return Add(std::make_unique<ValueTweener<T>>(NextHandle(), [p] { return *p; }, [p](T v) { *p = v; }, end, duration), {});
  }
  /// Tweens a property through a getter and a setter; the type of `end` picks the value type
  /// (float, vec2, vec3, vec4). An empty target means none is checked.
  template <TweenValue T>
  static TweenHandle To(Ref<Object> target, std::type_identity_t<std::function<T()>> get,
                        std::type_identity_t<std::function<void(T)>> set, T end, float duration) {
    return Add(std::make_unique<ValueTweener<T>>(NextHandle(), std::move(get), std::move(set), end, duration), target);
  }
  /// A float from `from` to `to`, handed to onUpdate on every update.
  static TweenHandle Value(float from, float to, float duration, std::function<void(float)> onUpdate);

  // Transforms. The target object is required; a destroyed one ends the tween silently.
  static TweenHandle Move(Ref<GameObject> target, glm::vec3 end, float duration);
  static TweenHandle LocalMove(Ref<GameObject> target, glm::vec3 end, float duration);
  static TweenHandle Scale(Ref<GameObject> target, glm::vec3 end, float duration);
  static TweenHandle Scale(Ref<GameObject> target, float end, float duration);
  /// To Euler angles in degrees (world rotation).
  static TweenHandle Rotate(Ref<GameObject> target, glm::vec3 endEuler, float duration,
                            RotateMode mode = RotateMode::Fast);
  static TweenHandle LocalRotate(Ref<GameObject> target, glm::vec3 endEuler, float duration,
                                 RotateMode mode = RotateMode::Fast);
  /// A rotation held elsewhere (a UI rectangle), through a getter and a setter.
  static TweenHandle Rotation(Ref<Object> target, std::function<glm::quat()> get,
                              std::function<void(const glm::quat&)> set, glm::vec3 endEuler, float duration,
                              RotateMode mode = RotateMode::Fast);

  /// An empty sequence to Append / Join / Insert into, in the frame it was created in.
  static SequenceHandle Sequence();

  // By id, everywhere. Each returns the number of tweens touched.
  static int Play(std::string_view id);
  static int Pause(std::string_view id);
  /// Also rebuilds auto-killed TweenAnimation tweens with this id.
  static int Restart(std::string_view id);
  static int Rewind(std::string_view id);
  static int Complete(std::string_view id);
  static int Kill(std::string_view id, bool complete = false);

  // By id, on one object: tweens whose target or link is the object or one of its
  // components, and the TweenAnimations on it. A component scope stands for its object.
  static int Play(Ref<Object> scope, std::string_view id);
  static int Pause(Ref<Object> scope, std::string_view id);
  static int Restart(Ref<Object> scope, std::string_view id);
  static int Rewind(Ref<Object> scope, std::string_view id);
  static int Kill(Ref<Object> scope, std::string_view id, bool complete = false);
  /// Every tween of an object, whatever its id.
  static int KillTweensOf(Ref<Object> scope, bool complete = false);

  static bool IsPlaying(std::string_view id);
  /// Live top-level tweens.
  static size_t ActiveCount();

 private:
  static uint64_t NextHandle();
  static TweenHandle Add(std::unique_ptr<Tween> tween, Ref<Object> target);
  static TweenHandle AddRequired(std::unique_ptr<Tween> tween, Ref<Object> target);
};

}  // namespace fw
