/*
 * Checks coroutine waits, delayed calls by method name and the main-thread queue by stepping a
 * TestContext and reading what the components recorded. A routine handed to StartRoutine runs at
 * once up to its first wait that does not hold yet; after that it moves on while ctx.Frame, Frames
 * or Seconds advances the engine. Waiter and Canceller keep their traces in public fields, while
 * FrameOrder writes to the global g_order, which its test clears just before the frame it
 * measures.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/routine_scheduler.h"
#include "engine/core/type_info.h"
#include "support/test_context.h"

namespace {

class Waiter : public fw::Component {
  FW_COMPONENT(Waiter)
 public:
  // Invoke and InvokeRepeating find methods by the names given here. The routines are left out
  // because tests call them directly and pass the result to StartRoutine.
  static void Describe(fw::TypeBuilder<Waiter>& t) {
    t.Method("Finish", &Waiter::Finish);
    t.Method("Tick", &Waiter::Tick);
  }
  void Finish() { finishedAt = engine().time().time; }
  void Tick() { ++ticks; }

  fw::Routine GameWait(float s) {
    co_await fw::WaitForSeconds(s);
    gameDone = engine().time().time;
  }
  fw::Routine RealWait(float s) {
    co_await fw::WaitForSecondsRealtime(s);
    realDone = engine().time().unscaledTime;
  }
  fw::Routine Counter() {
    while (true) {
      ++count;
      co_await fw::NextFrame();
    }
  }
  fw::Routine Child() {
    co_await fw::WaitForSeconds(0.5f);
    order.push_back("child");
  }
  fw::Routine Parent() {
    order.push_back("parent-start");
    co_await Child();
    order.push_back("parent-end");
  }
  fw::Routine UntilFlag() {
    // The predicate reads flag through this, so it sees a change the test makes later; a captured
    // copy would stay false.
    co_await fw::WaitUntil([this] { return flag; });
    order.push_back("flag");
  }

  // A value of -1 marks a wait that has not finished, which the tests check as "less than 0".
  double finishedAt = -1, gameDone = -1, realDone = -1;
  int ticks = 0, count = 0;
  bool flag = false;
  std::vector<std::string> order;
};
FW_REGISTER_COMPONENT(Waiter)

class Gate : public fw::WaitObject {
 public:
  bool open = false;
  // The wait asks this again as frames run, so setting open from outside is enough to release the
  // routine; nothing has to be signalled.
  bool KeepWaiting() const override { return !open; }
};

}  // namespace

TEST(Routines, GameTimeWaitsFreezeAtTimeScaleZeroWhileRealTimeWaitsRun) {
  fw::testing::TestContext ctx;
  auto* w = ctx.SpawnWith<Waiter>("w");
  w->StartRoutine(w->GameWait(1.0f));
  w->StartRoutine(w->RealWait(1.0f));
  ctx.time().timeScale = 0;
  // At 1/60 s a frame this is 2 s of real time, ample for the 1 s real-time wait, while game time
  // gains 0 per frame.
  ctx.Frames(120);
  EXPECT_LT(w->gameDone, 0) << "game time stood still";
  EXPECT_GT(w->realDone, 0.99);
  EXPECT_LT(w->realDone, 1.05);
  ctx.time().timeScale = 1;
  // 61 frames are about 1.017 s, one frame more than the wait. Time moves in steps of 1/60 s, so
  // the check below allows the wait to end one step late.
  ctx.Frames(61);
  EXPECT_NEAR(w->gameDone, 1.0, 1.0 / 60 + 1e-6);
}

TEST(Routines, NextFrameResumesOncePerFrameAfterUpdate) {
  fw::testing::TestContext ctx;
  auto* w = ctx.SpawnWith<Waiter>("w");
  w->StartRoutine(w->Counter());
  EXPECT_EQ(w->count, 1) << "runs at once up to its first wait";
  ctx.Frames(5);
  EXPECT_EQ(w->count, 6);
}

TEST(Routines, AwaitingAChildWaitsForItsEnd) {
  fw::testing::TestContext ctx;
  auto* w = ctx.SpawnWith<Waiter>("w");
  w->StartRoutine(w->Parent());
  EXPECT_EQ(w->order, (std::vector<std::string>{"parent-start"}));
  ctx.Seconds(0.7);
  EXPECT_EQ(w->order, (std::vector<std::string>{"parent-start", "child", "parent-end"}));
}

TEST(Routines, EndWithTheirOwnerOrItsObjectsDeactivation) {
  fw::testing::TestContext ctx;
  auto& sched = ctx.engine().routines();
  auto* a = ctx.SpawnWith<Waiter>("a");
  auto* b = ctx.SpawnWith<Waiter>("b");
  // The handles are kept because IsRunning can be asked about them after the first object is
  // destroyed; the pointer a must not be used from then on.
  fw::RoutineHandle ha = a->StartRoutine(a->Counter());
  fw::RoutineHandle hb = b->StartRoutine(b->Counter());
  ctx.Frame();
  ctx.world().Destroy(a->gameObject());
  b->gameObject()->SetActive(false);
  ctx.Frames(3);
  EXPECT_FALSE(sched.IsRunning(ha));
  EXPECT_FALSE(sched.IsRunning(hb));
  b->gameObject()->SetActive(true);
  int before = b->count;
  ctx.Frames(3);
  EXPECT_EQ(b->count, before) << "reactivation does not bring a routine back";
  EXPECT_EQ(sched.Count(), 0u);
}

TEST(Routines, WaitObjectsAndConditions) {
  fw::testing::TestContext ctx;
  auto* w = ctx.SpawnWith<Waiter>("w");
  auto gate = std::make_shared<Gate>();
  // The lambda captures nothing and takes what it needs as parameters. Those are copied into the
  // coroutine's frame and outlive the suspension, while captures would live in the lambda object,
  // a temporary that is gone after this statement.
  w->StartRoutine([](Waiter* self, std::shared_ptr<Gate> g) -> fw::Routine {
    co_await fw::WaitOn(g);
    self->order.push_back("gate");
  }(w, gate));
  w->StartRoutine(w->UntilFlag());
  ctx.Frames(10);
  EXPECT_TRUE(w->order.empty());
  gate->open = true;
  // One frame per change fixes the order in the list: the gate routine has gone on before flag is
  // set.
  ctx.Frame();
  w->flag = true;
  ctx.Frame();
  EXPECT_EQ(w->order, (std::vector<std::string>{"gate", "flag"}));
}

TEST(DelayedCalls, FireInGameTimeByNameAndCancel) {
  fw::testing::TestContext ctx;
  auto* w = ctx.SpawnWith<Waiter>("w");
  w->Invoke("Finish", 0.25f);
  w->InvokeRepeating("Tick", 0.1f, 0.1f);
  EXPECT_TRUE(w->IsInvoking("Finish"));
  ctx.time().timeScale = 0;
  ctx.Frames(60);
  EXPECT_LT(w->finishedAt, 0) << "delays are game time";
  ctx.time().timeScale = 1;
  // Game time now runs for 0.5 s: Finish is due at 0.25, and Tick at 0.1, 0.2, 0.3, 0.4 and 0.5,
  // which makes five calls.
  ctx.Seconds(0.5);
  EXPECT_NEAR(w->finishedAt, 0.25, 1.0 / 60 + 1e-6);
  EXPECT_EQ(w->ticks, 5);
  w->CancelInvoke("Tick");
  ctx.Seconds(0.5);
  EXPECT_EQ(w->ticks, 5);
}

TEST(DelayedCalls, UnknownNameWarnsAndSchedulesNothing) {
  fw::testing::TestContext ctx;
  auto* w = ctx.SpawnWith<Waiter>("w");
  w->Invoke("NoSuchMethod", 0.1f);
  // The name is looked up when Invoke is called, not when the delay ends: the warning is there
  // before a frame has run.
  EXPECT_TRUE(ctx.log().Contains("no method named \"NoSuchMethod\""));
  EXPECT_FALSE(w->IsInvoking("NoSuchMethod"));
}

TEST(DelayedCalls, OwnerDestroyedBeforeTheCallIsSilent) {
  fw::testing::TestContext ctx;
  auto* w = ctx.SpawnWith<Waiter>("w");
  w->Invoke("Finish", 0.2f);
  ctx.world().Destroy(w->gameObject());
  ctx.Seconds(0.5);
  EXPECT_EQ(ctx.engine().routines().InvokeCount(), 0u);
}

namespace {
std::vector<std::string> g_order;

// Logs where in one frame each kind of callback runs.
class FrameOrder : public fw::Component {
  FW_COMPONENT(FrameOrder)
 public:
  static void Describe(fw::TypeBuilder<FrameOrder>& t) { t.Method("Delayed", &FrameOrder::Delayed); }
  void FixedUpdate() override { g_order.push_back("FixedUpdate"); }
  void Update() override { g_order.push_back("Update"); }
  void LateUpdate() override { g_order.push_back("LateUpdate"); }
  void Delayed() { g_order.push_back("Invoke"); }
  // Waits before it logs, as Fixed and End do, so starting the routines adds nothing to g_order
  // and each entry marks a resume.
  fw::Routine Each() {
    while (true) {
      co_await fw::NextFrame();
      g_order.push_back("Routine");
    }
  }
  fw::Routine Fixed() {
    while (true) {
      co_await fw::WaitForFixedUpdate();
      g_order.push_back("FixedRoutine");
    }
  }
  fw::Routine End() {
    while (true) {
      co_await fw::WaitForEndOfFrame();
      g_order.push_back("EndOfFrame");
    }
  }
};
FW_REGISTER_COMPONENT(FrameOrder)
}  // namespace

TEST(FrameOrder, RoutinesAndDelayedCallsResumeBetweenUpdateAndLateUpdate) {
  fw::testing::TestContext ctx;
  ctx.time().fixedDeltaTime = 1.0f / 60.0f;  // one physics step per frame
  auto* f = ctx.SpawnWith<FrameOrder>("f");
  ctx.Frame();  // Start
  f->StartRoutine(f->Each());
  f->StartRoutine(f->Fixed());
  f->StartRoutine(f->End());
  // A delay of 0 does not call the method on the spot; it still waits for its place in the next
  // frame, after Update.
  f->Invoke("Delayed", 0.0f);
  g_order.clear();
  ctx.Frame();
  EXPECT_EQ(g_order, (std::vector<std::string>{"FixedUpdate", "FixedRoutine", "Update", "Invoke", "Routine", "LateUpdate",
                                               "EndOfFrame"}));
}

namespace {
// Two calls due in the same frame; the first one cancels the second.
class Canceller : public fw::Component {
  FW_COMPONENT(Canceller)
 public:
  static void Describe(fw::TypeBuilder<Canceller>& t) {
    t.Method("First", &Canceller::First).Method("Second", &Canceller::Second).Method("Throw", &Canceller::Throw);
  }
  void First() {
    // Read before the cancel, this proves that Second was still queued while First ran.
    sawSecondPending = IsInvoking("Second");
    CancelInvoke("Second");
  }
  void Second() { ++seconds; }
  void Throw() { throw std::runtime_error("no fuel"); }
  bool sawSecondPending = false;
  int seconds = 0;
};
FW_REGISTER_COMPONENT(Canceller)
}  // namespace

TEST(DelayedCalls, CancelReachesACallDueInTheSameFrame) {
  fw::testing::TestContext ctx;
  auto* c = ctx.SpawnWith<Canceller>("c");
  c->Invoke("First", 0.1f);
  c->Invoke("Second", 0.1f);
  ctx.Seconds(0.5);
  EXPECT_TRUE(c->sawSecondPending);
  EXPECT_EQ(c->seconds, 0);
  EXPECT_FALSE(c->IsInvoking("Second"));
}

TEST(Routines, StoppingARoutineStopsTheChildItAwaitsButNotARoutineItWaitsFor) {
  fw::testing::TestContext ctx;
  auto& sched = ctx.engine().routines();
  auto* w = ctx.SpawnWith<Waiter>("w");
  fw::RoutineHandle parent = w->StartRoutine(w->Parent());
  // Two, because a child being awaited counts as a routine of its own beside its parent.
  EXPECT_EQ(sched.Count(), 2u);
  w->StopRoutine(parent);
  // This is twice the child's 0.5 s wait, so a child that outlived the stop would have added its
  // line by now.
  ctx.Seconds(1.0);
  EXPECT_EQ(w->order, (std::vector<std::string>{"parent-start"})) << "the child never finished";
  EXPECT_EQ(sched.Count(), 0u);

  fw::RoutineHandle counter = w->StartRoutine(w->Counter());
  // WaitRoutine is given a handle to a routine that was started separately, so stopping the
  // watcher leaves the counter running.
  fw::RoutineHandle watcher = w->StartRoutine([](fw::RoutineHandle h) -> fw::Routine { co_await fw::WaitRoutine(h); }(counter));
  w->StopRoutine(watcher);
  ctx.Frames(2);
  EXPECT_TRUE(sched.IsRunning(counter));
}

// Wait conditions, routine bodies and delayed calls follow the components' error model: the
// frame goes on, the owner is switched off and named in one error line.
TEST(Routines, AnExceptionInAWaitConditionARoutineOrADelayedCallSwitchesTheOwnerOff) {
  struct Case {
    const char* name;
    std::function<void(Canceller&)> start;
    const char* expected;
  } cases[] = {
      {"wait condition",
       [](Canceller& c) {
         // The NextFrame wait moves the failure out of StartRoutine into a later frame. The
         // condition then returns false once, so the routine suspends, and throws on its second
         // check. The counter is a local of the coroutine, so the reference to it stays valid
         // across the suspension.
         c.StartRoutine([]() -> fw::Routine {
           co_await fw::NextFrame();
           int calls = 0;
           co_await fw::WaitUntil([&calls]() -> bool {
             if (++calls > 1) throw std::runtime_error("no fuel");
             return false;
           });
         }());
       },
       "Canceller.routine wait failed: no fuel"},
      {"routine body",
       [](Canceller& c) {
         c.StartRoutine([]() -> fw::Routine {
           co_await fw::NextFrame();
           throw std::runtime_error("no fuel");
         }());
       },
       "Canceller.routine failed: no fuel"},
      {"delayed call", [](Canceller& c) { c.Invoke("Throw", 0.05f); }, "Canceller.Invoke(\"Throw\") failed: no fuel"},
  };
  for (const Case& c : cases) {
    fw::testing::TestContext ctx;
    auto* owner = ctx.SpawnWith<Canceller>("Tank");
    auto* other = ctx.SpawnWith<Waiter>("other");
    other->StartRoutine(other->Counter());
    c.start(*owner);
    // Ten frames are about 0.17 s, enough to reach the delayed call due at 0.05 s as well as both
    // routine cases.
    EXPECT_NO_THROW(ctx.Frames(10)) << c.name;
    EXPECT_TRUE(ctx.log().Contains(c.expected)) << c.name;
    EXPECT_FALSE(owner->enabled()) << c.name;
    int before = other->count;
    ctx.Frames(3);
    EXPECT_EQ(other->count, before + 3) << c.name << ": the scheduler keeps running the others";
  }
}

TEST(MainThreadQueue, AFailingItemIsLoggedAndTheRestRun) {
  fw::testing::TestContext ctx;
  int ran = 0;
  ctx.engine().mainThread().Post([] { throw std::runtime_error("bad reply"); });
  ctx.engine().mainThread().Post([&ran] { ++ran; });
  EXPECT_NO_THROW(ctx.Frame());
  EXPECT_EQ(ran, 1);
  EXPECT_TRUE(ctx.log().Contains("work handed to the main thread failed: bad reply"));
}

// A wait whose condition already holds does not suspend: the routine goes on in the same call.
TEST(Routines, SatisfiedWaitsDoNotSuspend) {
  fw::testing::TestContext ctx;
  auto* w = ctx.SpawnWith<Waiter>("w");
  // Set before the start, so the wait holds at its first check. No frame runs in this test, so the
  // entry must come from StartRoutine itself.
  w->flag = true;
  w->StartRoutine(w->UntilFlag());
  EXPECT_EQ(w->order, (std::vector<std::string>{"flag"}));
}
