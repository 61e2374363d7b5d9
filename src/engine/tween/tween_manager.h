#pragma once
#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/engine_system.h"
#include "engine/core/object.h"
#include "engine/tween/ease.h"
#include "engine/tween/tween.h"

namespace fw {

class Engine;
class TweenAnimation;

/// Owns and advances every live tween. Runs in AfterUpdate: after Update, delayed calls and
/// routines, before LateUpdate, so LateUpdate (cameras, UI layout) sees this frame's values.
/// Tweens follow game time (frozen at time scale 0) unless they ignore the time scale, then
/// they follow unscaled time; either way one frame moves a tween by at most
/// Time::maximumDeltaTime. A tween first advances on the frame after the one it was created
/// or restarted in, so a 1 s tween started in an Update completes 60 frames later at 60 fps.
/// A tween whose target or link is destroyed is dropped on its next update without any
/// callback or log line. Game code uses fw::Tweens and handles rather than this class.
/// Main thread only.
class TweenManager final : public EngineSystem {
 public:
  explicit TweenManager(Engine& engine);
  ~TweenManager() override;
  TweenManager(const TweenManager&) = delete;
  TweenManager& operator=(const TweenManager&) = delete;

  const char* name() const override { return "TweenManager"; }
  void AfterUpdate() override;

  /// The manager of the current engine, or null when it has none.
  static TweenManager* Current();
  Engine& engine() const { return m_engine; }

  /// The ease of tweens created from now on without SetEase (OutQuad at first).
  Ease defaultEase() const { return m_defaultEase; }
  void SetDefaultEase(Ease ease) { m_defaultEase = ease; }

  // Creation, for fw::Tweens.
  uint64_t NextHandle();
  /// Takes a new tween, applying the defaults; it first advances on the next frame.
  Tween& Add(std::unique_ptr<Tween> tween);
  /// The live tween with this handle (tweens inside sequences included), or null.
  Tween* Find(uint64_t handle) const;
  /// Hands a tweener over to a sequence: it must be live, not nested and not started yet.
  std::unique_ptr<Tween> TakeForSequence(uint64_t handle);

  // Control of one top-level tween; tweens inside a sequence follow their sequence.
  void Play(Tween& tween);
  void Pause(Tween& tween);
  /// Back to position 0 (delay included) and playing.
  void Restart(Tween& tween);
  /// Back to position 0 and paused.
  void Rewind(Tween& tween);
  /// To the end of its last loop (an endless tween: of its current loop), firing OnComplete.
  void Complete(Tween& tween);
  /// Removes it, completing it first when asked; fires OnKill.
  void Kill(Tween& tween, bool complete = false);

  // Control by id. A scope (an object, or a component standing for its object) limits the
  // call to tweens whose target or link is that object or one of its components, and to the
  // TweenAnimations on it. Each returns the number of tweens touched.
  int Play(std::string_view id, const Object* scope = nullptr);
  int Pause(std::string_view id, const Object* scope = nullptr);
  /// Also recreates the tween of a matching TweenAnimation whose tween was auto-killed.
  int Restart(std::string_view id, const Object* scope = nullptr);
  int Rewind(std::string_view id, const Object* scope = nullptr);
  int Complete(std::string_view id, const Object* scope = nullptr);
  int Kill(std::string_view id, bool complete = false, const Object* scope = nullptr);
  /// Every tween of the scope object, whatever its id.
  int KillTweensOf(const Object* scope, bool complete = false);
  bool IsPlaying(std::string_view id) const;

  /// Live top-level tweens (a sequence counts once).
  size_t ActiveCount() const;

  /// TweenAnimations announce themselves so that restarts by id can revive them.
  void RegisterAnimation(TweenAnimation* animation);
  void UnregisterAnimation(TweenAnimation* animation);

 private:
  template <class F>
  int ForEachMatching(std::string_view id, const Object* scope, F&& f);
  void Flush();
  void AfterCompletion(Tween& tween);
  void DropSilently(Tween& tween);

  Engine& m_engine;
  std::vector<std::unique_ptr<Tween>> m_tweens;   // top level; null where one moved into a sequence
  std::vector<std::unique_ptr<Tween>> m_pending;  // created during an update
  std::unordered_map<uint64_t, Tween*> m_lookup;
  std::vector<Ref<TweenAnimation>> m_animations;
  Ease m_defaultEase = Ease::OutQuad;
  bool m_updating = false;
  bool m_needsFlush = false;  // something was killed or moved into a sequence
};

/// Adds the tween system to an engine; call once, after creating the Engine.
TweenManager& AddTweenSystem(Engine& engine);

}  // namespace fw
