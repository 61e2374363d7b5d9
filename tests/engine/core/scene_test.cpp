/*
 * Loads small JSON scenes and prefabs, from a temporary folder or parsed inline, and checks what
 * the world holds afterwards or what the error says. Registered components act as probes: scene
 * files name them by type, the loader fills their described fields, and their callbacks leave
 * counts or marks that the tests compare. Files go through the scene manager by build index or
 * name, while inline documents go through the test context and prefabs through the loader.
 * Service's statics and g_marks outlive a single test's world, so the fixture resets the former
 * and the tests that read the latter clear it themselves.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>

#include "engine/assets/asset_store.h"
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
  // Static, so it outlives the world that set it; the fixture resets it to keep one test's
  // survivor from making the next test's first Service look like a duplicate.
  static inline fw::Ref<Service> Main;
  static inline int awakes = 0;
  int updates = 0;
  // Counts before looking for an earlier instance, so a copy that destroys itself is counted too:
  // Boot's Service and the duplicate from Game make 2 awakes with one survivor.
  void Awake() override {
    ++awakes;
    if (Main.IsValid()) {
      gameObject()->world().Destroy(gameObject());
      // Leaving here keeps Main on the first instance and leaves the duplicate unmarked; falling
      // through would hand both the reference and the persistence to the copy being destroyed.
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
  // Not described below, so a scene file cannot set it: it changes only through Hit and AddHits,
  // which makes it a count of the calls an event list delivered.
  int hits = 0;
  bool awakeSawPeer = false;
  // The names given here are the keys and methods a scene file may use. A key outside the list,
  // such as "speed", fails the load with "Tuned has no field".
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
  // Keeps what Awake saw at that moment. A check made after the load could not tell a reference
  // filled before Awake from one filled later.
  void Awake() override { awakeSawPeer = peer.IsValid(); }
  void Hit() { ++hits; }
  void AddHits(int n) { hits += n; }
};
FW_REGISTER_COMPONENT(Tuned)

class SceneFiles : public ::testing::Test {
 protected:
  // The folder name joins the process id and the test name, so tests running at the same time in
  // separate processes do not write into each other's files.
  void SetUp() override {
    root = fs::temp_directory_path() / ("fw_scene_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(root / "Scenes");
    fs::create_directories(root / "Prefabs");
    Service::Main.Reset();
    Service::awakes = 0;
  }
  void TearDown() override { fs::remove_all(root); }
  // The stream is a temporary, so the file is flushed and closed when the statement ends and can
  // be loaded on the next line. Writing the same path again replaces its content, which the case
  // loops rely on. The folder has to exist: SetUp makes only Scenes and Prefabs.
  void Write(const std::string& rel, const std::string& text) {
    std::ofstream(root / rel) << text;
  }
  fw::EngineSettings Settings() {
    auto s = fw::testing::TestContext::Defaults();
    s.assetsDir = root.string();
    // The position in this list is the build index: 0 is Boot and 1 is Game. The tests also ask
    // for a scene by the last part of its path, as in LoadScene("Game").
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
  // Taken before the switch, so the later comparison shows that the very same instance survived
  // and not merely that some Service exists.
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
  // Three frames before the request, the one that switches and three after make seven, so a bound
  // of 6 leaves one to spare; a component that stopped at the load would stay near 4.
  EXPECT_GE(first->updates, 6) << "the survivor kept running across the load";
  scenes.LoadScene(1);  // reload by build index
  ctx.Frames(2);
  EXPECT_EQ(ctx.world().FindObjectsOfType<Service>().size(), 1u);
  // Boot, Game and Game again: reloading the scene that is already active counts as a load of its
  // own.
  EXPECT_EQ(scenes.scenesLoaded(), 3);
}

TEST_F(SceneFiles, FieldsReferencesAndEventListsLoad) {
  fw::testing::TestContext ctx(Settings());
  // The first object refers to "b", "tb" and "c", which appear only further down, so references
  // can be resolved only once the whole document has been built. An id may name an object or a
  // component.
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
  // The result lists the top-level objects in file order, so index 2 is C; its Child is reached
  // through C and is not in the list.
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
  // Hit on the component "tb" adds 1, and AddHits, reached through object "b" plus a component
  // type, adds its argument 4. The third entry switches C off, which the next line checks.
  EXPECT_EQ(tb->hits, 5);
  EXPECT_FALSE(roots.value()[2]->activeSelf());
}

TEST_F(SceneFiles, BadFilesFailCleanlyNamingFileAndPath) {
  // The expected text is only a part of the error. Most cases include the JSON path, which counts
  // from 0: /objects/0/children/0 is the first child of the first object.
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
      // Positions and scales no level needs: lengths and bounds built from them overflow.
      {R"({"objects": [{"position": [0, 1e30, 0]}]})", "/objects/0/position: must be within 100000 of the origin"},
      {R"({"objects": [{"children": [{"position": [-100001, 0, 0]}]}]})", "/objects/0/children/0/position: must be within"},
      {R"({"objects": [{"scale": [1, -2147483648, 1]}]})", "/objects/0/scale: must be from -10000 to 10000"},
      {R"({"objects": [{"children": [{"scale": [1e5, 1, 1]}]}]})", "/objects/0/children/0/scale: must be from"},
  };
  fw::testing::TestContext ctx(Settings());
  for (const auto& c : cases) {
    // One context serves all the cases, so the count is taken anew before each load; an object
    // left behind by a failed load shows up against the case that left it.
    size_t before = ctx.world().objectCount();
    auto r = ctx.Load(nlohmann::json::parse(c.json));
    EXPECT_FALSE(r.ok()) << c.json;
    // A load that succeeded has no error to read, so the checks below would be meaningless for it.
    if (r.ok()) continue;
    EXPECT_NE(r.error().find("test.json"), std::string::npos) << r.error();
    EXPECT_NE(r.error().find(c.expected), std::string::npos) << r.error();
    EXPECT_EQ(ctx.world().objectCount(), before) << "a failed load leaves nothing behind: " << c.json;
  }
}

TEST_F(SceneFiles, MalformedSceneFileLogsAndKeepsRunning) {
  // The text stops in the middle of an object, as a file cut short would.
  Write("Scenes/Boot.json", "{\"objects\": [ {\"name\": ");
  fw::testing::TestContext ctx(Settings());
  auto s = ctx.engine().scenes().LoadSceneNow(0);
  EXPECT_FALSE(s.ok());
  EXPECT_NE(s.error().find("malformed JSON"), std::string::npos) << s.error();
  // Nothing is checked after these frames: the test passes if the engine can run them with no
  // scene loaded.
  ctx.Frames(2);
}

TEST_F(SceneFiles, PrefabsSpawnWithPoseAndOwnIdScope) {
  Write("Prefabs/Rider.json", R"({"name": "Rider", "id": "root", "components": [{"type": "Tuned", "target": "root"}],
                                  "children": [{"name": "Hand"}]})");
  fw::testing::TestContext ctx(Settings());
  fw::GameObject* parent = ctx.Spawn("Track");
  // Far from the origin on purpose: a position taken as relative to the parent would put the first
  // copy at x = 105, while the test expects 5, so the pose given to InstantiatePrefab is in world
  // space.
  parent->transform().SetPosition({100, 0, 0});
  auto& loader = ctx.engine().scenes().loader();
  auto a = loader.InstantiatePrefab("Prefabs/Rider", &parent->transform(), {glm::vec3(5, 0, 0), std::nullopt});
  auto b = loader.InstantiatePrefab("Prefabs/Rider", &parent->transform());
  ASSERT_TRUE(a.ok()) << a.error();
  ASSERT_TRUE(b.ok());
  EXPECT_EQ(a.value()->transform().parent(), &parent->transform());
  EXPECT_NEAR(a.value()->transform().position().x, 5.0f, 1e-4f);
  // Both copies come from a file whose object has the id "root". Ids shared between copies would
  // clash or make the second copy's target point at the first.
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
  // Set before any frame runs; otherwise the first frame could already switch the scene.
  op->allowSceneActivation = false;
  // The file is read on a worker: give it real time, frames keep running meanwhile.
  for (int i = 0; i < 2000 && op->progress < 0.9f; ++i) {
    // Each round sleeps at least a millisecond, so 2000 rounds give the worker two seconds or
    // more. If the read still has not finished, the loop just ends and the progress check below
    // fails instead of the test hanging.
    ctx.Frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Extra frames after the read is done show that the switch is being held back, not that it
  // merely had no frame to happen in.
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

// Activation allowed, the scene comes at the end of that frame even while its file is still being
// read (here a pipe the test fills late): the frame it lands on never depends on the machine.
TEST_F(SceneFiles, AllowedActivationWaitsForASlowReadInsteadOfSlippingAFrame) {
  Write("Scenes/Boot.json", R"({"objects": [{"name": "Splash"}]})");
  // Opening a pipe for reading blocks until something opens it for writing, so this read cannot
  // finish before the writer thread below arrives. A regular file could be read too quickly to
  // show the wait.
  ASSERT_EQ(::mkfifo((root / "Scenes/Game.json").c_str(), 0600), 0);
  fw::testing::TestContext ctx(Settings());
  ASSERT_TRUE(ctx.engine().scenes().LoadSceneNow(0).ok());
  auto op = ctx.engine().scenes().LoadSceneAsync("Game");
  // The path is captured as the thread's own copy. No ASSERT may stand between here and the join:
  // it would return early and destroy a joinable std::thread, which terminates the process.
  std::thread writer([path = root / "Scenes/Game.json"] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::ofstream(path) << R"({"objects": [{"name": "Level"}]})";
  });
  // A single frame has to span the writer's 200 ms delay. If it returned without waiting, isDone
  // would still be false below.
  ctx.Frame();
  writer.join();
  EXPECT_TRUE(op->isDone);
  EXPECT_NE(ctx.world().Find("Level"), nullptr);
}

namespace {
// Fields of every numeric shape a scene can set, to check their ranges.
enum class Gear { Low = 0, Mid = 1, High = 2 };
class Ranged : public fw::Component {
  FW_COMPONENT(Ranged)
 public:
  float speed = 0;
  int count = 0;
  uint8_t alpha = 0;
  uint32_t seed = 0;
  Gear gear = Gear::Low;
  glm::vec3 at{0};
  float width = 1;
  // Only width is given a limit of its own. The other numeric fields are bounded by their C++
  // type, such as 0 to 255 for alpha, and gear by the values its enum has.
  static void Describe(fw::TypeBuilder<Ranged>& t) {
    t.Field("speed", &Ranged::speed)
        .Field("count", &Ranged::count)
        .Field("alpha", &Ranged::alpha)
        .Field("seed", &Ranged::seed)
        .Field("gear", &Ranged::gear)
        .Field("at", &Ranged::at)
        .Field("width", &Ranged::width, fw::Above(0));
  }
};
FW_REGISTER_COMPONENT(Ranged)

std::vector<std::string> g_marks;
// Writes its label and the callback's name into g_marks, so that the order of waking and teardown
// across two scenes can be compared as one list.
class Marker : public fw::Component {
  FW_COMPONENT(Marker)
 public:
  std::string label;
  static void Describe(fw::TypeBuilder<Marker>& t) { t.Field("label", &Marker::label); }
  void Awake() override { g_marks.push_back(label + ":Awake"); }
  void OnDestroy() override { g_marks.push_back(label + ":OnDestroy"); }
};
FW_REGISTER_COMPONENT(Marker)

std::string Nested(const std::string& open, const std::string& close, const std::string& inner, int depth) {
  // Repeats the opening text, adds the core, then repeats the closing text: "[", "]", "1" and a
  // depth of 3 give "[[[1]]]". A depth of 0 gives the core alone.
  std::string s;
  for (int i = 0; i < depth; ++i) s += open;
  s += inner;
  for (int i = 0; i < depth; ++i) s += close;
  return s;
}
}  // namespace

TEST_F(SceneFiles, NumbersOutOfTheirFieldsRangeAreRejectedNamingFileAndPath) {
  // Several values would pass unnoticed if they were simply cast: 4294967297 is 2^32 + 1 and wraps
  // to 1 in 32 bits, 300 becomes 44 in a byte, and -1 becomes 255 there. 1e39 is a valid double
  // but lies above the largest float, about 3.4e38.
  struct Case {
    const char* field;
    const char* value;
    const char* expected;
  } cases[] = {
      {"speed", "1e39", "out of range for a 32-bit number"},
      {"count", "4294967297", "out of range"},
      {"count", "18446744073709551615", "out of range"},
      {"alpha", "300", "out of range (0 to 255)"},
      {"alpha", "-1", "out of range"},
      {"seed", "-1", "out of range"},
      {"gear", "7", "7 is not a valid value"},
      {"gear", "-1", "not a valid value"},
      {"at", "[0, 1e39, 0]", "out of range"},
      {"width", "0", "must be greater than 0, got 0"},
      {"width", "-2.5", "must be greater than 0"},
  };
  fw::testing::TestContext ctx(Settings());
  for (const Case& c : cases) {
    // Doubled braces are how fmt writes a literal brace; the two single pairs take the field name
    // and the value. The value goes in as raw JSON, so it can be an array as well as a number.
    std::string doc = fmt::format(R"({{"objects": [{{"components": [{{"type": "Ranged", "{}": {}}}]}}]}})", c.field, c.value);
    auto r = ctx.Load(nlohmann::json::parse(doc));
    ASSERT_FALSE(r.ok()) << doc;
    // The colon right after the field name is part of the check: for "at" the path ends at the
    // field itself, even though only one element of the array is out of range.
    EXPECT_NE(r.error().find(fmt::format("test.json: /objects/0/components/0/{}: ", c.field)), std::string::npos) << r.error();
    EXPECT_NE(r.error().find(c.expected), std::string::npos) << r.error();
  }
  // The largest values alpha, gear and seed can hold must still load, which catches a range check
  // that is off by one.
  auto ok = ctx.Load(nlohmann::json::parse(
      R"({"objects": [{"components": [{"type": "Ranged", "alpha": 255, "gear": 2, "seed": 4294967295, "width": 0.5}]}]})"));
  ASSERT_TRUE(ok.ok()) << ok.error();
  auto* r = ok.value()[0]->GetComponent<Ranged>();
  EXPECT_EQ(r->alpha, 255);
  EXPECT_EQ(r->gear, Gear::High);
  EXPECT_EQ(r->seed, 4294967295u);
}

// Hostile files fail with a line naming the file; none may abort, overflow the stack or hang.
TEST_F(SceneFiles, OverflowingNumbersDeepNestingAndBadRoadsFailTheLoadCleanly) {
  // The two nesting limits need different depths. A child level opens an object and an array, so
  // 100 of them make 200 levels, plus 2 around and 1 inside: 203, under the JSON limit of 256, and
  // the object limit of 64 is what fails. At 20000 the JSON limit is hit first.
  struct Case {
    const char* name;
    // A std::string and not a pointer, because several texts are put together at run time and a
    // pointer into such a temporary would dangle.
    std::string text;
    const char* expected;
  } cases[] = {
      {"number overflow", R"({"objects": [{"components": [{"type": "Tuned", "maxSpeed": 1e400}]}]})", "1e400"},
      {"deep children",
       R"({"objects": [)" + Nested(R"({"children": [)", "]}", "{}", 20000) + "]}", "nests deeper than 256 levels"},
      {"deep array in a field",
       R"({"objects": [{"components": [{"type": "Tuned", "label": )" + Nested("[", "]", "1", 100000) + "}]}]}",
       "nests deeper than 256 levels"},
      {"children deeper than objects may nest",
       R"({"objects": [)" + Nested(R"({"children": [)", "]}", "{}", 100) + "]}", "objects nest deeper than 64 levels"},
      {"road of no width",
       R"({"objects": [{"components": [{"type": "SplineComputer", "points": [[0,0,0],[0,0,10]]},
                                       {"type": "MeshRenderer"}, {"type": "SplineRoad", "width": 0}]}]})",
       "/objects/0/components/2/width: must be between 0.001 and 10000, got 0"},
      // Sizes that hung the road mesh build or wrapped a barrel round the whole level.
      {"road wider than any level",
       R"({"objects": [{"components": [{"type": "SplineComputer", "points": [[0,0,0],[0,0,10]]},
                                       {"type": "MeshRenderer"}, {"type": "SplineRoad", "width": 1e30}]}]})",
       "/objects/0/components/2/width: must be between 0.001 and 10000"},
      {"capsule round the level", R"({"objects": [{"components": [{"type": "CapsuleCollider", "radius": 1e9}]}]})",
       "/objects/0/components/0/radius: must be between 0 and 10000"},
      {"capsule inside out", R"({"objects": [{"components": [{"type": "CapsuleCollider", "height": -2147483648}]}]})",
       "/objects/0/components/0/height: must be between 0 and 10000"},
  };
  for (const Case& c : cases) {
    Write("Scenes/Game.json", c.text);
    // A new context for each case, so an object count of 0 below means that the failed load left
    // nothing.
    fw::testing::TestContext ctx(Settings());
    auto s = ctx.engine().scenes().LoadSceneNow(1);
    ASSERT_FALSE(s.ok()) << c.name;
    EXPECT_NE(s.error().find("Scenes/Game"), std::string::npos) << c.name << ": " << s.error();
    EXPECT_NE(s.error().find(c.expected), std::string::npos) << c.name << ": " << s.error();
    EXPECT_EQ(ctx.world().objectCount(), 0u) << c.name;
  }
  // 1e400 is beyond the largest double, about 1.8e308. nlohmann::json throws out_of_range for it
  // by default, not parse_error, so code that catches only parse errors would let it escape. This
  // reads the file directly, without a scene around it.
  Write("Prefabs/Numbers.json", "[1, 2, 1e400]");
  auto direct = fw::AssetStore::ReadJsonFile((root / "Prefabs/Numbers.json").string());
  ASSERT_FALSE(direct.ok());
  EXPECT_NE(direct.error().find("Numbers.json"), std::string::npos) << direct.error();
}

TEST_F(SceneFiles, ABrokenSceneFileLeavesTheRunningSceneAndItsIndex) {
  // In the first case a valid Level with a Marker comes before the bad object, so a loader that
  // woke objects as it built them would leave "game:Awake" in the list.
  struct Case {
    const char* name;
    const char* game;
  } cases[] = {
      {"fails to build", R"({"objects": [{"name": "Level", "components": [{"type": "Marker", "label": "game"}]},
                                         {"components": [{"type": "Nope"}]}]})"},
      {"malformed JSON", R"({"objects": [ {"name": )"},
  };
  for (const Case& c : cases) {
    // The previous round's context has ended by now, so marks added by its teardown are dropped
    // here as well.
    g_marks.clear();
    Write("Scenes/Boot.json", R"({"objects": [{"name": "Splash", "components": [{"type": "Marker", "label": "boot"}]}]})");
    Write("Scenes/Game.json", c.game);
    fw::testing::TestContext ctx(Settings());
    auto& scenes = ctx.engine().scenes();
    ASSERT_TRUE(scenes.LoadSceneNow(0).ok());
    scenes.LoadScene("Game");
    // The request is carried out at the end of the first frame; the second shows that the old
    // scene goes on running after the failure.
    ctx.Frames(2);
    EXPECT_EQ(scenes.activeSceneIndex(), 0) << c.name;
    EXPECT_EQ(scenes.scenesLoaded(), 1) << c.name;
    EXPECT_NE(ctx.world().Find("Splash"), nullptr) << c.name;
    EXPECT_EQ(ctx.world().Find("Level"), nullptr) << c.name;
    EXPECT_EQ(g_marks, (std::vector<std::string>{"boot:Awake"})) << c.name << ": nothing of either scene was torn down or woken";
    // LoadScene hands no error back to this test, so the log is where the failure has to show.
    EXPECT_TRUE(ctx.log().Contains("Game")) << c.name;
  }
  // The counterpart with a good file: the old scene is torn down first and only then does the new
  // one wake, which shows that the marks above would have changed had a switch taken place.
  g_marks.clear();
  Write("Scenes/Game.json", R"({"objects": [{"name": "Level", "components": [{"type": "Marker", "label": "game"}]}]})");
  fw::testing::TestContext ctx(Settings());
  ASSERT_TRUE(ctx.engine().scenes().LoadSceneNow(0).ok());
  ASSERT_TRUE(ctx.engine().scenes().LoadSceneNow(1).ok());
  EXPECT_EQ(g_marks, (std::vector<std::string>{"boot:Awake", "boot:OnDestroy", "game:Awake"}));
}

TEST_F(SceneFiles, ClonesRemapReferencesInsideTheTemplateAndKeepPrefabOverrides) {
  Write("Prefabs/Rider.json", R"({"name": "Rider", "id": "root", "components": [{"type": "Tuned", "target": "root"}],
                                  "children": [{"name": "Hand"}]})");
  fw::testing::TestContext ctx(Settings());
  // Opponent is the template: its references to "body" and "tbody" stay inside it, while "tbrain"
  // lies outside. Rider 2 puts a position and a second Tuned on top of what its prefab brings.
  auto roots = ctx.Load(nlohmann::json::parse(R"({"objects": [
    {"id": "brain", "name": "Brain", "components": [{"type": "Tuned", "id": "tbrain"}]},
    {"id": "opp", "name": "Opponent", "active": false,
     "components": [{"type": "Tuned", "target": "body", "peer": "tbrain", "onGo": [{"target": "tbody", "method": "Hit"}]}],
     "children": [{"id": "body", "name": "Body", "components": [{"type": "Tuned", "id": "tbody", "target": "opp"}]}]},
    {"name": "Rider 2", "prefab": "Prefabs/Rider", "position": [1, 2, 3],
     "components": [{"type": "Tuned", "maxSpeed": 42, "peer": "tbrain"}]}
  ]})"));
  ASSERT_TRUE(roots.ok()) << roots.error();
  auto& loader = ctx.engine().scenes().loader();
  fw::GameObject* brain = roots.value()[0];
  fw::GameObject* opponent = roots.value()[1];

  auto copy = loader.Clone(*opponent);
  ASSERT_TRUE(copy.ok()) << copy.error();
  fw::GameObject* c = copy.value();
  fw::GameObject* body = c->transform().Find("Body")->gameObject();
  auto* tuned = c->GetComponent<Tuned>();
  EXPECT_EQ(c->name, "Opponent (Clone)");
  EXPECT_FALSE(c->activeSelf()) << "a copy of an inactive template starts inactive";
  EXPECT_EQ(tuned->target.Get(), body) << "inside the template: the copy's own child";
  EXPECT_EQ(body->GetComponent<Tuned>()->target.Get(), c);
  EXPECT_EQ(tuned->peer.Get(), brain->GetComponent<Tuned>()) << "outside the template: the scene's object";
  c->SetActive(true);
  tuned->onGo.Invoke();
  EXPECT_EQ(body->GetComponent<Tuned>()->hits, 1);
  // The copy's event list has to call the copy's own Body; a list still bound to the template
  // would have counted its hit here.
  EXPECT_EQ(opponent->transform().Find("Body")->gameObject()->GetComponent<Tuned>()->hits, 0);

  // Copying a copy must point at the newest Body, so the references have to be remapped again and
  // not carried over from the first copy.
  auto again = loader.Clone(*c);
  ASSERT_TRUE(again.ok()) << again.error();
  EXPECT_EQ(again.value()->GetComponent<Tuned>()->target.Get(), again.value()->transform().Find("Body")->gameObject());

  auto rider = loader.Clone(*roots.value()[2]);
  ASSERT_TRUE(rider.ok()) << rider.error();
  EXPECT_EQ(rider.value()->name, "Rider 2 (Clone)");
  auto riderTuned = rider.value()->GetComponents<Tuned>();
  ASSERT_EQ(riderTuned.size(), 2u) << "the scene's added component is part of the copy";
  // The prefab's own component comes first, with "root" now meaning the copy; the one added by the
  // scene follows with its maxSpeed of 42.
  EXPECT_EQ(riderTuned[0]->target.Get(), rider.value());
  EXPECT_FLOAT_EQ(riderTuned[1]->maxSpeed, 42.0f);
  EXPECT_EQ(riderTuned[1]->peer.Get(), brain->GetComponent<Tuned>());
  EXPECT_NEAR(rider.value()->transform().position().y, 2.0f, 1e-5f);
  EXPECT_NE(rider.value()->transform().Find("Hand"), nullptr);

  // Kept for last because the copies above still need brain. It is destroyed immediately, so it is
  // already gone when Clone looks for "tbrain".
  ctx.world().DestroyImmediate(brain);
  auto orphan = loader.Clone(*opponent);
  EXPECT_FALSE(orphan.ok()) << "a reference to an object destroyed since fails the copy cleanly";
  if (!orphan.ok()) {
    EXPECT_NE(orphan.error().find("tbrain"), std::string::npos) << orphan.error();
  }
}

// The two frames whose time holds a scene load (the switch, then the new scene's first
// Starts) say so, whichever way the scene came: between frames, at a frame's end, or async.
TEST_F(SceneFiles, TheFramesCarryingASceneLoadAreMarked) {
  Write("Scenes/Boot.json", R"({"objects": [{"name": "Splash"}]})");
  Write("Scenes/Game.json", R"({"objects": [{"name": "Level"}]})");
  // Asked for before the second of five frames: between frames it is there for that frame,
  // otherwise it comes at that frame's end.
  struct Case {
    const char* name;
    // Returns void because ASSERT_TRUE is used inside one of these lambdas, and a fatal assertion
    // leaves its function with a plain return. That ends only the lambda, not the test.
    std::function<void(fw::SceneManager&)> load;
    std::vector<bool> marked;
  } cases[] = {
      {"between frames", [](fw::SceneManager& s) { ASSERT_TRUE(s.LoadSceneNow(1).ok()); }, {false, true, true, false, false}},
      {"at the frame's end", [](fw::SceneManager& s) { s.LoadScene(1); }, {false, false, true, true, false}},
      {"async", [](fw::SceneManager& s) { s.LoadSceneAsync(1); }, {false, false, true, true, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fw::testing::TestContext ctx(Settings());
    ASSERT_TRUE(ctx.engine().scenes().LoadSceneNow(0).ok());
    // Boot's own load marks frames too; these five let its marks pass before recording starts.
    ctx.Frames(5);
    std::vector<bool> marked;
    for (int i = 0; i < 5; ++i) {
      if (i == 1) c.load(ctx.engine().scenes());
      ctx.Frame();
      // Read after the frame, so entry i describes the frame just run. Asked for before entry 1,
      // an immediate load marks entries 1 and 2; a switch at the end of that frame marks entries 2
      // and 3.
      marked.push_back(ctx.time().frameIncludesSceneLoad());
    }
    ASSERT_NE(ctx.world().Find("Level"), nullptr);
    EXPECT_EQ(marked, c.marked);
  }
}
