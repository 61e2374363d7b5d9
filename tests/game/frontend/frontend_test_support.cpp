/*
 * Builds and tears down the headless engine the front-end tests run on, and looks up scene
 * objects, events and preferences for them. The constructor puts the scripted services in place
 * before it creates the context, then stores the preferences, adds the telemetry object and runs
 * two frames. Load() gathers the objects of each document, and Obj() searches them.
 */
#include "frontend_test_support.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "engine/core/transform.h"
#include "engine/prefs/preference_store.h"
#include "game/platform/platform_services.h"
#include "game/telemetry/firebase_manager.h"

namespace frontend_test {

FrontendRun::FrontendRun(std::vector<std::pair<std::string, int>> prefs, bool instantAds) {
  m_analytics = std::make_shared<fw::testing::ScriptedAnalytics>();
  m_analytics->inlineCallbacks = true;
  Platform().analytics = m_analytics;
  Platform().remoteConfig = std::make_shared<fw::testing::ScriptedRemoteConfig>();
  m_ads = instantAds ? std::make_shared<InstantRewardedAds>() : std::make_shared<ScriptedRewardedAds>();
  RewardedAds::Set(m_ads);
  m_ctx = std::make_unique<fw::testing::TestContext>(fw::testing::TestContextOptions{.physics = true});
  // Stored before the first frame, so that components find these values when they start.
  for (auto& [key, value] : prefs) (void)engine().prefs().SetInt(key, value);
  auto* fb = engine().world().CreateObject("Firebase")->AddComponent<FirebaseManager>();
  fb->defaultsAsset.clear();
  m_ctx->Frames(2);
}

FrontendRun::~FrontendRun() {
  // The engine goes first, so that components being destroyed still find the ad facade and the
  // platform services.
  m_ctx.reset();
  RewardedAds::Set(nullptr);
  Platform() = {};
}

void FrontendRun::Load(const nlohmann::json& doc) {
  auto r = m_ctx->Load(doc);
  // A failed assertion leaves only this function; the calling test runs on without the objects.
  ASSERT_TRUE(r.ok()) << r.error();
  for (fw::GameObject* go : r.value()) m_objects.push_back(go);
}

namespace {
// Depth first, the object itself before its children; of several with one name the first met wins.
fw::GameObject* FindIn(fw::GameObject* go, const std::string& name) {
  if (go->name == name) return go;
  for (size_t i = 0; i < go->transform().childCount(); ++i)
    if (fw::GameObject* found = FindIn(go->transform().GetChild(i)->gameObject(), name)) return found;
  return nullptr;
}
}  // namespace

fw::GameObject* FrontendRun::Obj(const std::string& name) const {
  for (fw::GameObject* go : m_objects)
    if (fw::GameObject* found = FindIn(go, name)) return found;
  return nullptr;
}

int FrontendRun::Count(const std::string& event) const {
  auto all = events();
  return static_cast<int>(std::count(all.begin(), all.end(), event));
}

int FrontendRun::Pref(const std::string& key, int def) { return engine().prefs().GetInt(key, def); }
void FrontendRun::SetPref(const std::string& key, int value) { (void)engine().prefs().SetInt(key, value); }

}  // namespace frontend_test
