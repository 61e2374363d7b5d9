#pragma once
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace fw {

/// A main-thread inbox for one owner. Outside services call back on their own threads; they
/// post through a Sender, and the owner runs what arrived when it drains (on the main thread,
/// usually in Update). Once the Mailbox is gone, posts through old Senders are dropped, so a
/// late completion handler can never reach a destroyed component.
class Mailbox {
  struct State {
    std::mutex mutex;
    std::vector<std::function<void()>> items;
  };

 public:
  class Sender {
   public:
    Sender() = default;
    /// Thread-safe. Returns false when the mailbox no longer exists.
    bool Post(std::function<void()> fn) const {
      auto state = m_state.lock();
      if (!state) return false;
      std::lock_guard lock(state->mutex);
      state->items.push_back(std::move(fn));
      return true;
    }

   private:
    friend class Mailbox;
    explicit Sender(std::weak_ptr<State> s) : m_state(std::move(s)) {}
    std::weak_ptr<State> m_state;
  };

  Mailbox() : m_state(std::make_shared<State>()) {}
  Sender sender() const { return Sender(m_state); }

  /// Runs everything posted so far, in posting order. Main thread.
  size_t Drain() {
    std::vector<std::function<void()>> items;
    {
      std::lock_guard lock(m_state->mutex);
      items.swap(m_state->items);
    }
    for (auto& fn : items) fn();
    return items.size();
  }

 private:
  std::shared_ptr<State> m_state;
};

}  // namespace fw
