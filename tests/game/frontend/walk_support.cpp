/*
 * Builds an engine with scripted services, loads the game scene and lets a test play it through
 * injected touches. The constructor sets the process-wide services first, then the engine, the
 * stored preferences and finally the scene. A tap by name goes from the active button to the
 * middle of its screen rectangle, and from there to a touch down and up with a frame after each.
 * The destructor clears the process-wide state, so one run has to end before the next is
 * constructed.
 */
#include "walk_support.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/prefs/preference_store.h"
#include "engine/render/presentation.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene_manager.h"
#include "engine/setup/engine_builder.h"
#include "engine/ui/button.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"
#include "game/platform/platform_services.h"
#include "game/race/race_session.h"
#include "game/telemetry/firebase_manager.h"

namespace frontend_test {

WalkRun::WalkRun(WalkOptions options) {
  m_analytics = std::make_shared<fw::testing::ScriptedAnalytics>();
  m_analytics->inlineCallbacks = true;
  Platform().analytics = m_analytics;
  Platform().remoteConfig = std::make_shared<fw::testing::ScriptedRemoteConfig>();
  m_ads = std::make_shared<InstantRewardedAds>();
  RewardedAds::Set(m_ads);
  fw::EngineSettings s;
  // Each frame advances a fixed sixtieth of a second, so Frames(20) covers a third of a second.
  s.manualFrameSeconds = 1.0 / 60.0;
  s.seed = options.seed;
  s.headless = !options.window;
  // Index 1 is the game scene: every restart reloads it by that index.
  s.buildScenes = {"Scenes/Demo", "Scenes/Game", "Scenes/FreeRide"};
  m_engine = std::make_unique<fw::Engine>(s);
  fw::Engine& e = *m_engine;
  fw::DeviceProfile phone;
  phone.name = "walk phone";
  phone.values.systemMemoryMB = 4096;
  phone.values.graphicsMemoryMB = 2048;
  phone.screenWidth = options.width;
  phone.screenHeight = options.height;
  fw::EngineBuilder builder;
  builder.Device(phone).Physics().Input().Ui().Tweens().Audio({.nullDevice = true});
  if (options.window) {
    fw::PresentationSettings p;
    p.headless = false;
    p.window.width = options.width;
    p.window.height = options.height;
    p.watchdogSeconds = 0;
    builder.Presentation(p);
  }
  auto built = builder.Build(e);
  // EXPECT rather than ASSERT, because gtest's fatal assertions return from the function and
  // cannot be used in a constructor.
  EXPECT_TRUE(built.ok()) << (built.ok() ? "" : built.error());
  // Written before the scene loads, so its objects find these values when they start.
  for (auto& [key, value] : options.prefs) (void)e.prefs().SetInt(key, value);
  auto* fb = e.world().CreateObject("Firebase")->AddComponent<FirebaseManager>();
  fb->defaultsAsset.clear();
  // The object is created before the game scene is loaded and has to survive that load.
  fb->gameObject()->dontDestroyOnLoad = true;
  e.RunFrames(2);
  fw::Status st = e.scenes().LoadSceneNow(1);
  EXPECT_TRUE(st.ok()) << (st.ok() ? "" : st.error());
  e.RunFrames(2);
}

WalkRun::~WalkRun() {
  // The engine goes first, while the ads and platform services are still set for anything its
  // objects do as they are destroyed.
  m_engine.reset();
  RewardedAds::Set(nullptr);
  Platform() = {};
  RaceSession::SetFinishListener(nullptr);
}

int WalkRun::Pref(const std::string& key, int def) { return m_engine->prefs().GetInt(key, def); }
void WalkRun::Frames(int n) { m_engine->RunFrames(n); }
void WalkRun::Seconds(double s) { m_engine->RunFor(s); }

namespace {
// Depth first, a parent before its children: the first match wins, and inactive objects count too.
fw::GameObject* FindIn(fw::GameObject* go, const std::string& name) {
  if (go->name == name) return go;
  for (size_t i = 0; i < go->transform().childCount(); ++i)
    if (fw::GameObject* found = FindIn(go->transform().GetChild(i)->gameObject(), name)) return found;
  return nullptr;
}
}  // namespace

fw::GameObject* WalkRun::Find(const std::string& name) const {
  // The front end's objects first: the race's first-cut canvas has a few of the same names.
  auto roots = m_engine->world().Roots();
  // Stable, so the other roots keep their order and duplicate names there resolve as before.
  std::stable_partition(roots.begin(), roots.end(), [](fw::GameObject* r) { return r->name == "Front End"; });
  for (fw::GameObject* root : roots)
    if (fw::GameObject* found = FindIn(root, name)) return found;
  return nullptr;
}

bool WalkRun::Shown(const std::string& name) const {
  fw::GameObject* go = Find(name);
  // A missing object counts as not shown, so a false result does not prove that the name exists.
  return go && go->activeInHierarchy();
}

fw::GameObject* WalkRun::VisibleButton(const std::string& name) {
  std::vector<fw::GameObject*> found;
  for (fw::ui::Button* b : m_engine->world().FindObjectsOfType<fw::ui::Button>())
    if (b->gameObject()->name == name && b->gameObject()->activeInHierarchy()) found.push_back(b->gameObject());
  EXPECT_EQ(found.size(), 1u) << "buttons named \"" << name << "\" on screen";
  return found.size() == 1 ? found[0] : nullptr;
}

void WalkRun::TapAt(glm::vec2 p) {
  fw::Input* input = m_engine->GetSystem<fw::Input>();
  input->Inject(fw::InputEvent::Touch(fw::InputEventType::TouchDown, 1, p));
  m_engine->Frame();
  input->Inject(fw::InputEvent::Touch(fw::InputEventType::TouchUp, 1, p));
  m_engine->Frame();
}

bool WalkRun::Tap(const std::string& name) {
  fw::GameObject* go = VisibleButton(name);
  if (!go) return false;
  auto* rect = go->GetComponent<fw::ui::RectTransform>();
  auto c = rect->GetScreenCorners();
  // Corners 0 and 2 are diagonal, so their average is the centre: (100, 200) and (300, 260) give
  // (200, 230).
  TapAt((c[0] + c[2]) * 0.5f);
  return true;
}

void WalkRun::Screenshot(const std::string& path) {
  // Without a renderer this does nothing, not even run a frame.
  if (fw::Renderer* r = fw::GetRenderer(*m_engine)) {
    r->RequestScreenshot(path);
    m_engine->Frame();
  }
}

}  // namespace frontend_test
