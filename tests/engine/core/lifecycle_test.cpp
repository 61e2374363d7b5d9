#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/type_info.h"
#include "support/test_context.h"

namespace {

std::vector<std::string> g_events;

// Records every callback as "name:Callback" so tests compare whole sequences.
class Recorder : public fw::Component {
  FW_COMPONENT(Recorder)
 public:
  explicit Recorder(std::string l = "r") : label(std::move(l)) {}
  std::string label;
  static void Describe(fw::TypeBuilder<Recorder>& t) { t.Field("label", &Recorder::label); }
  void Awake() override { Log("Awake"); }
  void OnEnable() override { Log("OnEnable"); }
  void Start() override { Log("Start"); }
  void FixedUpdate() override { Log("FixedUpdate"); }
  void Update() override { Log("Update"); }
  void LateUpdate() override { Log("LateUpdate"); }
  void OnDisable() override { Log("OnDisable"); }
  void OnDestroy() override { Log("OnDestroy"); }

 private:
  void Log(const char* what) { g_events.push_back(label + ":" + what); }
};
FW_REGISTER_COMPONENT(Recorder)

// Runs first whatever the creation order, as the race controller must before the opponents.
class EarlyRecorder : public Recorder {
  FW_COMPONENT(EarlyRecorder)
 public:
  using Recorder::Recorder;
  static void Describe(fw::TypeBuilder<EarlyRecorder>& t) { t.Base<Recorder>().ExecutionOrder(-100); }
};
FW_REGISTER_COMPONENT(EarlyRecorder)

// Spawns a child object from Update and destroys itself on the second frame.
class Spawner : public fw::Component {
  FW_COMPONENT(Spawner)
 public:
  void Update() override {
    ++frames;
    if (frames == 1) {
      world().CreateObject("child")->AddComponent<Recorder>("child");
    }
    if (frames == 2) world().Destroy(gameObject());
  }
  fw::World& world() { return gameObject()->world(); }
  int frames = 0;
};
FW_REGISTER_COMPONENT(Spawner)

struct LifecycleTest : ::testing::Test {
  void SetUp() override { g_events.clear(); }
  fw::testing::TestContext ctx;
};

std::vector<std::string> Filter(const std::string& prefix) {
  std::vector<std::string> out;
  for (auto& e : g_events)
    if (e.rfind(prefix, 0) == 0) out.push_back(e);
  return out;
}

}  // namespace

TEST_F(LifecycleTest, OrderAcrossCreationFramesAndDestruction) {
  ctx.time().fixedDeltaTime = 1.0f / 60.0f;  // exactly one physics step per frame
  auto* r = ctx.Spawn("a")->AddComponent<Recorder>("a");
  EXPECT_EQ(g_events, (std::vector<std::string>{"a:Awake", "a:OnEnable"}));
  ctx.Frame();
  ctx.Frame();
  ctx.world().Destroy(r->gameObject());
  EXPECT_FALSE(g_events.empty());
  ctx.Frame();
  std::vector<std::string> expected = {"a:Awake",       "a:OnEnable",    "a:Start",       "a:FixedUpdate", "a:Update",
                                       "a:LateUpdate",  "a:FixedUpdate", "a:Update",      "a:LateUpdate",
                                       // destroyed during the third frame's set-up: no more updates
                                       "a:OnDisable", "a:OnDestroy"};
  EXPECT_EQ(g_events, expected);
}

TEST_F(LifecycleTest, ExecutionOrderDecidesStartAndUpdateOrder) {
  ctx.Spawn("late")->AddComponent<Recorder>("late");
  ctx.Spawn("early")->AddComponent<EarlyRecorder>("early");
  g_events.clear();
  ctx.Frame();
  auto starts = std::vector<std::string>();
  for (auto& e : g_events)
    if (e.find(":Start") != std::string::npos || e.find(":Update") != std::string::npos) starts.push_back(e);
  EXPECT_EQ(starts, (std::vector<std::string>{"early:Start", "late:Start", "early:Update", "late:Update"}));
}

TEST_F(LifecycleTest, SpawnedMidFrameStartsNextFrameAndDestroyWaitsForEndOfFrame) {
  ctx.Spawn("spawner")->AddComponent<Spawner>();
  ctx.Frame();  // spawns child during Update
  EXPECT_EQ(Filter("child"), (std::vector<std::string>{"child:Awake", "child:OnEnable"}));
  ctx.Frame();  // child starts before its first update; spawner destroys itself
  auto child = Filter("child");
  ASSERT_GE(child.size(), 4u);
  EXPECT_EQ(child[2], "child:Start");
  EXPECT_EQ(ctx.world().Find("spawner"), nullptr);
  EXPECT_NE(ctx.world().Find("child"), nullptr);
}

TEST_F(LifecycleTest, DeactivationCascadesToChildrenAndAwakeWaitsForActivation) {
  fw::GameObject* parent = ctx.Spawn("parent");
  parent->SetActive(false);
  fw::GameObject* child = ctx.Spawn("child", &parent->transform());
  auto* r = child->AddComponent<Recorder>("c");
  EXPECT_TRUE(g_events.empty()) << "no Awake under an inactive parent";
  parent->SetActive(true);
  EXPECT_EQ(g_events, (std::vector<std::string>{"c:Awake", "c:OnEnable"}));
  parent->SetActive(false);
  EXPECT_EQ(g_events.back(), "c:OnDisable");
  ctx.Frames(2);
  EXPECT_EQ(Filter("c:Update").size(), 0u);
  r->SetEnabled(false);
  parent->SetActive(true);
  EXPECT_EQ(g_events.back(), "c:OnDisable") << "a disabled component is not re-enabled by its object";
}

TEST_F(LifecycleTest, RefsReadEmptyAfterDestroy) {
  fw::GameObject* go = ctx.Spawn("x");
  auto* r = go->AddComponent<Recorder>();
  fw::Ref<fw::GameObject> objRef(go);
  fw::Ref<Recorder> compRef(r);
  fw::Ref<fw::Component> baseRef = compRef;
  ctx.world().Destroy(go);
  EXPECT_TRUE(objRef.IsValid()) << "destruction happens at the end of the frame";
  ctx.Frame();
  EXPECT_FALSE(objRef.IsValid());
  EXPECT_FALSE(compRef.IsValid());
  EXPECT_FALSE(baseRef.IsValid());
  EXPECT_EQ(compRef.Get(), nullptr);
  // A new object in the same slot does not revive the old refs.
  fw::GameObject* again = ctx.Spawn("y");
  EXPECT_FALSE(objRef.IsValid());
  EXPECT_TRUE(fw::Ref<fw::GameObject>(again).IsValid());
}

TEST_F(LifecycleTest, FindComponentsOnChildrenAndParents) {
  fw::GameObject* root = ctx.Spawn("root");
  fw::GameObject* mid = ctx.Spawn("mid", &root->transform());
  fw::GameObject* leaf = ctx.Spawn("leaf", &mid->transform());
  auto* onLeaf = leaf->AddComponent<Recorder>();
  auto* onRoot = root->AddComponent<EarlyRecorder>();
  EXPECT_EQ(root->GetComponentInChildren<Recorder>(), onRoot) << "the object itself comes first";
  EXPECT_EQ(mid->GetComponentInChildren<Recorder>(), onLeaf);
  EXPECT_EQ(leaf->GetComponentInParent<EarlyRecorder>(), onRoot);
  EXPECT_EQ(root->GetComponentsInChildren<Recorder>().size(), 2u);
  leaf->SetActive(false);
  EXPECT_EQ(mid->GetComponentInChildren<Recorder>(), nullptr);
  EXPECT_EQ(mid->GetComponentInChildren<Recorder>(true), onLeaf);
  EXPECT_EQ(root->transform().Find("mid/leaf"), &leaf->transform());
}
