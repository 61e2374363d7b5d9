#pragma once
#include <memory>
#include <string>

#include "engine/core/component.h"
#include "engine/core/type_info.h"
#include "engine/tween/sequence_handle.h"

namespace fw {
struct AsyncSceneLoad;
namespace ui {
class Image;
class Text;
class RectTransform;
}  // namespace ui
}  // namespace fw

/// The boot scene's splash: counts the launch, logs the first-open and launch events, sets the
/// quality from the device's memory, and loads the game scene in the background, holding its
/// activation back for a wait that depends on the graphics memory (longer on blacklisted
/// devices). The privacy-policy panel stops the game's time, and with it the wait.
class LoadingSplash : public fw::Component {
  FW_COMPONENT(LoadingSplash)
 public:
  std::string ClassicMode = "Game";
  fw::Ref<fw::GameObject> LoadingPanel;
  fw::Ref<fw::GameObject> PrivacyPolicyPanel;
  fw::Ref<fw::ui::Image> fill;
  fw::Ref<fw::ui::Text> percent;
  fw::Ref<fw::ui::RectTransform> icon;
  float loadingTime = 10.0f;

  static void Describe(fw::TypeBuilder<LoadingSplash>& t);

  const std::string& AllowedScene() const { return ClassicMode; }
  void Start() override;
  void OnDestroy() override;

  void SetQuality();
  void PrivacyPolicyOpen();
  void PrivacyPolicyClose();
  void OpenURL(std::string Url);

  /// Seconds of game time the activation is held back for this much graphics memory.
  static float ActivationWaitSeconds(int graphicsMemoryMB);
  /// The load in flight (tools and tests).
  const std::shared_ptr<fw::AsyncSceneLoad>& load() const { return m_load; }

 private:
  fw::Routine Load();
  fw::Routine Fill(float duration);
  void StartLoadingAnimation(float duration);
  /// Bar fill, percent text and icon position for a fill amount in [0, 1].
  void ShowBar(float amount);
  void LogEvent(const std::string& name);

  fw::SequenceHandle wheelieTween;
  std::shared_ptr<fw::AsyncSceneLoad> m_load;
  float m_barWidth = 0;   // the fill's width, read when the fill starts
  bool m_barFull = false;  // activation allowed: the bar stays full
};
