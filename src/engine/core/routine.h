#pragma once
#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace fw {

class RoutineScheduler;

/// An object routines can wait on until it says to stop waiting ("online", "ad loaded"...).
/// Checked once per frame after Update.
class WaitObject {
 public:
  virtual ~WaitObject() = default;
  virtual bool KeepWaiting() const = 0;
};

/// Identifies a started routine. Stale handles are harmless.
struct RoutineHandle {
  uint64_t id = 0;
  bool IsNull() const { return id == 0; }
  bool operator==(const RoutineHandle&) const = default;
};

/// What a suspended routine is waiting for.
struct RoutineWait {
  enum class Kind { None, NextFrame, GameSeconds, RealSeconds, Until, While, Object, Child, FixedUpdate, EndOfFrame };
  Kind kind = Kind::None;
  double until = 0;
  std::function<bool()> predicate;
  std::shared_ptr<const WaitObject> object;
  uint64_t child = 0;
  bool childOwned = false;  ///< the child was started by this wait (`co_await Child()`): it ends with its parent
  uint64_t suspendFrame = 0;
};

/// Return type of a resumable routine: a C++20 coroutine the engine's scheduler resumes.
///   fw::Routine Blink() { while (true) { Toggle(); co_await fw::WaitForSeconds(0.5f); } }
class Routine {
 public:
  struct promise_type {
    RoutineWait wait;
    RoutineScheduler* scheduler = nullptr;
    uint64_t id = 0;
    bool failed = false;
    std::string error;  ///< what ended it, when failed
    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : m_handle(h) {}
  Routine(Routine&& o) noexcept : m_handle(o.m_handle) { o.m_handle = nullptr; }
  Routine& operator=(Routine&& o) noexcept;
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine();

  Handle Release() {
    Handle h = m_handle;
    m_handle = nullptr;
    return h;
  }
  bool IsEmpty() const { return !m_handle; }

  /// `co_await Child();` starts Child with the caller's owner and waits until it ends.
  struct ChildAwaiter {
    Routine* child;
    uint64_t childId = 0;
    bool await_ready() const noexcept { return child == nullptr || child->IsEmpty(); }
    bool await_suspend(Handle parent);
    void await_resume() {}
  };
  ChildAwaiter operator co_await() && { return ChildAwaiter{this}; }

 private:
  Handle m_handle;
};

/// Base for the simple waits: each fills in what the routine waits for.
struct WaitBase {
  bool await_ready() const noexcept { return false; }
  void await_resume() const noexcept {}
};

/// Resumes on the next frame, after Update.
struct NextFrame : WaitBase {
  void await_suspend(Routine::Handle h);
};
/// Seconds of game time: frozen while the time scale is 0.
struct WaitForSeconds : WaitBase {
  explicit WaitForSeconds(float s) : seconds(s) {}
  float seconds;
  void await_suspend(Routine::Handle h);
};
/// Seconds of unscaled real time: runs on while the time scale is 0.
struct WaitForSecondsRealtime : WaitBase {
  explicit WaitForSecondsRealtime(float s) : seconds(s) {}
  float seconds;
  void await_suspend(Routine::Handle h);
};
struct WaitUntil : WaitBase {
  explicit WaitUntil(std::function<bool()> p) : predicate(std::move(p)) {}
  std::function<bool()> predicate;
  bool await_ready() const { return predicate && predicate(); }
  void await_suspend(Routine::Handle h);
};
struct WaitWhile : WaitBase {
  explicit WaitWhile(std::function<bool()> p) : predicate(std::move(p)) {}
  std::function<bool()> predicate;
  bool await_ready() const { return !predicate || !predicate(); }
  void await_suspend(Routine::Handle h);
};
/// Waits until the object stops asking to wait.
struct WaitOn : WaitBase {
  explicit WaitOn(std::shared_ptr<const WaitObject> o) : object(std::move(o)) {}
  std::shared_ptr<const WaitObject> object;
  bool await_ready() const { return !object || !object->KeepWaiting(); }
  void await_suspend(Routine::Handle h);
};
/// Waits for a routine started elsewhere to end.
struct WaitRoutine : WaitBase {
  explicit WaitRoutine(RoutineHandle h) : handle(h) {}
  RoutineHandle handle;
  void await_suspend(Routine::Handle h);
};
/// Resumes after the next physics step.
struct WaitForFixedUpdate : WaitBase {
  void await_suspend(Routine::Handle h);
};
/// Resumes at the end of this frame, after rendering.
struct WaitForEndOfFrame : WaitBase {
  void await_suspend(Routine::Handle h);
};

}  // namespace fw
