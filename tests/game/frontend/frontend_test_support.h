#pragma once
// Shared set-up of the front-end tests: a headless engine with the analytics facade on a
// scripted service, and a scripted rewarded-ad facade whose answers the test gives.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/game_object.h"
#include "game/frontend/rewarded_ads.h"
#include "support/scripted_services.h"
#include "support/test_context.h"

namespace frontend_test {

/// Keeps every request; the test answers them in any order, late, twice or never.
class ScriptedRewardedAds : public RewardedAds {
 public:
  struct Request {
    int adIndex = 0;
    bool reload = false;
    RewardedAdCallbacks callbacks;
  };
  void ShowRewarded(int adIndex, bool reload, RewardedAdCallbacks callbacks) override {
    requests.push_back({adIndex, reload, std::move(callbacks)});
  }
  bool CanShowRewarded() const override { return available; }
  /// Whether an ad is loaded: without one a request is still taken and never answered, as a
  /// network with nothing to show does.
  bool available = true;
  /// The ad was shown and its reward granted.
  void Grant(size_t i = 0) {
    auto& c = requests.at(i).callbacks;
    if (c.onViewSuccess) c.onViewSuccess();
    if (c.onRewardGranted) c.onRewardGranted();
    if (c.onAdClose) c.onAdClose();
  }
  /// The network reports the reward again (a duplicate callback).
  void GrantAgain(size_t i = 0) {
    if (auto& f = requests.at(i).callbacks.onRewardGranted) f();
  }
  void Fail(size_t i = 0) {
    if (auto& f = requests.at(i).callbacks.onViewFail) f();
  }
  /// Grants every request as it comes (the scripted walk).
  bool grantAtOnce = false;
  std::vector<Request> requests;
};

/// Grants at the moment of the request.
class InstantRewardedAds : public ScriptedRewardedAds {
 public:
  void ShowRewarded(int adIndex, bool reload, RewardedAdCallbacks callbacks) override {
    ScriptedRewardedAds::ShowRewarded(adIndex, reload, std::move(callbacks));
    if (available) Grant(requests.size() - 1);
  }
};

class FrontendRun {
 public:
  explicit FrontendRun(std::vector<std::pair<std::string, int>> prefs = {}, bool instantAds = false);
  ~FrontendRun();
  fw::testing::TestContext& ctx() { return *m_ctx; }
  fw::Engine& engine() { return m_ctx->engine(); }
  ScriptedRewardedAds& ads() { return *m_ads; }
  /// Builds a scene document; its objects are kept for Obj().
  void Load(const nlohmann::json& doc);
  /// A loaded object by name, active or not.
  fw::GameObject* Obj(const std::string& name) const;
  template <class T>
  T* Get(const std::string& name) const {
    fw::GameObject* go = Obj(name);
    return go ? go->GetComponent<T>() : nullptr;
  }
  std::vector<std::string> events() const { return m_analytics->events(); }
  int Count(const std::string& event) const;
  int Pref(const std::string& key, int def = -999);
  void SetPref(const std::string& key, int value);

 private:
  std::shared_ptr<fw::testing::ScriptedAnalytics> m_analytics;
  std::shared_ptr<ScriptedRewardedAds> m_ads;
  std::unique_ptr<fw::testing::TestContext> m_ctx;
  std::vector<fw::GameObject*> m_objects;
};

}  // namespace frontend_test
