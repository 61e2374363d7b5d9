/*
 * Builds and drains a list of pending popup actions, and reads its candidates from JSON. AddQueue
 * empties the list and refills it from the conditions, some of which may answer later;
 * ShowNextQueue takes one action off the front and runs it. Answers reach the list through a weak
 * pointer, so list ownership decides what copies, moves and late callbacks see.
 */
#include "game/queue/my_queue.h"

#include <utility>

#include "engine/core/log.h"

MyQueue::MyQueue(const MyQueue& other)
    : conditions(other.conditions), m_queues(std::make_shared<std::deque<fw::ActionList>>(*other.m_queues)) {}

MyQueue& MyQueue::operator=(const MyQueue& other) {
  if (this != &other) {
    conditions = other.conditions;
    // The old list is replaced, not refilled, so a condition this queue asked earlier finds its
    // weak pointer expired and adds nothing.
    m_queues = std::make_shared<std::deque<fw::ActionList>>(*other.m_queues);
  }
  return *this;
}

MyQueue::MyQueue(MyQueue&& other) noexcept
    : conditions(std::move(other.conditions)), m_queues(std::exchange(other.m_queues, std::make_shared<std::deque<fw::ActionList>>())) {}

MyQueue& MyQueue::operator=(MyQueue&& other) noexcept {
  if (this != &other) {
    conditions = std::move(other.conditions);
    // The source gets a fresh empty list because the other methods dereference m_queues without a
    // null check.
    m_queues = std::exchange(other.m_queues, std::make_shared<std::deque<fw::ActionList>>());
  }
  return *this;
}

void MyQueue::AddQueue() {
  m_queues->clear();
  for (const auto& c : conditions) {
    if (!c.ActivateQueue) continue;
    if (c.Unconditional) {
      m_queues->push_back(c.OnConditionMatch);
      continue;
    }
    std::weak_ptr<std::deque<fw::ActionList>> target = m_queues;
    fw::ActionList show = c.OnConditionMatch;
    std::string name = c.QueueName;
    c.TargetCondition.Invoke([target, show, name](bool result) {
      // Entries stand in order of answer: if A answers late and B after it is unconditional, B is
      // shown first.
      if (auto q = target.lock(); q && result) q->push_back(show);
      fw::Log::Debug("Queue: {} Condition becomes {}", name, result ? "True" : "False");
    });
  }
}

void MyQueue::ShowNextQueue() {
  if (m_queues->empty()) return;
  // The action leaves the list before it runs, since it may itself call ShowNextQueue or AddQueue.
  fw::ActionList next = std::move(m_queues->front());
  m_queues->pop_front();
  next.Invoke();
}

fw::Status fw::FieldTraits<Condition>::Read(const fw::Json& j, Condition& out, const fw::FieldContext& ctx) {
  if (!j.is_object()) return fw::detail::TypeError(ctx, "a condition object", j);
  Condition c;
  for (auto& [key, value] : j.items()) {
    fw::Status s;
    if (key == "ActivateQueue") s = FieldTraits<bool>::Read(value, c.ActivateQueue, ctx);
    else if (key == "QueueName") s = FieldTraits<std::string>::Read(value, c.QueueName, ctx);
    else if (key == "Unconditional") s = FieldTraits<bool>::Read(value, c.Unconditional, ctx);
    else if (key == "TargetCondition") s = FieldTraits<fw::CallbackActionList>::Read(value, c.TargetCondition, ctx);
    else if (key == "OnConditionMatch") s = FieldTraits<fw::ActionList>::Read(value, c.OnConditionMatch, ctx);
    else s = fw::MakeError(ctx.Where() + "a condition has no \"" + key + "\"");
    if (!s) return s;
  }
  // Assigned after every key has parsed, so a failed read leaves out untouched; absent keys keep
  // their defaults.
  out = std::move(c);
  return {};
}

fw::Status fw::FieldTraits<MyQueue>::Read(const fw::Json& j, MyQueue& out, const fw::FieldContext& ctx) {
  if (!j.is_object() || !j.contains("conditions")) return fw::detail::TypeError(ctx, "{\"conditions\": [...]}", j);
  return FieldTraits<std::vector<Condition>>::Read(j["conditions"], out.conditions, ctx);
}

void PopupQueue::Describe(fw::TypeBuilder<PopupQueue>& t) {
  t.Field("queue", &PopupQueue::queue).Method("AddQueue", &PopupQueue::AddQueue).Method("ShowNextQueue", &PopupQueue::ShowNextQueue);
}
FW_REGISTER_COMPONENT(PopupQueue)
