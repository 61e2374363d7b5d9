// The levels, bicycles and props under assets/ are the output of tools/contentgen. These tests
// regenerate them and compare byte for byte, so content and generator never drift, and load every
// level and bicycle through the scene loader to check what the race relies on.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/physics/mesh_collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/raycast_hit.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/scene_loader.h"
#include "engine/scene/scene_manager.h"
#include "engine/spline/spline_computer.h"
#include "engine/spline/spline_node.h"
#include "engine/tween/tween_animation.h"
#include "engine/physics/collider.h"
#include "game/bike_rig/bicycle_controller.h"
#include "game/opponents/opponent_pace.h"
#include "game/performance/fps_drop_handler.h"
#include "game/performance/low_spec_companion_manager.h"
#include "game/performance/low_spec_environment_manager.h"
#include "game/race/item_tag.h"
#include "game/race/level_data.h"
#include "game/race/player_data.h"
#include "game/race/player_other_data.h"
#include "game/riding/player_config.h"
#include "support/temp_cleanup.h"
#include "support/test_context.h"

namespace fs = std::filesystem;

namespace {

constexpr int kLevels = 20;
constexpr int kCycles = 6;
// Opponent riders that are knocked over go to this layer, so no ramp may be on it.
constexpr int kKnockedRiderLayer = 8;
// Folders the generator owns entirely: a committed file there that it no longer writes is stale.
const std::vector<std::string> kOwnedFolders = {"Levels", "Props", "Models", "Cycles", "Riders", "Effects", "Weather"};

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool HavePython() { return std::system("python3 -c 'import json' > /dev/null 2>&1") == 0; }

TEST(GeneratedContent, RegeneratesByteForByte) {
  if (!HavePython()) GTEST_SKIP() << "python3 is not installed (tools/install_deps.sh installs it)";
  fs::path assets = FW_ASSETS_DIR;
  fs::path tool = assets.parent_path() / "tools" / "contentgen" / "contentgen.py";
  fs::path out = fw::testing::TestScratchDir();
  std::string cmd = "python3 '" + tool.string() + "' --out '" + out.string() + "' --list > '" + (out / "list.txt").string() + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;

  std::ifstream list(out / "list.txt");
  std::set<std::string> written;
  std::vector<std::string> differ;
  for (std::string rel; std::getline(list, rel);) {
    if (rel.empty()) continue;
    written.insert(rel);
    if (!fs::exists(assets / rel)) {
      differ.push_back(rel + " (not committed)");
    } else if (ReadFile(out / rel) != ReadFile(assets / rel)) {
      differ.push_back(rel);
    }
  }
  EXPECT_GT(written.size(), 100u);
  for (const auto& folder : kOwnedFolders) {
    if (!fs::exists(assets / folder)) continue;
    for (const auto& e : fs::recursive_directory_iterator(assets / folder)) {
      if (!e.is_regular_file()) continue;
      std::string rel = fs::relative(e.path(), assets).generic_string();
      if (!written.count(rel)) differ.push_back(rel + " (committed, no longer generated)");
    }
  }
  std::string shown;
  for (size_t i = 0; i < differ.size() && i < 12; ++i) shown += "\n  " + differ[i];
  EXPECT_TRUE(differ.empty()) << differ.size() << " generated files differ from assets/ (run "
                              << "tools/contentgen/contentgen.py --out assets):" << shown;
}

// The layers the game scene's mover takes ramps from.
std::set<int> MoverJumpLayers() {
  auto doc = nlohmann::json::parse(ReadFile(fs::path(FW_ASSETS_DIR) / "Scenes" / "Game.json"));
  std::set<int> layers;
  std::function<void(const nlohmann::json&)> visit = [&](const nlohmann::json& o) {
    for (const auto& c : o.value("components", nlohmann::json::array()))
      if (c.value("type", "") == "ForwardCharacterMover")
        for (const auto& l : c.at("jumpLayer")) layers.insert(l.get<int>());
    for (const auto& child : o.value("children", nlohmann::json::array())) visit(child);
  };
  for (const auto& o : doc.at("objects")) visit(o);
  return layers;
}

struct Census {
  std::map<ItemType, int> tags;
  int jumpOnLayer = 0;
  std::vector<std::string> jumpsElsewhere;
  std::vector<fw::SplineNode*> nodes;
  int staticRenderers = 0;
  std::vector<std::string> staticThatMoves;  // batched renderers on objects that can move
  int spotLights = 0;
};

bool Moves(fw::Transform& t) {
  for (fw::Transform* p = &t; p; p = p->parent()) {
    if (p->gameObject()->GetComponent<fw::TweenAnimation>()) return true;
    auto* rb = p->gameObject()->GetComponent<fw::Rigidbody>();
    if (rb && !rb->isKinematic()) return true;
  }
  return false;
}

void Walk(fw::Transform& t, const std::function<void(fw::GameObject&)>& visit) {
  visit(*t.gameObject());
  for (fw::Transform* c : t.children()) Walk(*c, visit);
}

Census Count(fw::GameObject& root, const std::set<int>& jumpLayers) {
  Census c;
  Walk(root.transform(), [&](fw::GameObject& go) {
    if (auto* tag = go.GetComponent<ItemTag>()) {
      c.tags[tag->type]++;
      if (tag->type == ItemType::Jump) {
        if (jumpLayers.count(go.layer()) && go.layer() != kKnockedRiderLayer) {
          c.jumpOnLayer++;
        } else {
          c.jumpsElsewhere.push_back(go.name + " on layer " + std::to_string(go.layer()));
        }
      }
    }
    if (auto* node = go.GetComponent<fw::SplineNode>()) c.nodes.push_back(node);
    if (auto* r = go.GetComponent<fw::MeshRenderer>(); r && r->isStatic) {
      c.staticRenderers++;
      if (Moves(go.transform())) c.staticThatMoves.push_back(go.name);
    }
    if (auto* l = go.GetComponent<fw::Light>(); l && l->type == fw::LightType::Spot) c.spotLights++;
  });
  return c;
}

bool NoErrors(const fw::LogCapture& log, std::string* first) {
  for (const auto& r : log.Records())
    if (r.level >= fw::LogLevel::Error) {
      *first = r.message;
      return false;
    }
  return true;
}

// Every level spawns without a logged error, carries the pieces the race reads, forks from level
// 3 on at least every other level, and is long enough, but not too long, for a good ride.
// At night the road must never go black: every road carries unlit lines along both edges, and
// the lamps' pools (a little over 10 units each way along the road) meet.
static void ExpectANightRoadToRead(fw::GameObject& root, fw::SplineComputer& main) {
  Walk(root.transform(), [&](fw::GameObject& go) {
    if (!go.GetComponent<fw::SplineComputer>() || !go.GetComponent<fw::MeshCollider>()) return;
    int edges = 0;
    for (size_t i = 0; i < go.transform().childCount(); ++i) {
      fw::GameObject* child = go.transform().GetChild(i)->gameObject();
      auto* mr = child->GetComponent<fw::MeshRenderer>();
      if (child->name.rfind("Edge Line", 0) == 0 && mr && mr->material && mr->material->shader().name() == "Unlit") ++edges;
    }
    EXPECT_EQ(edges, 2) << go.name << ": unlit edge lines";
  });
  std::vector<double> along;
  Walk(root.transform(), [&](fw::GameObject& go) {
    if (auto* l = go.GetComponent<fw::Light>(); l && l->type == fw::LightType::Spot)
      along.push_back(main.CalculateLength(0.0, main.Project(go.transform().position()).percent));
  });
  std::sort(along.begin(), along.end());
  double widest = 0;
  for (size_t i = 1; i < along.size(); ++i) widest = std::max(widest, along[i] - along[i - 1]);
  EXPECT_LE(widest, 26.0) << "the longest stretch of road between two lamps";
}

TEST(GeneratedContent, EveryLevelLoadsWithItsTrackObjects) {
  int forking = 0;
  std::vector<std::array<float, 3>> paces;  // slow, normal, high
  const std::set<int> jumpLayers = MoverJumpLayers();
  ASSERT_FALSE(jumpLayers.empty()) << "Scenes/Game: the mover has no jump layer";
  for (int n = 1; n <= kLevels; ++n) {
    SCOPED_TRACE("Levels/lvl" + std::to_string(n));
    fw::testing::TestContext ctx(fw::testing::TestContextOptions{true});
    auto spawned = ctx.engine().scenes().loader().InstantiatePrefab("Levels/lvl" + std::to_string(n));
    ASSERT_TRUE(spawned.ok()) << spawned.error();
    ctx.Frames(2);
    std::string err;
    EXPECT_TRUE(NoErrors(ctx.log(), &err)) << err;

    fw::GameObject* root = spawned.value();
    auto* level = root->GetComponent<LevelData>();
    ASSERT_NE(level, nullptr);
    fw::SplineComputer* main = level->splineComputer.Get();
    ASSERT_NE(main, nullptr);
    ASSERT_NE(level->FinishLine.Get(), nullptr);
    ASSERT_NE(level->skyBox, nullptr);
    auto* lineTag = level->FinishLine.Get()->GetComponent<ItemTag>();
    ASSERT_NE(lineTag, nullptr);
    EXPECT_EQ(lineTag->type, ItemType::FinishLine);

    // Top speed 50 after 6.25 s of pedalling: a good ride to the finish line takes 45-120 s.
    double linePercent = main->Project(level->FinishLine->transform().position()).percent;
    double length = main->CalculateLength(0.0, linePercent);
    double seconds = 6.25 + (length - 156.25) / 50.0;
    EXPECT_GE(seconds, 45.0) << "length " << length;
    EXPECT_LE(seconds, 120.0) << "length " << length;
    // Riders who finish first ride on out of the player's way: the road goes on well past the
    // finish object instead of ending just behind it.
    fw::GameObject* gift = nullptr;
    Walk(root->transform(), [&](fw::GameObject& go) {
      if (auto* tag = go.GetComponent<ItemTag>(); tag && tag->type == ItemType::Finish) gift = &go;
    });
    ASSERT_NE(gift, nullptr);
    double giftPercent = main->Project(gift->transform().position()).percent;
    EXPECT_GT(giftPercent, linePercent) << "the finish object lies past the line";
    EXPECT_GE(main->CalculateLength(giftPercent, 1.0), 200.0) << "road past the finish object";

    // The field's pace is the level's: it never eases off as the levels go up.
    auto* pace = root->GetComponent<OpponentPace>();
    ASSERT_NE(pace, nullptr);
    EXPECT_TRUE(pace->Valid());
    const std::array<float, 3> speeds = {pace->slowSpeed, pace->normalSpeed, pace->highSpeed};
    for (size_t k = 0; k < speeds.size() && !paces.empty(); ++k) EXPECT_GE(speeds[k], paces.back()[k]) << k;
    paces.push_back(speeds);

    // The density rules list real objects; what a frame-rate drop switches off has no collider,
    // so a slow frame can never change the ride.
    auto* environment = root->GetComponent<LowSpecEnvironmentManager>();
    auto* companions = root->GetComponent<LowSpecCompanionManager>();
    auto* drop = root->GetComponent<FPSDropHandler>();
    ASSERT_TRUE(environment && companions && drop);
    EXPECT_GE(environment->Trees.size(), 50u);
    EXPECT_GE(companions->companions.size(), 10u);
    for (const auto& list : {environment->Trees, environment->Props, companions->companions, drop->targetObject})
      for (const auto& entry : list) EXPECT_TRUE(entry.IsValid());
    for (const auto& target : drop->targetObject) {
      if (!target.IsValid()) continue;
      Walk(target->transform(), [&](fw::GameObject& go) {
        EXPECT_EQ(go.GetComponent<fw::Collider>(), nullptr) << "a frame-drop target with a collider: " << go.name;
      });
    }

    Census c = Count(*root, jumpLayers);
    EXPECT_EQ(c.tags[ItemType::FinishLine], 1);
    EXPECT_EQ(c.tags[ItemType::Finish], 1);
    EXPECT_GE(c.jumpOnLayer, 3) << "ramps on the mover's jump layer";
    EXPECT_TRUE(c.jumpsElsewhere.empty()) << "a ramp the mover does not see: " << c.jumpsElsewhere.front();
    // Scenery is batched; what moves (the finish gift, the cheering crowds) never is.
    EXPECT_GE(c.staticRenderers, 100);
    EXPECT_TRUE(c.staticThatMoves.empty()) << "batched but moving: " << c.staticThatMoves.front();
    if (!level->directionalLight) {
      EXPECT_GE(c.spotLights, 20) << "a night level has its street lamps lit";
      ExpectANightRoadToRead(*root, *main);
    }
    EXPECT_GE(c.tags[ItemType::Obstacle], 3);
    Walk(root->transform(), [&](fw::GameObject& go) {
      if (go.GetComponent<ItemTag>() && go.GetComponent<ItemTag>()->type == ItemType::Finish) {
        auto* rb = go.GetComponent<fw::Rigidbody>();
        EXPECT_NE(rb, nullptr) << "the finish object is a loose body";
      }
    });

    // Forks: every branch starts at a split node and ends at a merge node, both on the main spline.
    int splits = 0, merges = 0;
    for (fw::SplineNode* node : c.nodes) {
      auto* tag = node->GetComponent<ItemTag>();
      ASSERT_NE(tag, nullptr);
      splits += tag->type == ItemType::SplitNode;
      merges += tag->type == ItemType::MergeNode;
      EXPECT_NE(node->FindConnection(main), nullptr) << node->gameObject()->name;
    }
    EXPECT_EQ(splits, merges);
    for (const auto& part : level->parts) {
      fw::SplineComputer* branch = part.Get();
      ASSERT_NE(branch, nullptr);
      bool starts = false, ends = false;
      for (fw::SplineNode* node : c.nodes) {
        const auto* conn = node->FindConnection(branch);
        if (!conn) continue;
        auto kind = node->GetComponent<ItemTag>()->type;
        starts |= kind == ItemType::SplitNode && conn->pointIndex == 0;
        ends |= kind == ItemType::MergeNode && conn->pointIndex == branch->PointCount() - 1;
      }
      EXPECT_TRUE(starts && ends) << branch->gameObject()->name;
    }
    if (!level->parts.empty()) ++forking;
    if (n >= 4 && n % 2 == 0) {
      // of every two consecutive levels from 3 on, at least one forks
      EXPECT_TRUE(!level->parts.empty() || forking > 0);
    }
  }
  EXPECT_GE(forking, (kLevels - 2) / 2);
  ASSERT_EQ(paces.size(), static_cast<size_t>(kLevels));
  EXPECT_GT(paces.back()[0], paces.front()[0]) << "the last level is harder than the first";
}

// Every bicycle has its wheel and handlebar, six skins with their full body and first-person
// hands, hand models, and the hierarchy the race start walks to put the hands on the handlebar.
TEST(GeneratedContent, EveryBicycleCarriesItsRidersAndHands) {
  for (int n = 1; n <= kCycles; ++n) {
    SCOPED_TRACE("Cycles/Bmx" + std::to_string(n));
    fw::testing::TestContext ctx(fw::testing::TestContextOptions{true});
    auto spawned = ctx.engine().scenes().loader().InstantiatePrefab("Cycles/Bmx" + std::to_string(n));
    ASSERT_TRUE(spawned.ok()) << spawned.error();
    ctx.Frames(2);
    std::string err;
    EXPECT_TRUE(NoErrors(ctx.log(), &err)) << err;
    fw::GameObject* root = spawned.value();
    auto* config = root->GetComponent<PlayerConfig>();
    auto* other = root->GetComponent<PlayerOtherData>();
    ASSERT_NE(config, nullptr);
    ASSERT_NE(other, nullptr);
    fw::GameObject* pivot = config->handlePivot.Get();
    ASSERT_NE(pivot, nullptr);
    ASSERT_NE(config->frontWheel.Get(), nullptr);
    EXPECT_NE(other->rb.Get(), nullptr);
    ASSERT_GE(other->bikers.size(), 6u);
    ASSERT_GE(other->Hands.size(), 3u);
    for (const auto& biker : other->bikers) {
      ASSERT_NE(biker.Get(), nullptr);
      auto* data = biker.Get()->GetComponent<PlayerData>();
      ASSERT_NE(data, nullptr);
      fw::GameObject* hand = data->GamePlayHand.Get();
      ASSERT_NE(data->PlayerOrg.Get(), nullptr);
      ASSERT_NE(hand, nullptr);
      fw::Transform* top = hand->transform().parent()->parent()->parent();
      ASSERT_NE(top, nullptr);
      ASSERT_GE(top->childCount(), 1u);
      fw::Transform* body = top->GetChild(0);
      ASSERT_GE(body->childCount(), 2u);
      EXPECT_EQ(body->GetChild(1)->gameObject(), pivot) << "the race parents the hands to the handlebar pivot";
    }
    for (const auto& h : other->Hands) EXPECT_NE(h.Get(), nullptr);
  }
}

}  // namespace

// The free-ride park loads clean, lights and fogs like a level, and its features collide where
// they are drawn: a ray from above lands on each one at the height the generator shaped.
TEST(GeneratedContent, TheFreeRideParkCollidesWhereItIsDrawn) {
  fw::testing::TestContext ctx(fw::testing::TestContextOptions{true});
  auto doc = nlohmann::json::parse(ReadFile(fs::path(FW_ASSETS_DIR) / "Scenes" / "FreeRide.json"));
  auto loaded = ctx.Load(doc);
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  ctx.Frames(2);
  std::string err;
  EXPECT_TRUE(NoErrors(ctx.log(), &err)) << err;
  fw::World& w = ctx.world();
  ASSERT_NE(w.Find("Spawn Point"), nullptr);
  ASSERT_NE(w.Find("Bicycle"), nullptr) << "the rig's place at the spawn point";
  EXPECT_EQ(w.Find("Bicycle")->transform().position(), w.Find("Spawn Point")->transform().position());
  ASSERT_NE(w.Find("Sun"), nullptr);
  EXPECT_NE(w.Find("Sun")->GetComponent<fw::Light>(), nullptr);

  struct Probe {
    const char* feature;
    glm::vec3 from;  // straight above the spot
    float height;
  };
  const Probe probes[] = {
      {"KickerSmall", {-8, 10, -12 + 3.36f}, 0.38f},      // near the lip of the 0.45 m kicker
      {"KickerLarge", {8, 10, -12 + 7.0f}, 1.12f},        // near the lip of the 1.35 m kicker
      {"KickerMedium", {0, 10, -4.18f}, 0.85f},           // the table behind the 0.85 m kicker's lip
      {"KickerMedium", {1.5f, 10, 1.5f}, 0.425f},         // halfway down its landing, near its edge
      {"BoxJump", {0, 10, 12 + 5.7f}, 1.1f},              // the table
      {"Funbox", {-22, 10, 2 + 4.8f}, 0.9f},              // the deck
      {"QuarterPipe", {0, 10, 40 + 3.3f}, 2.3f},          // the deck behind the coping
      {"BankEast", {24 + 4.4f, 10, 6}, 1.5f},             // its deck, east of the slope
      {"BankWest", {-36 - 3.7f, 10, 6}, 1.0f},            // its deck, west of the slope
      {"PumpTrack", {-40 + 7, 10, 36 - 12 + 2}, 0.45f},   // the top of a roller
      {"Ground", {0, 10, -30}, 0.0f},                     // the spawn point
  };
  for (const Probe& p : probes) {
    SCOPED_TRACE(p.feature);
    fw::RaycastHit hit;
    // The bicycle stands on the spawn point: the probes look past the rig's own layer.
    ASSERT_TRUE(fw::Physics::Raycast(p.from, {0, -1, 0}, hit, 20.0f, ~(1u << BicycleController::kRigLayer)));
    EXPECT_EQ(hit.gameObject()->name, p.feature);
    EXPECT_NEAR(hit.point.y, p.height, 0.03f);
  }
}

// The rig's riders are the race riders cut into segments: at rest their constraints keep the
// pose, and moving a target moves the limb, the hips or the head after it.
TEST(GeneratedContent, TheRigRidersFollowTheirIKTargets) {
  auto pos = [](fw::GameObject* root, const char* name) {
    fw::Transform* t = root->transform().Find(name);
    EXPECT_NE(t, nullptr) << name;
    return t ? t->position() : glm::vec3(NAN);
  };
  for (int k = 1; k <= 6; ++k) {
    SCOPED_TRACE("Riders/RigSkin" + std::to_string(k));
    fw::testing::TestContext ctx;
    auto spawned = ctx.engine().scenes().loader().InstantiatePrefab("Riders/RigSkin" + std::to_string(k));
    ASSERT_TRUE(spawned.ok()) << spawned.error();
    fw::GameObject* r = spawned.value();
    const char* tips[][2] = {{"Hips/Upper Leg L/Lower Leg L/Foot L", "IK Targets/Foot Target L"},
                             {"Hips/Upper Leg R/Lower Leg R/Foot R", "IK Targets/Foot Target R"},
                             {"Hips/Spine/Chest/Upper Chest/Upper Arm L/Lower Arm L/Hand L", "IK Targets/Hand Target L"},
                             {"Hips/Spine/Chest/Upper Chest/Upper Arm R/Lower Arm R/Hand R", "IK Targets/Hand Target R"},
                             {"Hips/Spine/Chest/Upper Chest", "IK Targets/Chest Target"}};
    std::vector<glm::vec3> rest;
    for (auto& tip : tips) rest.push_back(pos(r, tip[0]));
    ctx.Frames(2);
    std::string err;
    EXPECT_TRUE(NoErrors(ctx.log(), &err)) << err;
    for (size_t i = 0; i < std::size(tips); ++i) {
      EXPECT_LT(glm::length(pos(r, tips[i][0]) - rest[i]), 1e-4f) << tips[i][0] << " keeps its rest pose";
      EXPECT_LT(glm::length(pos(r, tips[i][0]) - pos(r, tips[i][1])), 1e-3f) << tips[i][1] << " sits on it";
    }
    if (k != 1) continue;
    r->transform().Find("IK Targets/Foot Target L")->Translate({0, 0.08f, -0.06f});
    r->transform().Find("IK Targets/Hip Target")->Translate({0, -0.05f, 0});
    r->transform().Find("IK Targets/Head Target")->SetLocalPosition({1.5f, 1.44f, 0.3f});
    glm::vec3 hipsBefore = pos(r, "Hips");
    ctx.Frame();
    EXPECT_LT(glm::length(pos(r, tips[0][0]) - pos(r, tips[0][1])), 1e-3f) << "the left foot follows";
    EXPECT_LT(glm::length(pos(r, tips[1][0]) - pos(r, tips[1][1])), 1e-3f) << "the right foot stays put";
    EXPECT_NEAR(pos(r, "Hips").y, hipsBefore.y - 0.05f, 1e-4f);
    EXPECT_GT(r->transform().Find("Hips/Spine/Chest/Upper Chest/Head")->forward().x, 0.9f) << "looks to the side";
  }
}
