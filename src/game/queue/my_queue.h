#pragma once
#include <deque>
#include <string>
#include <vector>

#include "engine/core/action_list.h"
#include "engine/core/component.h"
#include "engine/core/type_info.h"

/// One candidate popup: shown when it takes part and its condition holds.
struct Condition {
  bool ActivateQueue = true;
  std::string QueueName;
  bool Unconditional = false;
  /// Asked with a callback; the bound method answers true or false, now or later.
  fw::CallbackActionList TargetCondition;
  /// Shows the popup.
  fw::ActionList OnConditionMatch;
};

/// Popups one at a time: AddQueue asks every active condition and queues the popups whose
/// condition holds; ShowNextQueue shows the oldest. A popup's close action calls ShowNextQueue
/// again for the next one.
struct MyQueue {
  std::vector<Condition> conditions;

  MyQueue() = default;
  /// A copy has a pending list of its own, starting as a copy of the original's: showing or
  /// rebuilding one never touches the other. Conditions still answering late belong to the
  /// queue that asked them.
  MyQueue(const MyQueue& other);
  MyQueue& operator=(const MyQueue& other);
  /// A move takes the pending list along (late answers follow it); the source is left empty.
  MyQueue(MyQueue&& other) noexcept;
  MyQueue& operator=(MyQueue&& other) noexcept;
  ~MyQueue() = default;

  void AddQueue();
  void ShowNextQueue();
  size_t pending() const { return m_queues->size(); }

 private:
  // Shared so that a condition answering after this record moved or was rebuilt still finds
  // the queue it belongs to (and nothing if the holder is gone).
  std::shared_ptr<std::deque<fw::ActionList>> m_queues = std::make_shared<std::deque<fw::ActionList>>();
};

template <>
struct fw::FieldTraits<Condition> {
  static fw::Status Read(const fw::Json& j, Condition& out, const fw::FieldContext& ctx);
};
template <>
struct fw::FieldTraits<MyQueue> {
  static fw::Status Read(const fw::Json& j, MyQueue& out, const fw::FieldContext& ctx);
};

/// Holds a popup queue in a scene so that buttons and screens can rebuild and advance it.
class PopupQueue : public fw::Component {
  FW_COMPONENT(PopupQueue)
 public:
  MyQueue queue;
  static void Describe(fw::TypeBuilder<PopupQueue>& t);
  void AddQueue() { queue.AddQueue(); }
  void ShowNextQueue() { queue.ShowNextQueue(); }
};
