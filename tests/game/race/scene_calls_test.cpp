#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <regex>
#include <set>

#include <nlohmann/json.hpp>

#include "engine/core/game_object.h"
#include "game/race/player_trigger.h"
#include "game/race/scene_calls.h"
#include "support/test_context.h"

namespace {

class SceneCallProbe : public fw::Component {
  FW_COMPONENT(SceneCallProbe)
 public:
  int pings = 0;
  std::string last;
  void Ping() { ++pings; }
  void Say(std::string text) { last = std::move(text); }
  static void Describe(fw::TypeBuilder<SceneCallProbe>& t) {
    // The strings registered here are the method names that the calls below look up.
    t.Method("Ping", &SceneCallProbe::Ping).Method("Say", &SceneCallProbe::Say);
  }
};
FW_REGISTER_COMPONENT(SceneCallProbe)

const SceneCalls::Method ProbePing{"SceneCallProbe", "Ping"};

TEST(SceneCallsTest, CallsAManagerByNameAndSkipsWhatIsNotThere) {
  fw::testing::TestContext ctx;
  EXPECT_FALSE(SceneCalls::Call("SceneCallProbe", "Ping"));  // none in the scene yet
  EXPECT_FALSE(SceneCalls::Call("NoSuchManager", "Ping"));
  fw::GameObject* inactive = ctx.Spawn("Inactive");
  inactive->AddComponent<SceneCallProbe>();
  inactive->SetActive(false);
  auto* probe = ctx.SpawnWith<SceneCallProbe>("Probe");
  EXPECT_EQ(SceneCalls::Find("SceneCallProbe"), probe);  // inactive objects are passed over
  EXPECT_TRUE(SceneCalls::Call("SceneCallProbe", "Ping"));
  EXPECT_TRUE(SceneCalls::Call("SceneCallProbe", "Say", fw::Json("Boost")));
  EXPECT_FALSE(SceneCalls::Call("SceneCallProbe", "NoSuchMethod"));
  EXPECT_FALSE(SceneCalls::Call("SceneCallProbe", "NoSuchMethod"));
  EXPECT_EQ(probe->pings, 1);
  EXPECT_EQ(probe->last, "Boost");
  EXPECT_TRUE(SceneCalls::Invoke("SceneCallProbe", "Ping", 0.5f));
  ctx.Seconds(0.4);
  EXPECT_EQ(probe->pings, 1);
  ctx.Seconds(0.2);
  EXPECT_EQ(probe->pings, 2);

  // A kept target finds the manager again once the old one is gone, at most once a second.
  SceneCalls::Target target("SceneCallProbe");
  EXPECT_TRUE(target.Call(ProbePing));
  ctx.world().Destroy(probe->gameObject());
  ctx.Frame();
  EXPECT_FALSE(target.Call(ProbePing));
  auto* second = ctx.SpawnWith<SceneCallProbe>("Second");
  EXPECT_FALSE(target.Call(ProbePing));  // looked up a moment ago
  ctx.Seconds(1.1);
  EXPECT_TRUE(target.Call(ProbePing));
  EXPECT_EQ(second->pings, 1);
}

// A misspelt name must not pass unseen: once per name, a warning that names the type and the
// method. A type that is merely absent from the scene is no error.
TEST(SceneCallsTest, AnUnknownNameIsWarnedOnceAndAnAbsentManagerNotAtAll) {
  fw::testing::TestContext ctx;
  ctx.SpawnWith<SceneCallProbe>("Probe");
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(SceneCalls::Call("SceneCallProbe", "Pnig"));
    EXPECT_FALSE(SceneCalls::Invoke("SceneCallProbe", "Pnig", 0.1f));
    EXPECT_FALSE(SceneCalls::Call("SceneCallPorbe", "Ping"));
    EXPECT_FALSE(SceneCalls::Call("AudioManager", "HitSound"));  // registered, not in this scene
  }
  auto& log = ctx.log();
  EXPECT_EQ(log.Count("SceneCallProbe has no method \"Pnig\""), 1u);
  EXPECT_EQ(log.Count("no component type is named \"SceneCallPorbe\""), 1u);
  EXPECT_FALSE(log.Contains("HitSound"));
}

// Every method the game calls by name exists on the type it names: the event bindings of every
// scene, prefab, level and UI file, the calls the code declares, and the finish's schedule.
TEST(SceneCallsTest, EveryMethodTheGameCallsByNameIsOnItsType) {
  namespace fs = std::filesystem;
  using json = nlohmann::json;
  std::vector<std::string> missing;
  std::set<std::string> seen;
  auto check = [&](std::string_view type, std::string_view method, const std::string& where) {
    seen.insert(std::string(type) + "." + std::string(method));
    const fw::TypeInfo* info = fw::TypeRegistry::Instance().Find(type);
    if (!info)
      missing.push_back(fmt::format("{}: no type {}", where, type));
    else if (!info->FindMethod(method) && !info->FindCallbackMethod(method))
      missing.push_back(fmt::format("{}: {} has no method {}", where, type, method));
  };

  size_t bindings = 0;
  for (const auto& entry : fs::recursive_directory_iterator(FW_ASSETS_DIR)) {
    if (entry.path().extension() != ".json") continue;
    std::string where = fs::relative(entry.path(), FW_ASSETS_DIR).string();
    std::ifstream in(entry.path());
    json doc = json::parse(in, nullptr, false);
    ASSERT_FALSE(doc.is_discarded()) << where;
    // Ids are local to their file: a component's id stands for its type, an object's for the
    // types of its components.
    struct Target {
      bool component = false;
      std::vector<std::string> types;
    };
    std::map<std::string, Target> ids;
    std::function<void(const json&)> collect = [&](const json& j) {
      if (j.is_object()) {
        if (j.contains("components") && j["components"].is_array()) {
          Target object;
          for (const json& c : j["components"])
            if (c.is_object() && c.contains("type") && c["type"].is_string()) {
              object.types.push_back(c["type"]);
              if (c.contains("id") && c["id"].is_string()) ids[c["id"]] = {true, {c["type"]}};
            }
          if (j.contains("id") && j["id"].is_string()) ids[j["id"]] = object;
        }
        for (const auto& [key, value] : j.items()) collect(value);
      } else if (j.is_array()) {
        for (const json& v : j) collect(v);
      }
    };
    collect(doc);
    std::function<void(const json&)> walk = [&](const json& j) {
      if (j.is_object()) {
        if (j.contains("target") && j["target"].is_string() && j.contains("method") && j["method"].is_string()) {
          ++bindings;
          std::string target = j["target"], method = j["method"];
          auto found = ids.find(target);
          if (j.contains("component") && j["component"].is_string()) {
            check(j["component"].get<std::string>(), method, where);
          } else if (found == ids.end()) {
            missing.push_back(fmt::format("{}: {} calls {} on no object of its file", where, target, method));
          } else if (found->second.component) {
            check(found->second.types[0], method, where);
          } else if (method != "SetActive") {
            // An answering list binds to whichever component of the object offers the method.
            auto answers = [&](const std::string& type) {
              const fw::TypeInfo* info = fw::TypeRegistry::Instance().Find(type);
              return info && info->FindCallbackMethod(method);
            };
            auto& types = found->second.types;
            auto it = std::find_if(types.begin(), types.end(), answers);
            if (it == types.end()) missing.push_back(fmt::format("{}: nothing on {} answers {}", where, target, method));
            else check(*it, method, where);
          }
        }
        for (const auto& [key, value] : j.items()) walk(value);
      } else if (j.is_array()) {
        for (const json& v : j) walk(v);
      }
    };
    walk(doc);
  }
  EXPECT_GT(bindings, 0u) << "no event bindings found under " << FW_ASSETS_DIR;

  // A call written with its names in place would pass by the list below: the code names every
  // call it makes once, as a declared Method.
  const fs::path sources = fs::path(FW_ASSETS_DIR).parent_path() / "src";
  const std::regex literal(R"(SceneCalls::(Call|Invoke)\(\s*")");
  for (const auto& entry : fs::recursive_directory_iterator(sources)) {
    if (entry.path().extension() != ".cpp" && entry.path().extension() != ".h") continue;
    std::ifstream in(entry.path());
    std::string line;
    for (int n = 1; std::getline(in, line); ++n)
      if (std::regex_search(line, literal))
        missing.push_back(fmt::format("{}:{}: a call by names not declared as a SceneCalls::Method",
                                      fs::relative(entry.path(), sources).string(), n));
  }

  ASSERT_FALSE(SceneCalls::DeclaredMethods().empty());
  for (const SceneCalls::Method* m : SceneCalls::DeclaredMethods()) check(m->type, m->name, "code");
  for (int level : {1, 4})
    for (const ScheduledCall& c : PlayerTrigger::FinishCalls(level)) check(c.type, c.method, "the finish's schedule");

  // The calls that planted faults have hidden in before.
  for (const char* name : {"AiBrain.SetSpeedforBooster", "WinItemReward.GetReward", "AudioManager.HitSound"})
    EXPECT_TRUE(seen.count(name)) << name << " was not collected";
  std::string all;
  for (const std::string& m : missing) all += "\n  " + m;
  EXPECT_TRUE(missing.empty()) << all;
}

}  // namespace
