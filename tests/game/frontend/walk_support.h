#pragma once
// The real game scene with its screens, run headless (or in a window for screenshots), driven
// by pointer events on the buttons a player sees.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/engine.h"
#include "frontend_test_support.h"
#include "support/scripted_services.h"

namespace fw {
class GameObject;
}

namespace frontend_test {

struct WalkOptions {
  int width = 1280, height = 720;
  /// A window and the OpenGL renderer (needs a display), for screenshots.
  bool window = false;
  std::vector<std::pair<std::string, int>> prefs;
  uint64_t seed = 11;
};

class WalkRun {
 public:
  explicit WalkRun(WalkOptions options = {});
  ~WalkRun();
  fw::Engine& engine() { return *m_engine; }
  ScriptedRewardedAds& ads() { return *m_ads; }
  std::vector<std::string> events() const { return m_analytics->events(); }
  int Pref(const std::string& key, int def = -999);

  void Frames(int n);
  void Seconds(double s);
  /// The one button with this object name that is on screen now; null (with a test failure)
  /// if none or several are.
  fw::GameObject* VisibleButton(const std::string& name);
  /// A finger down and up on the middle of that button, one frame apart.
  bool Tap(const std::string& name);
  void TapAt(glm::vec2 screen);
  /// Any object of the scene by name, active or not.
  fw::GameObject* Find(const std::string& name) const;
  bool Shown(const std::string& name) const;
  /// Writes a PNG of the next frame (window runs only).
  void Screenshot(const std::string& path);

 private:
  std::shared_ptr<fw::testing::ScriptedAnalytics> m_analytics;
  std::shared_ptr<ScriptedRewardedAds> m_ads;
  std::unique_ptr<fw::Engine> m_engine;
};

}  // namespace frontend_test
