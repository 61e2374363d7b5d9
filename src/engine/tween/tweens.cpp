/*
 * Builds tweens for the static Tweens calls and forwards control calls to the current engine's
 * TweenManager. A creation call wraps the property in a getter and a setter, takes a handle
 * number, and passes the tween to Add or AddRequired, which set the target before the manager
 * takes ownership. The caller gets back only a handle, never the tween itself. Without a manager,
 * creation returns an empty handle and control calls return 0 or false.
 */
#include "engine/tween/tweens.h"

#include "engine/core/assert.h"
#include "engine/core/game_object.h"
#include "engine/tween/rotation_tweener.h"
#include "engine/tween/sequence.h"
#include "engine/tween/tween_manager.h"

namespace fw {
namespace {

// Callers still test the result for null, so they have a defined outcome wherever the assertion
// does not stop the program.
TweenManager* Manager() {
  TweenManager* m = TweenManager::Current();
  FW_ASSERT(m, "tweens need a TweenManager on the current engine (fw::AddTweenSystem)");
  return m;
}

using Vec3Get = std::function<glm::vec3()>;
using Vec3Set = std::function<void(glm::vec3)>;

}  // namespace

// Does not assert, because it runs while the tween is still being built. With no manager the tween
// gets handle 0, and Add or AddRequired then asserts and discards it.
uint64_t Tweens::NextHandle() {
  TweenManager* m = TweenManager::Current();
  return m ? m->NextHandle() : 0;
}

// A target whose generation is 0 counts as not given, so none is set and the tween runs without a
// target check. The test looks at the id, not at whether the object is still alive.
TweenHandle Tweens::Add(std::unique_ptr<Tween> tween, Ref<Object> target) {
  TweenManager* m = Manager();
  if (!m) return {};
  if (target.id().generation != 0) tween->SetTarget(target);
  return TweenHandle(m->Add(std::move(tween)).handle());
}

TweenHandle Tweens::AddRequired(std::unique_ptr<Tween> tween, Ref<Object> target) {
  TweenManager* m = Manager();
  if (!m) return {};
  // Even an empty ref counts: the tween is then dropped on its first update, never started.
  tween->SetTarget(target);
  return TweenHandle(m->Add(std::move(tween)).handle());
}

// The getter always returns the captured from, so the start does not depend on anything outside
// the tween. With no target, whatever onUpdate captures must outlive the tween.
TweenHandle Tweens::Value(float from, float to, float duration, std::function<void(float)> onUpdate) {
  return Add(std::make_unique<ValueTweener<float>>(NextHandle(), [from] { return from; }, std::move(onUpdate), to, duration),
             {});
}

// The lambdas capture the Ref and look the object up on every call, so no raw pointer is kept
// between frames. The zero vector is only a fallback for a target that is gone.
TweenHandle Tweens::Move(Ref<GameObject> target, glm::vec3 end, float duration) {
  Vec3Get get = [target] { GameObject* g = target.Get(); return g ? g->transform().position() : glm::vec3(0); };
  Vec3Set set = [target](glm::vec3 v) { if (GameObject* g = target.Get()) g->transform().SetPosition(v); };
  return AddRequired(std::make_unique<ValueTweener<glm::vec3>>(NextHandle(), get, set, end, duration), target);
}

TweenHandle Tweens::LocalMove(Ref<GameObject> target, glm::vec3 end, float duration) {
  Vec3Get get = [target] { GameObject* g = target.Get(); return g ? g->transform().localPosition() : glm::vec3(0); };
  Vec3Set set = [target](glm::vec3 v) { if (GameObject* g = target.Get()) g->transform().SetLocalPosition(v); };
  return AddRequired(std::make_unique<ValueTweener<glm::vec3>>(NextHandle(), get, set, end, duration), target);
}

// Falls back to a scale of 1 rather than 0 when the target is gone.
TweenHandle Tweens::Scale(Ref<GameObject> target, glm::vec3 end, float duration) {
  Vec3Get get = [target] { GameObject* g = target.Get(); return g ? g->transform().localScale() : glm::vec3(1); };
  Vec3Set set = [target](glm::vec3 v) { if (GameObject* g = target.Get()) g->transform().SetLocalScale(v); };
  return AddRequired(std::make_unique<ValueTweener<glm::vec3>>(NextHandle(), get, set, end, duration), target);
}

// One factor for all three axes: 0.5 becomes (0.5, 0.5, 0.5).
TweenHandle Tweens::Scale(Ref<GameObject> target, float end, float duration) {
  return Scale(target, glm::vec3(end), duration);
}

// Reads and writes quaternions while the end stays in Euler angles, which lets RotationTweener
// apply the mode. The fallback is the identity, as glm::quat takes w first.
TweenHandle Tweens::Rotate(Ref<GameObject> target, glm::vec3 endEuler, float duration, RotateMode mode) {
  auto get = [target] { GameObject* g = target.Get(); return g ? g->transform().rotation() : glm::quat(1, 0, 0, 0); };
  auto set = [target](const glm::quat& q) { if (GameObject* g = target.Get()) g->transform().SetRotation(q); };
  return AddRequired(std::make_unique<RotationTweener>(NextHandle(), get, set, endEuler, duration, mode), target);
}

TweenHandle Tweens::LocalRotate(Ref<GameObject> target, glm::vec3 endEuler, float duration, RotateMode mode) {
  auto get = [target] { GameObject* g = target.Get(); return g ? g->transform().localRotation() : glm::quat(1, 0, 0, 0); };
  auto set = [target](const glm::quat& q) { if (GameObject* g = target.Get()) g->transform().SetLocalRotation(q); };
  return AddRequired(std::make_unique<RotationTweener>(NextHandle(), get, set, endEuler, duration, mode), target);
}

// Goes through Add rather than AddRequired, so an empty target is allowed here and means that the
// getter and setter are called unchecked.
TweenHandle Tweens::Rotation(Ref<Object> target, std::function<glm::quat()> get,
                             std::function<void(const glm::quat&)> set, glm::vec3 endEuler, float duration,
                             RotateMode mode) {
  return Add(std::make_unique<RotationTweener>(NextHandle(), std::move(get), std::move(set), endEuler, duration, mode),
             target);
}

// Needs no target, so it hands the tween to the manager directly. Inside this class the plain name
// Sequence means this function, hence fw::Sequence for the type.
SequenceHandle Tweens::Sequence() {
  TweenManager* m = Manager();
  if (!m) return {};
  return SequenceHandle(m->Add(std::make_unique<fw::Sequence>(m->NextHandle())).handle());
}

// These overloads pass no scope, so the manager's null default applies and the id is matched
// everywhere.
int Tweens::Play(std::string_view id) { auto* m = Manager(); return m ? m->Play(id) : 0; }
int Tweens::Pause(std::string_view id) { auto* m = Manager(); return m ? m->Pause(id) : 0; }
int Tweens::Restart(std::string_view id) { auto* m = Manager(); return m ? m->Restart(id) : 0; }
int Tweens::Rewind(std::string_view id) { auto* m = Manager(); return m ? m->Rewind(id) : 0; }
int Tweens::Complete(std::string_view id) { auto* m = Manager(); return m ? m->Complete(id) : 0; }
int Tweens::Kill(std::string_view id, bool complete) { auto* m = Manager(); return m ? m->Kill(id, complete) : 0; }

// A scope that is already gone matches nothing (a null scope would mean "everywhere").
int Tweens::Play(Ref<Object> scope, std::string_view id) {
  auto* m = Manager();
  return m && scope ? m->Play(id, scope.Get()) : 0;
}
int Tweens::Pause(Ref<Object> scope, std::string_view id) {
  auto* m = Manager();
  return m && scope ? m->Pause(id, scope.Get()) : 0;
}
int Tweens::Restart(Ref<Object> scope, std::string_view id) {
  auto* m = Manager();
  return m && scope ? m->Restart(id, scope.Get()) : 0;
}
int Tweens::Rewind(Ref<Object> scope, std::string_view id) {
  auto* m = Manager();
  return m && scope ? m->Rewind(id, scope.Get()) : 0;
}
// The manager takes complete before the scope. A scope pointer passed second would silently
// convert to bool and kill matching tweens everywhere.
int Tweens::Kill(Ref<Object> scope, std::string_view id, bool complete) {
  auto* m = Manager();
  return m && scope ? m->Kill(id, complete, scope.Get()) : 0;
}
// Takes no id, so it also reaches tweens that were never given one.
int Tweens::KillTweensOf(Ref<Object> scope, bool complete) {
  auto* m = Manager();
  return m && scope ? m->KillTweensOf(scope.Get(), complete) : 0;
}

bool Tweens::IsPlaying(std::string_view id) {
  auto* m = Manager();
  return m && m->IsPlaying(id);
}

size_t Tweens::ActiveCount() {
  auto* m = Manager();
  return m ? m->ActiveCount() : 0;
}

}  // namespace fw
