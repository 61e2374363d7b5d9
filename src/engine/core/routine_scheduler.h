#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/routine.h"

namespace fw {

class Component;
struct Time;

/// Runs resumable routines and delayed calls by name. Owned by the Engine; main thread only.
/// Frame order: delayed calls fire first, then routines resume, both right after Update.
class RoutineScheduler {
 public:
  explicit RoutineScheduler(const Time& time) : m_time(time) {}
  ~RoutineScheduler();

  /// Starts a routine and runs it to its first wait. An empty owner means the routine is
  /// ended only by itself or Stop().
  RoutineHandle Start(Routine routine, Ref<Component> owner, bool hasOwner);
  /// Ends a routine and the child routine it is awaiting (`co_await Child()`), if any.
  void Stop(RoutineHandle handle);
  void StopAllFor(ObjectId owner);
  /// The same for a live component; costs nothing when it owns no routine (destruction).
  void StopAllFor(Component& owner);
  bool IsRunning(RoutineHandle handle) const;
  size_t Count() const { return m_routines.size(); }

  void ResumeFrame();
  void ResumeFixed();
  void ResumeEndOfFrame();

  /// Delayed calls in game time.
  void Invoke(Ref<Component> owner, std::string method, float delay, float repeat);
  /// Also cancels calls that are due in the frame being run but have not fired yet.
  void CancelInvoke(ObjectId owner, std::string_view method);  ///< empty method: all of them
  void CancelAllFor(Component& owner);
  bool IsInvoking(ObjectId owner, std::string_view method) const;
  void RunDelayedCalls();
  size_t InvokeCount() const { return m_invokes.size(); }

  const Time& time() const { return m_time; }

  /// Used by the awaitables.
  void StartChild(Routine::Handle parent, Routine& child, uint64_t& childId, bool& finished);

 private:
  struct Entry {
    uint64_t id = 0;
    Routine::Handle handle;
    Ref<Component> owner;
    bool hasOwner = false;
    bool done = false;
  };
  struct Invocation {
    uint64_t id = 0;
    Ref<Component> owner;
    std::string method;
    double fireAt = 0;
    float repeat = -1;
    bool cancelled = false;
  };
  enum class Phase { Frame, Fixed, EndOfFrame };

  void RunOne(size_t index);
  void MarkDone(Entry& e);
  void FailWait(Entry& e, std::string_view error);
  bool Ready(const Entry& e, Phase phase) const;
  void ResumePhase(Phase phase);
  void Sweep();
  Entry* Find(uint64_t id);
  const Entry* Find(uint64_t id) const;

  const Time& m_time;
  std::vector<Entry> m_routines;
  std::vector<Invocation> m_invokes;
  std::vector<Invocation> m_due;  // the calls firing now, in order; reused every frame
  size_t m_dueNext = 0;           // index of the next one to fire
  bool m_firing = false;
  uint64_t m_nextId = 1;
  uint64_t m_running = 0;  // id of the routine being resumed right now
  bool m_sweepNeeded = false;
  bool m_inPhase = false;
};

}  // namespace fw
