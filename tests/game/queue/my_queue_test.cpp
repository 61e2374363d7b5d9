/*
 * Exercises a popup queue first through a JSON scene, whose conditions call back into a recording
 * component, and then directly on plain MyQueue values. AddQueue evaluates the conditions and
 * fills the pending list, and ShowNextQueue takes one entry from its front. A condition may answer
 * during AddQueue or long after it, so the first test checks the pending count before and after a
 * late answer.
 */
#include <gtest/gtest.h>

#include "engine/core/type_info.h"
#include "game/queue/my_queue.h"
#include "support/test_context.h"

namespace {

// A popup that records being shown and a condition that answers as told.
class Popup : public fw::Component {
  FW_COMPONENT(Popup)
 public:
  // Shared by all popup instances so that one list holds the order of calls across objects. It
  // outlives a scene, so a test has to clear it before loading.
  static inline std::vector<std::string> shown;
  bool answer = true;
  bool answerLater = false;
  fw::BoolCallback pending;
  static void Describe(fw::TypeBuilder<Popup>& t) {
    t.Field("answer", &Popup::answer).Field("answerLater", &Popup::answerLater)
        .Method("Show", &Popup::Show).CallbackMethod("IsDue", &Popup::IsDue);
  }
  void Show() { shown.push_back(gameObject()->name); }
  // With answerLater set the callback is only parked, and nothing is answered until the test calls
  // pending itself.
  void IsDue(fw::BoolCallback cb) {
    if (answerLater) pending = std::move(cb);
    else cb(answer);
  }
};
FW_REGISTER_COMPONENT(Popup)

}  // namespace

TEST(PopupQueue, ShowsQueuedPopupsOneAtATimeInListOrder) {
  Popup::shown.clear();
  fw::testing::TestContext ctx;
  auto doc = nlohmann::json::parse(R"({"objects": [
    {"id": "a", "name": "A", "components": [{"type": "Popup"}]},
    {"id": "b", "name": "B", "components": [{"type": "Popup", "answer": false}]},
    {"id": "c", "name": "C", "components": [{"type": "Popup", "answerLater": true}]},
    {"id": "d", "name": "D", "components": [{"type": "Popup"}]},
    {"name": "Queue", "components": [{"type": "PopupQueue", "queue": {"conditions": [
      {"QueueName": "a", "Unconditional": true, "OnConditionMatch": [{"target": "a", "component": "Popup", "method": "Show"}]},
      {"QueueName": "b", "TargetCondition": [{"target": "b", "method": "IsDue"}], "OnConditionMatch": [{"target": "b", "component": "Popup", "method": "Show"}]},
      {"QueueName": "c", "TargetCondition": [{"target": "c", "method": "IsDue"}], "OnConditionMatch": [{"target": "c", "component": "Popup", "method": "Show"}]},
      {"QueueName": "off", "ActivateQueue": false, "Unconditional": true, "OnConditionMatch": [{"target": "a", "component": "Popup", "method": "Show"}]},
      {"QueueName": "d", "TargetCondition": [{"target": "d", "method": "IsDue"}], "OnConditionMatch": [{"target": "d", "component": "Popup", "method": "Show"}]}
    ]}}]}
  ]})");
  auto roots = ctx.Load(doc);
  ASSERT_TRUE(roots.ok()) << roots.error();
  // Index 4 is the fifth object of the document, the one holding the queue.
  auto* queue = roots.value()[4]->GetComponent<PopupQueue>();
  queue->AddQueue();
  EXPECT_TRUE(ctx.log().Contains("Queue: b Condition becomes False"));
  EXPECT_EQ(queue->queue.pending(), 2u);  // a and d; c has not answered yet
  // c answers late, twice: it queues behind what is there, once per answer.
  auto* c = roots.value()[2]->GetComponent<Popup>();
  // The parked callback stays usable after its first call. Each call appends an entry, so the
  // pending order grows from a, d to a, d, c, c.
  c->pending(true);
  c->pending(true);
  // Four entries are waiting, so the fifth call meets an empty queue and must show nothing.
  for (int i = 0; i < 5; ++i) queue->ShowNextQueue();
  EXPECT_EQ(Popup::shown, (std::vector<std::string>{"A", "D", "C", "C"}));
  EXPECT_TRUE(ctx.log().Contains("Queue: c Condition becomes True"));
}

TEST(PopupQueue, EmptyOrInactiveQueueShowsNothingAndRebuildDiscards) {
  MyQueue q;
  q.AddQueue();
  q.ShowNextQueue();
  EXPECT_EQ(q.pending(), 0u);
  Condition c;
  c.Unconditional = true;
  q.conditions.push_back(c);
  q.AddQueue();
  // Were AddQueue to append to what is pending, this second call would leave two entries instead
  // of one.
  q.AddQueue();
  EXPECT_EQ(q.pending(), 1u) << "a rebuild starts from an empty queue";
}

// A copied queue keeps its own pending popups: showing from one or rebuilding it leaves the
// other as it was, whether the copy is made by construction or by assignment.
TEST(PopupQueue, CopiesKeepTheirOwnPendingPopups) {
  for (bool assign : {false, true}) {
    SCOPED_TRACE(assign ? "assigned" : "constructed");
    MyQueue original;
    Condition c;
    c.Unconditional = true;
    original.conditions = {c, c};
    original.AddQueue();
    MyQueue copy;
    // The two branches cover assignment from a named queue and copy construction of a temporary
    // that is then assigned.
    if (assign) copy = original;
    else copy = MyQueue(original);
    ASSERT_EQ(copy.pending(), 2u);
    copy.ShowNextQueue();
    EXPECT_EQ(copy.pending(), 1u);
    EXPECT_EQ(original.pending(), 2u);
    // Without conditions the rebuild empties the original, while the copy must still hold the one
    // entry left after its own show.
    original.conditions.clear();
    original.AddQueue();
    EXPECT_EQ(original.pending(), 0u);
    EXPECT_EQ(copy.pending(), 1u);
  }
}
