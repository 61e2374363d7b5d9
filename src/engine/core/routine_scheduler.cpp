/*
 * Drives resumable routines and delayed calls by name from the frame loop. An awaitable stores a
 * RoutineWait in its routine's promise, and a resume pass tests that wait against the clock and
 * resumes the routine once it is over. Ending a routine only marks its entry; Sweep later drops
 * marked entries and destroys their frames, because erasing earlier would shift the indexes in
 * use. Delayed calls have a list of their own, from which due ones move to a firing buffer. Both
 * draw ids from one counter and keep a count on the owning component, so cleanup for an owner with
 * none returns at once.
 */
#include "engine/core/routine_scheduler.h"

#include <algorithm>

#include "engine/core/assert.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/type_info.h"

namespace fw {

void Routine::promise_type::unhandled_exception() {
  // The scheduler reports it once the routine has handed control back, naming its owner.
  failed = true;
  // Rethrowing the exception in flight recovers its type, so that a std::exception keeps its own
  // text.
  try {
    throw;
  } catch (const std::exception& e) {
    error = e.what();
  } catch (...) {
    error = "an unknown exception";
  }
}

// Destroys the frame held so far, then empties the source so that one object alone destroys the
// new frame. Without the self test, assigning to itself would destroy the frame and lose it.
Routine& Routine::operator=(Routine&& o) noexcept {
  if (this != &o) {
    if (m_handle) m_handle.destroy();
    m_handle = o.m_handle;
    o.m_handle = nullptr;
  }
  return *this;
}

Routine::~Routine() {
  if (m_handle) m_handle.destroy();
}

namespace {
// Stamps the wait with the current frame number, which Ready compares to hold the routine back
// until a later frame. The scheduler pointer is set by Start before the first resume.
void SetWait(Routine::Handle h, RoutineWait w) {
  FW_ASSERT(h.promise().scheduler, "awaiting outside a started routine");
  w.suspendFrame = h.promise().scheduler->time().frameCount;
  h.promise().wait = std::move(w);
}
RoutineWait WaitOfKind(RoutineWait::Kind kind) {
  RoutineWait w;
  w.kind = kind;
  return w;
}
}  // namespace

// StartChild runs the child up to its first wait right here. If it has already ended, returning
// false lets the parent go on without suspending, so a child that never waits costs no frame.
// Otherwise the wait is marked as owning the child, which makes Stop on the parent end the child
// too.
bool Routine::ChildAwaiter::await_suspend(Handle parent) {
  bool finished = false;
  parent.promise().scheduler->StartChild(parent, *child, childId, finished);
  if (finished) return false;
  RoutineWait w;
  w.kind = RoutineWait::Kind::Child;
  w.child = childId;
  w.childOwned = true;
  SetWait(parent, std::move(w));
  return true;
}

void NextFrame::await_suspend(Routine::Handle h) { SetWait(h, WaitOfKind(RoutineWait::Kind::NextFrame)); }

// The deadline is fixed in game time when the wait begins. Waiting 0.5 s at time 10.0 gives 10.5;
// with passes at 10.4 and 10.6 the routine resumes at 10.6, so a wait can run long but not short.
void WaitForSeconds::await_suspend(Routine::Handle h) {
  RoutineWait w;
  w.kind = RoutineWait::Kind::GameSeconds;
  w.until = h.promise().scheduler->time().time + seconds;
  SetWait(h, std::move(w));
}

// Measured in unscaled time, so this wait still ends while the time scale is 0.
void WaitForSecondsRealtime::await_suspend(Routine::Handle h) {
  RoutineWait w;
  w.kind = RoutineWait::Kind::RealSeconds;
  w.until = h.promise().scheduler->time().unscaledTime + seconds;
  SetWait(h, std::move(w));
}

// The predicate moves into the promise and is polled by Ready in frame passes, first in the frame
// after this one.
void WaitUntil::await_suspend(Routine::Handle h) {
  RoutineWait w;
  w.kind = RoutineWait::Kind::Until;
  w.predicate = std::move(predicate);
  SetWait(h, std::move(w));
}

void WaitWhile::await_suspend(Routine::Handle h) {
  RoutineWait w;
  w.kind = RoutineWait::Kind::While;
  w.predicate = std::move(predicate);
  SetWait(h, std::move(w));
}

void WaitOn::await_suspend(Routine::Handle h) {
  RoutineWait w;
  w.kind = RoutineWait::Kind::Object;
  w.object = std::move(object);
  SetWait(h, std::move(w));
}

// Leaves childOwned unset: stopping the waiter does not stop the awaited routine. A handle whose
// routine has already ended lets the waiter resume in the next frame.
void WaitRoutine::await_suspend(Routine::Handle h) {
  RoutineWait w;
  w.kind = RoutineWait::Kind::Child;
  w.child = handle.id;
  SetWait(h, std::move(w));
}

void WaitForFixedUpdate::await_suspend(Routine::Handle h) { SetWait(h, WaitOfKind(RoutineWait::Kind::FixedUpdate)); }
void WaitForEndOfFrame::await_suspend(Routine::Handle h) { SetWait(h, WaitOfKind(RoutineWait::Kind::EndOfFrame)); }

// Start took the frames over from their Routine objects, so the ones still listed, ended or not,
// must be destroyed here.
RoutineScheduler::~RoutineScheduler() {
  for (auto& e : m_routines)
    if (e.handle) e.handle.destroy();
}

// The pointer leads into m_routines and is good only until a Start grows the list or a Sweep
// erases from it.
RoutineScheduler::Entry* RoutineScheduler::Find(uint64_t id) {
  for (auto& e : m_routines)
    if (e.id == id) return &e;
  return nullptr;
}

const RoutineScheduler::Entry* RoutineScheduler::Find(uint64_t id) const {
  for (auto& e : m_routines)
    if (e.id == id) return &e;
  return nullptr;
}

// Takes over the coroutine frame and runs it at once up to its first wait. An empty routine yields
// a default handle and adds no entry.
RoutineHandle RoutineScheduler::Start(Routine routine, Ref<Component> owner, bool hasOwner) {
  if (routine.IsEmpty()) return {};
  Entry e;
  e.id = m_nextId++;
  e.handle = routine.Release();
  // Must precede the first resume, since awaitables reach the scheduler and the routine's id
  // through the promise.
  e.handle.promise().scheduler = this;
  e.handle.promise().id = e.id;
  e.owner = owner;
  e.hasOwner = hasOwner;
  if (hasOwner)
    if (Component* c = owner.Get()) ++c->m_routineCount;
  uint64_t id = e.id;
  m_routines.push_back(std::move(e));
  RunOne(m_routines.size() - 1);
  // Removes a routine that ended in its first run. When started from inside another routine it
  // stays listed, marked done, until a later sweep.
  if (m_running == 0) Sweep();
  return RoutineHandle{id};
}

// The child inherits the parent's owner, so it ends with the same component. The owner is copied
// out first because Start may grow the list and invalidate p.
void RoutineScheduler::StartChild(Routine::Handle parent, Routine& child, uint64_t& childId, bool& finished) {
  Entry* p = Find(parent.promise().id);
  Ref<Component> owner = p ? p->owner : Ref<Component>();
  bool hasOwner = p ? p->hasOwner : false;
  RoutineHandle h = Start(std::move(child), owner, hasOwner);
  childId = h.id;
  finished = !IsRunning(h);
}

void RoutineScheduler::RunOne(size_t index) {
  // Entries are only appended while a routine runs (sweeps wait until none is running), so
  // the index stays valid even if the vector grows.
  uint64_t id = m_routines[index].id;
  Routine::Handle h = m_routines[index].handle;
  // Runs can nest, since a routine may start another one. Restoring the previous id keeps sweeps
  // blocked until the outermost routine has returned.
  uint64_t previous = m_running;
  m_running = id;
  h.resume();
  m_running = previous;
  if (!h.done() && !h.promise().failed) return;
  // Looked up only after the resume, because the routine may have started others and moved the
  // entries in memory.
  Entry& e = m_routines[index];
  MarkDone(e);
  if (!h.promise().failed) return;
  Component* owner = e.hasOwner ? e.owner.Get() : nullptr;
  if (owner)
    ReportComponentFailure(*owner, "routine", h.promise().error);
  else
    Log::Error("routine {} ended by an exception: {}", id, h.promise().error);
}

// The early return makes repeated calls harmless: the owner's count drops once per routine. The
// frame stays alive until Sweep.
void RoutineScheduler::MarkDone(Entry& e) {
  if (e.done) return;
  e.done = true;
  m_sweepNeeded = true;
  if (e.hasOwner)
    if (Component* c = e.owner.Get(); c && c->m_routineCount > 0) --c->m_routineCount;
}

// Ends a routine whose wait condition threw. The routine is not resumed, so it gets no chance to
// catch the exception itself.
void RoutineScheduler::FailWait(Entry& e, std::string_view error) {
  uint64_t id = e.id;
  Component* owner = e.hasOwner ? e.owner.Get() : nullptr;
  MarkDone(e);
  if (owner)
    ReportComponentFailure(*owner, "routine wait", error);
  else
    Log::Error("routine {}: its wait condition failed: {}; the routine ends", id, error);
}

void RoutineScheduler::Stop(RoutineHandle handle) {
  Entry* e = Find(handle.id);
  if (!e || e->done) return;
  // A routine awaiting a child it started takes the child with it; a routine it merely waits
  // for (WaitRoutine) goes on.
  uint64_t child = 0;
  const RoutineWait& w = e->handle.promise().wait;
  // For the running routine the stored wait is the one it has already left, so its child is not
  // taken from there. Ids start at 1, which leaves 0 free to mean no child.
  if (e->id != m_running && w.kind == RoutineWait::Kind::Child && w.childOwned) child = w.child;
  MarkDone(*e);  // destroyed at the next sweep, never while it is running
  // Walks down a chain: if A awaits B and B awaits C, stopping A stops all three. The nested call
  // may sweep, so e and w must not be used after it.
  if (child) Stop({child});
  if (m_running == 0) Sweep();
}

// Marks all matches first and sweeps once after the loop, as erasing inside it would invalidate
// the iteration. Awaited children need no extra step because they share their parent's owner.
void RoutineScheduler::StopAllFor(ObjectId owner) {
  bool any = false;
  for (auto& e : m_routines)
    if (e.hasOwner && e.owner.id() == owner && !e.done) {
      MarkDone(e);
      any = true;
    }
  if (any && m_running == 0) Sweep();
}

void RoutineScheduler::StopAllFor(Component& owner) {
  if (owner.m_routineCount == 0) return;
  StopAllFor(owner.id());
}

// False both for a routine marked done and for one already swept, so a handle may be kept and
// asked after the routine has ended.
bool RoutineScheduler::IsRunning(RoutineHandle handle) const {
  const Entry* e = Find(handle.id);
  return e && !e->done;
}

void RoutineScheduler::Sweep() {
  // Never while a phase walks the list by index (a wait predicate may call Stop).
  if (!m_sweepNeeded || m_inPhase) return;
  // Cleared before any frame is destroyed, so that a destructor which ends another routine can ask
  // for a new sweep.
  m_sweepNeeded = false;
  std::vector<Routine::Handle> dead;
  m_routines.erase(std::remove_if(m_routines.begin(), m_routines.end(),
                                  [&](Entry& e) {
                                    if (!e.done || e.id == m_running) return false;
                                    dead.push_back(e.handle);
                                    return true;
                                  }),
                   m_routines.end());
  // Destroying a frame runs destructors of its locals, which may touch the scheduler.
  for (auto h : dead) h.destroy();
}

bool RoutineScheduler::Ready(const Entry& e, Phase phase) const {
  const RoutineWait& w = e.handle.promise().wait;
  using K = RoutineWait::Kind;
  // Decided before the frame number test, so a routine that begins to wait for the end of the
  // frame during Update can resume in that same frame.
  if (phase == Phase::Fixed) return w.kind == K::FixedUpdate;
  if (phase == Phase::EndOfFrame) return w.kind == K::EndOfFrame;
  if (w.kind == K::FixedUpdate || w.kind == K::EndOfFrame) return false;
  // Nothing resumes in the frame it suspended in: a wait always lasts at least one frame.
  if (w.suspendFrame >= m_time.frameCount) return false;
  switch (w.kind) {
    case K::None:
    case K::NextFrame: return true;
    case K::GameSeconds: return m_time.time >= w.until;
    case K::RealSeconds: return m_time.unscaledTime >= w.until;
    // An empty predicate counts as met here and for While, so such a wait ends instead of lasting
    // forever.
    case K::Until: return !w.predicate || w.predicate();
    case K::While: return !w.predicate || !w.predicate();
    case K::Object: return !w.object || !w.object->KeepWaiting();
    // Holds as soon as the child is over in whatever way: finished, failed or stopped.
    case K::Child: return !IsRunning({w.child});
    default: return false;
  }
}

void RoutineScheduler::ResumePhase(Phase phase) {
  size_t count = m_routines.size();  // routines started during this pass wait for the next
  m_inPhase = true;
  // By index throughout: a wait condition may start routines and grow the list.
  for (size_t i = 0; i < count && i < m_routines.size(); ++i) {
    if (m_routines[i].done) continue;
    if (m_routines[i].hasOwner) {
      Component* c = m_routines[i].owner.Get();
      // Inactivity ends the routine rather than pausing it; activating the object again does not
      // bring it back.
      if (!c || !c->gameObject()->activeInHierarchy()) {
        MarkDone(m_routines[i]);
        continue;
      }
    }
    bool ready = false;
    // Only the test of the wait is guarded. Exceptions from the routine's own body are caught by
    // its promise and reported in RunOne.
    try {
      ready = Ready(m_routines[i], phase);
    } catch (const std::exception& ex) {
      FailWait(m_routines[i], ex.what());
      continue;
    } catch (...) {
      FailWait(m_routines[i], "an unknown exception");
      continue;
    }
    if (ready) RunOne(i);
  }
  // Must come before Sweep, which does nothing while the flag is set.
  m_inPhase = false;
  Sweep();
}

void RoutineScheduler::ResumeFrame() { ResumePhase(Phase::Frame); }
void RoutineScheduler::ResumeFixed() { ResumePhase(Phase::Fixed); }
void RoutineScheduler::ResumeEndOfFrame() { ResumePhase(Phase::EndOfFrame); }

// A negative delay counts as 0, and the call fires in the next RunDelayedCalls that finds it due.
// Only a repeat above 0 makes it recur.
void RoutineScheduler::Invoke(Ref<Component> owner, std::string method, float delay, float repeat) {
  Invocation inv;
  inv.id = m_nextId++;
  inv.owner = owner;
  inv.method = std::move(method);
  inv.fireAt = m_time.time + std::max(0.0f, delay);
  inv.repeat = repeat;
  if (Component* c = owner.Get()) ++c->m_invokeCount;
  m_invokes.push_back(std::move(inv));
}

void RoutineScheduler::CancelInvoke(ObjectId owner, std::string_view method) {
  // Resolved only for its counter; calls are matched by id, so they are removed even when the
  // owner no longer resolves.
  Component* c = dynamic_cast<Component*>(ObjectRegistry::Instance().Resolve(owner));
  if (c && c->m_invokeCount == 0) return;
  auto matches = [&](const Invocation& i) { return i.owner.id() == owner && (method.empty() || i.method == method); };
  size_t before = m_invokes.size();
  // This also catches a repeating call that cancels itself, because its next firing is queued
  // before the method runs.
  m_invokes.erase(std::remove_if(m_invokes.begin(), m_invokes.end(), matches), m_invokes.end());
  size_t removed = before - m_invokes.size();
  // Calls due in this frame that have not fired yet are cancelled too.
  if (m_firing)
    for (size_t i = m_dueNext + 1; i < m_due.size(); ++i)
      if (!m_due[i].cancelled && matches(m_due[i])) {
        m_due[i].cancelled = true;
        ++removed;
      }
  // Capped at the current count so that the unsigned value cannot wrap below 0.
  if (c) c->m_invokeCount -= static_cast<uint32_t>(std::min<size_t>(removed, c->m_invokeCount));
}

void RoutineScheduler::CancelAllFor(Component& owner) {
  if (owner.m_invokeCount == 0) return;
  CancelInvoke(owner.id(), {});
}

// The call firing right now is skipped: a single one no longer counts from within its own method,
// while a repeating one is found through its queued next firing.
bool RoutineScheduler::IsInvoking(ObjectId owner, std::string_view method) const {
  auto matches = [&](const Invocation& i) {
    return !i.cancelled && i.owner.id() == owner && (method.empty() || i.method == method);
  };
  if (std::any_of(m_invokes.begin(), m_invokes.end(), matches)) return true;
  if (m_firing)
    for (size_t i = m_dueNext + 1; i < m_due.size(); ++i)
      if (matches(m_due[i])) return true;
  return false;
}

void RoutineScheduler::RunDelayedCalls() {
  if (m_invokes.empty()) return;
  // Due calls fire in the order of their due time, then of scheduling. The buffers are kept
  // from frame to frame.
  m_due.clear();
  // Compacts in place while due calls move out. With due times 1, 5, 2, 7 at time 3, calls 1 and 2
  // go to m_due, 5 and 7 slide to the front, keep ends at 2 and the tail is erased.
  size_t keep = 0;
  for (size_t i = 0; i < m_invokes.size(); ++i) {
    if (m_invokes[i].fireAt <= m_time.time) {
      m_due.push_back(std::move(m_invokes[i]));
    } else {
      if (keep != i) m_invokes[keep] = std::move(m_invokes[i]);
      ++keep;
    }
  }
  m_invokes.erase(m_invokes.begin() + static_cast<std::ptrdiff_t>(keep), m_invokes.end());
  if (m_due.empty()) return;
  // Ids grow with scheduling: the tie-break that keeps equal due times in order without the
  // buffer a stable sort would allocate.
  if (m_due.size() > 1)
    std::sort(m_due.begin(), m_due.end(), [](auto& a, auto& b) { return a.fireAt != b.fireAt ? a.fireAt < b.fireAt : a.id < b.id; });
  static const Json kNoArgument;
  m_firing = true;
  // By index: a call may cancel later ones (flags only; nothing is added to m_due meanwhile).
  for (m_dueNext = 0; m_dueNext < m_due.size(); ++m_dueNext) {
    Invocation& inv = m_due[m_dueNext];
    if (inv.cancelled) continue;
    Component* c = inv.owner.Get();
    if (!c || c->isDestroyRequested()) continue;
    if (inv.repeat > 0) {
      Invocation again = inv;
      // Counts from the due time, not from now, so lateness does not add up: due at 1.0 with
      // repeat 0.5 and run at 1.2, it is next due at 1.5. A call several periods late catches up
      // by one firing per run.
      again.fireAt = inv.fireAt + inv.repeat;
      m_invokes.push_back(std::move(again));
    } else if (c->m_invokeCount > 0) {
      --c->m_invokeCount;
    }
    const MethodInfo* m = c->Type().FindMethod(inv.method);
    if (!m) continue;
    // A failed status or an exception is reported for this call alone, and the remaining due calls
    // still fire.
    try {
      Status s = m->call(*c, kNoArgument);
      if (!s) Log::Write(LogLevel::Warning, c->gameObject()->name, fmt::format("Invoke {}: {}", inv.method, s.error()));
    } catch (const std::exception& e) {
      ReportComponentFailure(*c, fmt::format("Invoke(\"{}\")", inv.method), e.what());
    } catch (...) {
      ReportComponentFailure(*c, fmt::format("Invoke(\"{}\")", inv.method), "an unknown exception");
    }
  }
  m_firing = false;
  m_due.clear();
}

}  // namespace fw
