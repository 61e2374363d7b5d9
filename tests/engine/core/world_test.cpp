// Teardown, start and failure rules of the world: what happens when callbacks destroy, throw or
// switch things off while the world is walking its objects.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/type_info.h"
#include "engine/scene/scene_loader.h"
#include "engine/scene/scene_manager.h"
#include "support/test_context.h"

namespace {

std::vector<std::string> g_log;

// Runs a scripted action from one of its callbacks and records every callback it gets.
class Scripted : public fw::Component {
  FW_COMPONENT(Scripted)
 public:
  std::string label = "s";
  std::function<void(Scripted&)> onAwake, onStart, onUpdate, onDestroy;
  static void Describe(fw::TypeBuilder<Scripted>& t) { t.Field("label", &Scripted::label); }
  void Awake() override { Run("Awake", onAwake); }
  void Start() override { Run("Start", onStart); }
  void Update() override { Run("Update", onUpdate); }
  void OnDisable() override { g_log.push_back(label + ":OnDisable"); }
  void OnDestroy() override { Run("OnDestroy", onDestroy); }

 private:
  void Run(const char* what, const std::function<void(Scripted&)>& fn) {
    g_log.push_back(label + ":" + what);
    if (fn) fn(*this);
  }
};
FW_REGISTER_COMPONENT(Scripted)

// Counts its Starts; a second one in a scene destroys its own object in Awake, the way the
// game's managers keep a single instance.
class Singleton : public fw::Component {
  FW_COMPONENT(Singleton)
 public:
  static inline fw::Ref<Singleton> instance;
  static inline int starts = 0;
  static inline int updates = 0;
  void Awake() override {
    if (instance.IsValid() && instance.Get() != this) {
      gameObject()->world().Destroy(gameObject());
      return;
    }
    instance = this;
  }
  void Start() override { ++starts; }
  void Update() override { ++updates; }
};
FW_REGISTER_COMPONENT(Singleton)

struct WorldTest : ::testing::Test {
  void SetUp() override {
    g_log.clear();
    Singleton::instance.Reset();
    Singleton::starts = Singleton::updates = 0;
  }
};

}  // namespace

// A parent's OnDestroy that tears down its own child (or the child's subtree) must not free
// memory the parent's teardown still walks.
TEST_F(WorldTest, DestroyImmediateOfAnObjectAlreadyBeingTornDownDoesNothing) {
  struct Case {
    const char* name;
    bool viaSceneChange;
  } cases[] = {{"destroyed now", false}, {"scene objects", true}};
  for (const Case& c : cases) {
    fw::testing::TestContext ctx;
    fw::World& world = ctx.world();
    fw::GameObject* parent = ctx.Spawn("Parent");
    fw::GameObject* child = ctx.Spawn("Child", &parent->transform());
    fw::GameObject* other = ctx.Spawn("Other");
    auto* p = parent->AddComponent<Scripted>();
    p->label = "parent";
    child->AddComponent<Scripted>()->label = "child";
    other->AddComponent<Scripted>()->label = "other";
    fw::Ref<fw::GameObject> childRef = child, otherRef = other;
    p->onDestroy = [&world, childRef, otherRef](Scripted&) {
      world.DestroyImmediate(childRef.Get());  // already being torn down with its parent
      world.DestroyImmediate(otherRef.Get());  // a root the scene change has not reached yet
    };
    ctx.Frame();
    g_log.clear();
    if (c.viaSceneChange)
      world.DestroySceneObjects();
    else
      world.DestroyImmediate(parent);
    EXPECT_EQ(world.objectCount(), 0u) << c.name;
    EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "child:OnDestroy"), 1) << c.name;
    EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "other:OnDestroy"), 1) << c.name;
  }
}

TEST_F(WorldTest, AnObjectDestroyedInAwakeDuringALoadNeverStarts) {
  fw::testing::TestContext ctx;
  auto roots = ctx.Load(nlohmann::json::parse(R"({"objects": [
      {"name": "First", "components": [{"type": "Singleton"}]},
      {"name": "Duplicate", "components": [{"type": "Singleton"}],
       "children": [{"name": "Part", "components": [{"type": "Scripted", "label": "part"}]}]}]})"));
  ASSERT_TRUE(roots.ok()) << roots.error();
  ctx.Frames(3);
  EXPECT_EQ(Singleton::starts, 1);
  EXPECT_EQ(Singleton::updates, 3);
  EXPECT_EQ(ctx.world().Find("Duplicate"), nullptr);
  EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "part:Start"), 0) << "its children go with it, unstarted";
  EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "part:OnDestroy"), 1);
}

// The smallest file that took the failed-build path with a hierarchy freed a child with its
// parent and then read it.
TEST_F(WorldTest, AFailedBuildWithAHierarchyFreesEachObjectOnce) {
  const char* docs[] = {
      R"({"objects":[{"name":"A","children":[{"name":"B"}]},{"name":"C","bogus":1}]})",
      R"({"objects":[{"name":"A","children":[{"name":"B","children":[{"name":"B2"}]}]},
                     {"name":"C","components":[{"type":"Scripted","label":"c","nope":1}]}]})",
  };
  for (const char* doc : docs) {
    fw::testing::TestContext ctx;
    auto r = ctx.Load(nlohmann::json::parse(doc));
    EXPECT_FALSE(r.ok()) << doc;
    EXPECT_EQ(ctx.world().objectCount(), 0u) << doc;
    EXPECT_TRUE(g_log.empty()) << "no lifecycle call for a file that did not build: " << doc;
  }
  fw::testing::TestContext ctx;
  fw::GameObject* holder = ctx.Spawn("Holder");
  auto spawned = ctx.engine().scenes().loader().Instantiate(
      nlohmann::json::parse(R"({"name":"A","children":[{"name":"B"}],"components":[{"type":"Nope"}]})"), "inline.json",
      &holder->transform());
  EXPECT_FALSE(spawned.ok());
  EXPECT_EQ(holder->transform().childCount(), 0u);
  EXPECT_EQ(ctx.world().objectCount(), 1u);
}

TEST_F(WorldTest, ManyObjectsDestroyedAndCreatedKeepOrderAndCounts) {
  fw::testing::TestContext ctx;
  std::vector<fw::GameObject*> objects;
  for (int i = 0; i < 300; ++i) {
    objects.push_back(ctx.Spawn("o" + std::to_string(i)));
    objects.back()->AddComponent<Scripted>()->label = std::to_string(i);
  }
  ctx.Frame();
  for (int i = 0; i < 300; i += 3) ctx.world().Destroy(objects[static_cast<size_t>(i)]);
  ctx.Frame();
  EXPECT_EQ(ctx.world().objectCount(), 200u);
  EXPECT_EQ(ctx.world().componentCount(), 200u);
  ctx.Spawn("late")->AddComponent<Scripted>()->label = "late";
  g_log.clear();
  ctx.Frame();
  std::vector<std::string> updates;
  for (auto& e : g_log)
    if (e.ends_with(":Update")) updates.push_back(e.substr(0, e.find(':')));
  ASSERT_EQ(updates.size(), 201u);
  EXPECT_EQ(updates.front(), "1");
  EXPECT_EQ(updates[1], "2");
  EXPECT_EQ(updates[2], "4");
  EXPECT_EQ(updates.back(), "late") << "creation order survives the holes left by destruction";
  auto all = ctx.world().AllObjects();
  ASSERT_EQ(all.size(), 201u);
  EXPECT_EQ(all.front()->name, "o1");
  EXPECT_EQ(all.back()->name, "late");
  EXPECT_EQ(ctx.world().Find("o3"), nullptr);
  EXPECT_NE(ctx.world().Find("o4"), nullptr);
}

TEST_F(WorldTest, AComponentSwitchedOffBeforeItsFirstFrameStartsWhenSwitchedOn) {
  fw::testing::TestContext ctx;
  auto* s = ctx.SpawnWith<Scripted>("Late");
  s->SetEnabled(false);
  ctx.Frames(5);
  EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "s:Start"), 0);
  s->SetEnabled(true);
  ctx.Frame();
  EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "s:Start"), 1);
  fw::GameObject* hidden = ctx.Spawn("Hidden");
  hidden->SetActive(false);
  hidden->AddComponent<Scripted>()->label = "hidden";
  ctx.Frames(2);
  hidden->SetActive(true);
  ctx.Frame();
  EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "hidden:Start"), 1);
}

// One error model at every boundary where the engine calls game code: the exception is caught,
// one error line names the object, the component type and the callback, and the component is
// switched off; everything else in the frame goes on.
TEST_F(WorldTest, AnExceptionInACallbackSwitchesTheComponentOffAndTheFrameGoesOn) {
  struct Case {
    const char* callback;
    std::function<void(Scripted&)> Scripted::*slot;
  } cases[] = {{"Awake", &Scripted::onAwake}, {"Start", &Scripted::onStart}, {"Update", &Scripted::onUpdate}};
  for (const Case& c : cases) {
    g_log.clear();
    fw::testing::TestContext ctx;
    auto* bystander = ctx.SpawnWith<Scripted>("Bystander");
    bystander->label = "bystander";
    // Built inactive so that the script is in place before Awake runs.
    fw::GameObject* go = ctx.Spawn("Faulty");
    go->SetActive(false);
    auto* s = go->AddComponent<Scripted>();
    s->label = "faulty";
    (*s).*c.slot = [](Scripted&) { throw std::runtime_error("boom"); };
    go->SetActive(true);
    EXPECT_NO_THROW(ctx.Frames(3)) << c.callback;
    EXPECT_FALSE(s->enabled()) << c.callback;
    EXPECT_TRUE(ctx.log().Contains(std::string("Scripted.") + c.callback + " failed: boom")) << c.callback;
    EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "bystander:Update"), 3) << c.callback;
    EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "faulty:Update"), c.slot == &Scripted::onUpdate ? 1 : 0)
        << c.callback << ": a switched-off component is not updated";
  }
}
