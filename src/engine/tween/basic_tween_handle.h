#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/object.h"
#include "engine/tween/ease.h"
#include "engine/tween/tween_types.h"

namespace fw {

class Tween;

/// What TweenHandle and SequenceHandle share: chainable settings, control and state of one
/// tween owned by the TweenManager. A handle is a plain id: copying or keeping it is safe, and
/// once the tween is gone (completed with auto-kill, killed, target destroyed) every call on it
/// does nothing and the queries read false / 0. Main thread only.
///
/// Callbacks run on the main thread inside the tween update. A callback that captures a
/// component should capture a Ref to it, or the tween should SetLink(component) so that it
/// dies with the component.
template <class Self>
class BasicTweenHandle {
 public:
  BasicTweenHandle() = default;
  explicit BasicTweenHandle(uint64_t handle) : m_handle(handle) {}

  uint64_t handle() const { return m_handle; }
  bool operator==(const BasicTweenHandle& other) const { return m_handle == other.m_handle; }

  // Settings, chainable: Tweens::Scale(icon, 1, 0.3f).SetEase(Ease::OutBack).SetDelay(0.1f).
  /// The id that Tweens::Restart(id), Kill(id)... find it by. Ids need not be unique.
  Self& SetId(std::string id);
  /// Sequences play their timeline linearly and ignore this.
  Self& SetEase(Ease ease);
  /// Seconds before it starts; counted once, not per loop.
  Self& SetDelay(float seconds);
  /// loops: how many times to play (-1 endless); Yoyo plays every second loop backwards.
  Self& SetLoops(int loops, LoopType type = LoopType::Restart);
  /// The object it animates: the tween stops silently once that is destroyed. Per-object
  /// calls (Tweens::Restart(object, id)...) find it through this.
  Self& SetTarget(Ref<Object> target);
  /// An owner it lives and dies with, besides its target (the component that made it).
  Self& SetLink(Ref<Object> owner);
  /// false keeps it after completing, so that it can be restarted (true by default).
  Self& SetAutoKill(bool autoKill);
  /// true: it follows unscaled time and runs on at time scale 0 (pause screens).
  Self& SetUpdate(bool ignoreTimeScale);
  Self& OnStart(std::function<void()> callback);
  Self& OnUpdate(std::function<void()> callback);
  Self& OnStepComplete(std::function<void()> callback);
  Self& OnComplete(std::function<void()> callback);
  Self& OnKill(std::function<void()> callback);

  // Control. On a tween inside a sequence these do nothing: control the sequence.
  void Play();
  void Pause();
  void TogglePause();
  /// From the beginning, delay included, and playing.
  void Restart();
  /// Back to the beginning and paused.
  void Rewind();
  /// Jumps to the end and fires OnComplete.
  void Complete();
  /// Removes the tween now (completing it first when asked) and fires OnKill.
  void Kill(bool complete = false);

  // State.
  /// The tween still exists (also when completed but kept by SetAutoKill(false)).
  bool IsActive() const;
  /// Exists, is not paused and has not completed.
  bool IsPlaying() const;
  bool IsComplete() const;
  /// Seconds played since the start or last restart, delay included.
  double Elapsed() const;
  /// Delay plus all loops (infinity when endless), or one loop only.
  double Duration(bool includeLoops = true) const;
  int CompletedLoops() const;

 protected:
  Tween* Find() const;
  Self& self() { return static_cast<Self&>(*this); }

  uint64_t m_handle = 0;
};

}  // namespace fw
