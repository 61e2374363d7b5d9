#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/core/action_list.h"
#include "engine/core/type_info.h"
#include "engine/scene/scene_manager.h"
#include "support/test_context.h"

namespace fs = std::filesystem;

namespace {

// A singleton that survives scene loads; a later copy destroys itself, as the game's services do.
class Service : public fw::Component {
  FW_COMPONENT(Service)
 public:
  static inline fw::Ref<Service> Main;
  static inline int awakes = 0;
  int updates = 0;
  void Awake() override {
    ++awakes;
    if (Main.IsValid()) {
      gameObject()->world().Destroy(gameObject());
      return;
    }
    Main = this;
    gameObject()->dontDestroyOnLoad = true;
  }
  void Update() override { ++updates; }
};
FW_REGISTER_COMPONENT(Service)

class Tuned : public fw::Component {
  FW_COMPONENT(Tuned)
 public:
  float maxSpeed = 10;
  int lanes = 1;
  std::string label;
  glm::vec3 offset{0};
  fw::Ref<fw::GameObject> target;
  fw::Ref<Tuned> peer;
  fw::ActionList onGo;
  std::vector<float> steps;
  int hits = 0;
  bool awakeSawPeer = false;
  static void Describe(fw::TypeBuilder<Tuned>& t) {
    t.Field("maxSpeed", &Tuned::maxSpeed)
        .Field("lanes", &Tuned::lanes)
        .Field("label", &Tuned::label)
        .Field("offset", &Tuned::offset)
        .Field("target", &Tuned::target)
        .Field("peer", &Tuned::peer)
        .Field("onGo", &Tuned::onGo)
        .Field("steps", &Tuned::steps)
        .Method("Hit", &Tuned::Hit)
        .Method("AddHits", &Tuned::AddHits);
  }
  void Awake() override { awakeSawPeer = peer.IsValid(); }
  void Hit() { ++hits; }
  void AddHits(int n) { hits += n; }
};
FW_REGISTER_COMPONENT(Tuned)

class SceneFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("fw_scene_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(root / "Scenes");
    fs::create_directories(root / "Prefabs");
    Service::Main.Reset();
    Service::awakes = 0;
  }
  void TearDown() override { fs::remove_all(root); }
  void Write(const std::string& rel, const std::string& text) {
    std::ofstream(root / rel) << text;
  }
  fw::EngineSettings Settings() {
    auto s = fw::testing::TestContext::Defaults();
    s.assetsDir = root.string();
    s.buildScenes = {"Scenes/Boot", "Scenes/Game"};
    return s;
  }
  fs::path root;
};

}  // namespace

TEST_F(SceneFiles, ReloadKeepsPersistentObjectsAndDuplicatesDestroyThemselves) {
  Write("Scenes/Boot.json", R"({"objects": [{"name": "Services", "components": [{"type": "Service"}]},
                                           {"name": "BootOnly"}]})");
  Write("Scenes/Game.json", R"({"objects": [{"name": "Services", "components": [{"type": "Service"}]},
                                           {"name": "Level"}]})");
  fw::testing::TestContext ctx(Settings());
  auto& scenes = ctx.engine().scenes();
  ASSERT_TRUE(scenes.LoadSceneNow(0).ok());
  fw::Ref<Service> first = Service::Main;
  ctx.Frames(3);
  scenes.LoadScene("Game");
  ctx.Frame();  // the switch happens at the end of this frame
  EXPECT_EQ(scenes.activeSceneName(), "Game");
  EXPECT_EQ(ctx.world().Find("BootOnly"), nullptr);
  EXPECT_NE(ctx.world().Find("Level"), nullptr);
  ctx.Frames(3);
  EXPECT_TRUE(first.IsValid());
  EXPECT_EQ(Service::Main, first);
  EXPECT_EQ(Service::awakes, 2);
  EXPECT_EQ(ctx.world().FindObjectsOfType<Service>().size(), 1u) << "the duplicate destroyed itself";
  EXPECT_GE(first->updates, 6) << "the survivor kept running across the load";
  scenes.LoadScene(1);  // reload by build index
  ctx.Frames(2);
  EXPECT_EQ(ctx.world().FindObjectsOfType<Service>().size(), 1u);
  EXPECT_EQ(scenes.scenesLoaded(), 3);
}

TEST_F(SceneFiles, FieldsReferencesAndEventListsLoad) {
  fw::testing::TestContext ctx(Settings());
  auto doc = nlohmann::json::parse(R"({"objects": [
    {"id": "a", "name": "A", "position": [1, 2, 3], "rotation": [0, 90, 0], "layer": 8, "tag": "Player",
     "components": [{"type": "Tuned", "id": "ta", "maxSpeed": 12.5, "lanes": 3, "label": "x",
                     "offset": [0, 1, 0], "target": "b", "peer": "tb", "steps": [1, 2.5],
                     "onGo": [{"target": "tb", "method": "Hit"},
                              {"target": "b", "component": "Tuned", "method": "AddHits", "argument": 4},
                              {"target": "c", "method": "SetActive", "argument": false}]}]},
    {"id": "b", "name": "B", "components": [{"type": "Tuned", "id": "tb"}]},
    {"id": "c", "name": "C", "children": [{"name": "Child"}]}
  ]})");
  auto roots = ctx.Load(doc);
  ASSERT_TRUE(roots.ok()) << roots.error();
  auto* a = roots.value()[0];
  auto* ta = a->GetComponent<Tuned>();
  auto* tb = roots.value()[1]->GetComponent<Tuned>();
  EXPECT_FLOAT_EQ(ta->maxSpeed, 12.5f);
  EXPECT_EQ(ta->lanes, 3);
  EXPECT_EQ(a->layer(), 8);
  EXPECT_EQ(a->tag, "Player");
  EXPECT_EQ(ta->target.Get(), roots.value()[1]);
  EXPECT_EQ(ta->peer.Get(), tb);
  EXPECT_TRUE(ta->awakeSawPeer) << "fields are filled before any Awake";
  EXPECT_EQ(ta->steps, (std::vector<float>{1.0f, 2.5f}));
  ta->onGo.Invoke();
  EXPECT_EQ(tb->hits, 5);
  EXPECT_FALSE(roots.value()[2]->activeSelf());
}

TEST_F(SceneFiles, BadFilesFailCleanlyNamingFileAndPath) {
  struct Case {
    const char* json;
    const char* expected;
  } cases[] = {
      {R"({"objects": [{"components": [{"type": "Nope"}]}]})", "/objects/0/components/0/type: unknown component type \"Nope\""},
      {R"({"objects": [{"components": [{"type": "Tuned", "maxSpeed": "fast"}]}]})", "/objects/0/components/0/maxSpeed: expected a number"},
      {R"({"objects": [{"components": [{"type": "Tuned", "speed": 1}]}]})", "Tuned has no field \"speed\""},
      {R"({"objects": [{"components": [{"type": "Tuned", "target": "ghost"}]}]})", "no object with id \"ghost\""},
      {R"({"objects": [{"id": "x"}, {"components": [{"type": "Tuned", "peer": "x"}]}]})", "\"x\" is not and does not carry a Tuned"},
      {R"({"objects": [{"id": "x"}, {"id": "x"}]})", "id \"x\" is used twice"},
      {R"({"objects": [{"position": [1, 2]}]})", "/objects/0/position: expected an array of 3 numbers"},
      {R"({"objects": [{"components": [{"type": "Tuned", "onGo": [{"target": "y", "method": "Fly"}]}]}, {"id": "y"}]})",
       "an object offers only SetActive"},
      {R"({"objects": [{"prefab": "Prefabs/Missing"}]})", "cannot be opened"},
      {R"({"things": []})", "needs an \"objects\" array"},
      {R"({"objects": [{"layer": 40}]})", "a layer is 0 to 31"},
  };
  fw::testing::TestContext ctx(Settings());
  for (const auto& c : cases) {
    size_t before = ctx.world().objectCount();
    auto r = ctx.Load(nlohmann::json::parse(c.json));
    EXPECT_FALSE(r.ok()) << c.json;
    if (r.ok()) continue;
    EXPECT_NE(r.error().find("test.json"), std::string::npos) << r.error();
    EXPECT_NE(r.error().find(c.expected), std::string::npos) << r.error();
    EXPECT_EQ(ctx.world().objectCount(), before) << "a failed load leaves nothing behind: " << c.json;
  }
}

TEST_F(SceneFiles, MalformedSceneFileLogsAndKeepsRunning) {
  Write("Scenes/Boot.json", "{\"objects\": [ {\"name\": ");
  fw::testing::TestContext ctx(Settings());
  auto s = ctx.engine().scenes().LoadSceneNow(0);
  EXPECT_FALSE(s.ok());
  EXPECT_NE(s.error().find("malformed JSON"), std::string::npos) << s.error();
  ctx.Frames(2);
}

TEST_F(SceneFiles, PrefabsSpawnWithPoseAndOwnIdScope) {
  Write("Prefabs/Rider.json", R"({"name": "Rider", "id": "root", "components": [{"type": "Tuned", "target": "root"}],
                                  "children": [{"name": "Hand"}]})");
  fw::testing::TestContext ctx(Settings());
  fw::GameObject* parent = ctx.Spawn("Track");
  parent->transform().SetPosition({100, 0, 0});
  auto& loader = ctx.engine().scenes().loader();
  auto a = loader.InstantiatePrefab("Prefabs/Rider", &parent->transform(), {glm::vec3(5, 0, 0), std::nullopt});
  auto b = loader.InstantiatePrefab("Prefabs/Rider", &parent->transform());
  ASSERT_TRUE(a.ok()) << a.error();
  ASSERT_TRUE(b.ok());
  EXPECT_EQ(a.value()->transform().parent(), &parent->transform());
  EXPECT_NEAR(a.value()->transform().position().x, 5.0f, 1e-4f);
  EXPECT_EQ(a.value()->GetComponent<Tuned>()->target.Get(), a.value()) << "ids resolve inside each copy";
  EXPECT_EQ(b.value()->GetComponent<Tuned>()->target.Get(), b.value());
  auto c = loader.Clone(*a.value());
  ASSERT_TRUE(c.ok()) << c.error();
  EXPECT_NE(c.value()->transform().Find("Hand"), nullptr);
  EXPECT_FALSE(loader.InstantiatePrefab("../etc/passwd").ok()) << "asset paths may not leave the folder";
}

TEST_F(SceneFiles, AsyncLoadHoldsActivationUntilAllowed) {
  Write("Scenes/Boot.json", R"({"objects": [{"name": "Splash"}]})");
  Write("Scenes/Game.json", R"({"objects": [{"name": "Level"}]})");
  fw::testing::TestContext ctx(Settings());
  ASSERT_TRUE(ctx.engine().scenes().LoadSceneNow(0).ok());
  auto op = ctx.engine().scenes().LoadSceneAsync("Game");
  op->allowSceneActivation = false;
  // The file is read on a worker: give it real time, frames keep running meanwhile.
  for (int i = 0; i < 2000 && op->progress < 0.9f; ++i) {
    ctx.Frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ctx.Frames(5);
  EXPECT_FLOAT_EQ(op->progress, 0.9f);
  EXPECT_FALSE(op->isDone);
  EXPECT_NE(ctx.world().Find("Splash"), nullptr);
  op->allowSceneActivation = true;
  ctx.Frame();
  EXPECT_TRUE(op->isDone);
  EXPECT_EQ(ctx.world().Find("Splash"), nullptr);
  EXPECT_NE(ctx.world().Find("Level"), nullptr);
}
