#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/object.h"
#include "engine/tween/ease.h"
#include "engine/tween/tween_types.h"

namespace fw {

/// One animation owned by the TweenManager: a tweener (one property) or a sequence of tweeners.
/// Game code holds a TweenHandle, never a Tween. A position is seconds on the tween's own clock
/// with its delay included: position 0 is the creation (or last restart), delay + loops x
/// duration the end. Main thread only.
class Tween {
 public:
  using Callback = std::function<void()>;

  explicit Tween(uint64_t handle) : m_handle(handle) {}
  virtual ~Tween() = default;
  Tween(const Tween&) = delete;
  Tween& operator=(const Tween&) = delete;

  uint64_t handle() const { return m_handle; }
  virtual bool isSequence() const { return false; }

  /// One loop, the delay excluded.
  virtual double LoopDuration() const = 0;
  /// Loops to play: at least 1, or -1 for endless. A tween of no duration plays once.
  int EffectiveLoops() const;
  /// The delay plus every loop; infinity for endless loops.
  double FullDuration() const;

  /// Moves the tween to a position, writing the property and firing callbacks that the move
  /// passes. Returns false when a target is gone; the tween must then be dropped silently.
  virtual bool Goto(double position) = 0;
  /// Back to position 0. Values return to their start where the tween had already started, and
  /// OnStart, OnStepComplete and OnComplete will fire again. False when a target is gone.
  virtual bool Rewind() = 0;

  /// The target and the link, where set, still exist.
  bool TargetsAlive() const {
    return (!m_hasTarget || m_target.IsValid()) && (!m_hasLink || m_link.IsValid());
  }
  /// True when the target or the link is this object or a component of it.
  bool BelongsTo(const Object* object) const;

  // Settings. Changing them while the tween runs takes effect on its next update.
  const std::string& id() const { return m_id; }
  void SetId(std::string id) { m_id = std::move(id); }
  /// The tween lives while these exist: a target or link set empty (already gone) drops it.
  void SetTarget(Ref<Object> target) { m_target = target; m_hasTarget = true; }
  void SetLink(Ref<Object> link) { m_link = link; m_hasLink = true; }
  Ease ease() const { return m_ease; }
  void SetEase(Ease ease) { m_ease = ease; }
  float delay() const { return m_delay; }
  void SetDelay(float seconds) { m_delay = seconds > 0 ? seconds : 0; }
  int loops() const { return m_loops; }
  LoopType loopType() const { return m_loopType; }
  void SetLoops(int loops, LoopType type) { m_loops = loops < 0 ? -1 : (loops == 0 ? 1 : loops); m_loopType = type; }
  bool autoKill() const { return m_autoKill; }
  void SetAutoKill(bool autoKill) { m_autoKill = autoKill; }
  bool ignoreTimeScale() const { return m_ignoreTimeScale; }
  void SetIgnoreTimeScale(bool ignore) { m_ignoreTimeScale = ignore; }

  struct Callbacks {
    Callback onStart;         ///< each time it leaves its delay after creation or a restart
    Callback onUpdate;        ///< after every update that wrote values
    Callback onStepComplete;  ///< at the end of every loop
    Callback onComplete;      ///< once, at the end of the last loop
    Callback onKill;          ///< when killed or removed after completing; not when its target died
  };
  Callbacks& callbacks() { return m_callbacks; }

  // State, driven by the TweenManager.
  double elapsed() const { return m_elapsed; }
  int completedLoops() const { return m_loopsDone; }
  bool complete() const { return m_complete; }
  bool playing() const { return m_playing; }
  void SetPlaying(bool playing) { m_playing = playing; }
  bool killed() const { return m_killed; }
  void MarkKilled() { m_killed = true; }
  bool nested() const { return m_nested; }
  void MarkNested() { m_nested = true; }
  /// The frame during which the tween was created or restarted; it first advances on the next.
  uint64_t holdFrame() const { return m_holdFrame; }
  void SetHoldFrame(uint64_t frame) { m_holdFrame = frame; }
  /// Forces the completed state (completing an endless tween); fires OnComplete once.
  void ForceComplete();

 protected:
  /// Runs a callback; false when it killed this tween, so the caller stops touching it.
  bool Fire(const Callback& callback) {
    if (callback) callback();
    return !m_killed;
  }

  uint64_t m_handle;
  Callbacks m_callbacks;
  std::string m_id;
  Ref<Object> m_target;
  Ref<Object> m_link;
  bool m_hasTarget = false;
  bool m_hasLink = false;
  Ease m_ease = Ease::OutQuad;
  float m_delay = 0;
  int m_loops = 1;
  LoopType m_loopType = LoopType::Restart;
  bool m_autoKill = true;
  bool m_ignoreTimeScale = false;

  double m_elapsed = 0;
  int m_loopsDone = 0;
  bool m_startFired = false;
  bool m_complete = false;
  bool m_playing = true;
  bool m_killed = false;
  bool m_nested = false;
  uint64_t m_holdFrame = 0;
};

/// Slack on time comparisons: frame steps are floats, summed in doubles.
inline constexpr double kTweenEpsilon = 1e-5;

}  // namespace fw
