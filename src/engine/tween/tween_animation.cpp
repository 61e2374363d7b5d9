/*
 * Turns the authored fields of a component into a live tween and keeps the handle to it. Awake
 * registers the component with the TweenManager and builds the tween through EnsureTween and
 * Build; Play and Restart go through EnsureTween again, so they can bring back a tween that was
 * killed. Build picks the property by kind, first among the built-in names and then in the
 * process-wide table of factories, and applies the shared settings at the end. Authoring mistakes
 * log a warning and leave an empty handle.
 */
#include "engine/tween/tween_animation.h"

#include <array>
#include <cmath>
#include <map>

#include "engine/core/assert.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/tween/tween_manager.h"
#include "engine/tween/tweens.h"

namespace fw {
namespace {

// These names must match the branches in Build. A name listed here without a branch would end as
// an unknown kind, because RegisterPropertyKind refuses it too.
constexpr std::array<std::string_view, 6> kBuiltInKinds = {"move", "localMove", "scale", "rotate", "localRotate", "value"};

bool IsBuiltIn(std::string_view kind) {
  for (auto k : kBuiltInKinds)
    if (k == kind) return true;
  return false;
}

// A local static is created on first use, so kinds can be registered during static initialization
// in any order. The transparent std::less<> lets IsKnownKind search with a string_view.
std::map<std::string, TweenAnimation::PropertyFactory, std::less<>>& Kinds() {
  static std::map<std::string, TweenAnimation::PropertyFactory, std::less<>> kinds;
  return kinds;
}

/// `size` numbers as an array, or one number where that is allowed (size 1, uniform scale).
std::optional<glm::vec4> ReadEndValue(const Json& j, int size, bool uniform) {
  auto finite = [](const Json& v) { return v.is_number() && std::isfinite(v.get<double>()); };
  // A uniform number fills all the components, so a scale of 2 reads as (2, 2, 2, 2) and Build
  // uses the first three. A plain number goes into x, with the rest zero.
  if (finite(j) && (size == 1 || uniform)) return uniform ? glm::vec4(j.get<float>()) : glm::vec4(j.get<float>(), 0, 0, 0);
  // The length must match exactly; for size 1, an array holding one number passes as well.
  if (!j.is_array() || static_cast<int>(j.size()) != size) return std::nullopt;
  glm::vec4 out(0);
  for (int i = 0; i < size; ++i) {
    if (!finite(j[i])) return std::nullopt;
    out[i] = j[i].get<float>();
  }
  return out;
}

std::string Expected(int size, bool uniform) {
  if (size == 1) return "a number";
  std::string list = size == 2 ? "[x, y]" : size == 3 ? "[x, y, z]" : "[x, y, z, w]";
  return uniform ? list + " or one number" : list;
}

}  // namespace

void TweenAnimation::Describe(TypeBuilder<TweenAnimation>& t) {
  // The strings are the names used by scene data, such as "tweenId" in the header's example, so
  // renaming a member must leave its string as it is.
  t.Field("tweenId", &TweenAnimation::tweenId)
      .Field("target", &TweenAnimation::target)
      .Field("kind", &TweenAnimation::kind)
      .Field("endValue", &TweenAnimation::endValue)
      .Field("duration", &TweenAnimation::duration)
      .Field("delay", &TweenAnimation::delay)
      .Field("ease", &TweenAnimation::ease)
      .Field("loops", &TweenAnimation::loops)
      .Field("loopType", &TweenAnimation::loopType)
      .Field("rotateMode", &TweenAnimation::rotateMode)
      .Field("relative", &TweenAnimation::relative)
      .Field("from", &TweenAnimation::from)
      .Field("autoPlay", &TweenAnimation::autoPlay)
      .Field("autoKill", &TweenAnimation::autoKill)
      .Field("ignoreTimeScale", &TweenAnimation::ignoreTimeScale)
      .Field("onComplete", &TweenAnimation::onComplete)
      .Method("Play", &TweenAnimation::Play)
      .Method("Pause", &TweenAnimation::Pause)
      .Method("Restart", &TweenAnimation::Restart)
      .Method("Rewind", &TweenAnimation::Rewind)
      .Method("Complete", &TweenAnimation::Complete)
      .Method("Kill", &TweenAnimation::Kill)
      .Method("RestartById", &TweenAnimation::RestartById)
      .Method("PlayById", &TweenAnimation::PlayById)
      .Method("PauseById", &TweenAnimation::PauseById)
      .Method("RewindById", &TweenAnimation::RewindById)
      .Method("RestartAllById", &TweenAnimation::RestartAllById);
}

FW_REGISTER_COMPONENT(TweenAnimation)

void TweenAnimation::RegisterPropertyKind(std::string name, PropertyFactory factory) {
  FW_ASSERT(!IsBuiltIn(name), "that tween kind is built in");
  FW_ASSERT(factory != nullptr, "a tween kind needs a factory");
  // Repeats the assertions as a plain test, so a bad registration changes nothing where they do
  // not stop the program. Build tests the built-in names first, so an entry under one of them
  // would never be reached.
  if (IsBuiltIn(name) || !factory) return;
  Kinds()[std::move(name)] = std::move(factory);
}

bool TweenAnimation::IsKnownKind(std::string_view name) { return IsBuiltIn(name) || Kinds().count(name) > 0; }

void TweenAnimation::Awake() {
  TweenManager* manager = engine().GetSystem<TweenManager>();
  FW_ASSERT(manager, "TweenAnimation needs a TweenManager on the engine (fw::AddTweenSystem)");
  if (!manager) return;
  // Registered before the build, so that a restart by id can find this component and try again
  // even when no tween could be built now.
  manager->RegisterAnimation(this);
  EnsureTween();
}

void TweenAnimation::OnDestroy() {
  m_tween.Kill();
  if (auto* manager = engine().GetSystem<TweenManager>()) manager->UnregisterAnimation(this);
}

void TweenAnimation::Warn(const std::string& message) {
  // One flag serves every message: after the first warning, a different problem on the same
  // component is not logged either.
  if (m_warned) return;  // once per component: restarts by id would repeat it every time
  m_warned = true;
  Log::Write(LogLevel::Warning, gameObject()->name, fmt::format("TweenAnimation \"{}\": {}", tweenId, message));
}

bool TweenAnimation::EnsureTween() {
  if (m_tween.IsActive()) return true;
  if (!TweenManager::Current()) return false;
  // An authored target that has been destroyed since: nothing to animate, nothing to say.
  GameObject* object = target.id().generation != 0 ? target.Get() : gameObject();
  if (!object) return false;
  m_tween = Build(*object);
  return m_tween.IsActive();
}

TweenHandle TweenAnimation::Build(GameObject& object) {
  Ref<GameObject> ref(&object);
  TweenHandle h;
  if (kind == "move" || kind == "localMove" || kind == "scale") {
    bool uniform = kind == "scale";
    auto end = ReadEndValue(endValue, 3, uniform);
    if (!end) {
      Warn(fmt::format("kind \"{}\" needs an endValue of {}, got {}", kind, Expected(3, uniform), endValue.dump()));
      return {};
    }
    glm::vec3 e(*end);
    h = kind == "move" ? Tweens::Move(ref, e, duration)
        : kind == "localMove" ? Tweens::LocalMove(ref, e, duration)
                              : Tweens::Scale(ref, e, duration);
  } else if (kind == "rotate" || kind == "localRotate") {
    auto end = ReadEndValue(endValue, 3, false);
    if (!end) {
      Warn(fmt::format("kind \"{}\" needs an endValue of Euler degrees [x, y, z], got {}", kind, endValue.dump()));
      return {};
    }
    h = kind == "rotate" ? Tweens::Rotate(ref, glm::vec3(*end), duration, rotateMode)
                         : Tweens::LocalRotate(ref, glm::vec3(*end), duration, rotateMode);
  } else if (kind == "value") {
    auto end = ReadEndValue(endValue, 1, false);
    if (!end) {
      Warn(fmt::format("kind \"value\" needs an endValue of a number, got {}", endValue.dump()));
      return {};
    }
    // The tween has no setter to call. The target is there so that the timer ends with the object
    // and can be found through it.
    h = Tweens::Value(0, end->x, duration, {}).SetTarget(ref);
  } else {
    auto it = Kinds().find(kind);
    if (it == Kinds().end()) {
      Warn(fmt::format("unknown kind \"{}\"", kind));
      return {};
    }
    // The factory runs at each build, so it sees the object as it is now, and it may refuse by
    // returning nullopt.
    std::optional<TweenProperty> property = it->second(object);
    if (!property || !property->get || !property->set) {
      Warn(fmt::format("\"{}\" cannot serve the kind \"{}\"", object.name, kind));
      return {};
    }
    // Values travel in a vec4, so the size is held to 1 to 4. With size 2, an endValue of [3, 4]
    // becomes (3, 4, 0, 0).
    int size = std::clamp(property->size, 1, 4);
    auto end = ReadEndValue(endValue, size, false);
    if (!end) {
      Warn(fmt::format("kind \"{}\" needs an endValue of {}, got {}", kind, Expected(size, false), endValue.dump()));
      return {};
    }
    // A property without an owner of its own is tied to the target object, so the tween still has
    // something whose destruction ends it.
    Ref<Object> owner = property->owner.id().generation != 0 ? property->owner : Ref<Object>(ref);
    h = Tweens::To<glm::vec4>(owner, property->get, property->set, *end, duration);
  }

  // The link to this component ends the tween when the component goes. It also makes BelongsTo
  // match this component's object when the target is another one, which is how the calls by id
  // find the tween from here.
  h.SetId(tweenId)
      .SetDelay(delay)
      .SetEase(ease)
      .SetLoops(loops, loopType)
      .SetAutoKill(autoKill)
      .SetUpdate(ignoreTimeScale)
      .SetLink(Ref<Object>(this));
  // Relative has to be set before From, which makes the property jump at once and needs to know
  // how to read the end value.
  if (relative) h.SetRelative(true);
  if (from) h.From();
  if (!onComplete.empty())
    h.OnComplete([self = Ref<TweenAnimation>(this)] {
      if (TweenAnimation* a = self.Get()) a->onComplete.Invoke();
    });
  // Pausing comes last, so with from set the property already shows its starting value while the
  // tween waits for Play or Restart.
  if (!autoPlay) h.Pause();
  return h;
}

void TweenAnimation::Play() {
  // A rebuilt tween is paused when autoPlay is off, so Play is still needed after EnsureTween.
  if (EnsureTween()) m_tween.Play();
}

void TweenAnimation::Pause() { m_tween.Pause(); }

void TweenAnimation::Restart() {
  if (EnsureTween()) m_tween.Restart();
}

// These three act on the tween as it is and do not build a missing one.
void TweenAnimation::Rewind() { m_tween.Rewind(); }
void TweenAnimation::Complete() { m_tween.Complete(); }
void TweenAnimation::Kill() { m_tween.Kill(); }

void TweenAnimation::RestartById(const std::string& id) { Tweens::Restart(Ref<Object>(gameObject()), id); }
void TweenAnimation::PlayById(const std::string& id) { Tweens::Play(Ref<Object>(gameObject()), id); }
void TweenAnimation::PauseById(const std::string& id) { Tweens::Pause(Ref<Object>(gameObject()), id); }
void TweenAnimation::RewindById(const std::string& id) { Tweens::Rewind(Ref<Object>(gameObject()), id); }
void TweenAnimation::RestartAllById(const std::string& id) { Tweens::Restart(id); }

}  // namespace fw
