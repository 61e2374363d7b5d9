#pragma once
#include <cstdint>
#include <utility>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "engine/core/component.h"
#include "engine/core/type_info.h"

namespace fw {
class GameObject;
namespace ui {
class Text;
class Image;
class Button;
}  // namespace ui
}  // namespace fw
class SimulatedAdNetwork;

/// Puts the desktop networks' ads on screen: a full-screen ad as an overlay over everything
/// (its generated creative card, a countdown, a close button), banners and medium rectangles at
/// their anchors, native ads in their templates, and the consent form as a dialog. While a
/// full-screen ad or the consent form is up, the overlay takes every touch; while a full-screen
/// ad is up the game stands still and is silent, and afterwards it runs at the time scale and
/// with the sound it had before. Kept across scene loads; it follows what the networks show,
/// not their callbacks, so a lost or doubled callback never leaves it on screen.
class AdOverlay : public fw::Component {
  FW_COMPONENT(AdOverlay)
 public:
  int sortingOrder = 30000;

  static void Describe(fw::TypeBuilder<AdOverlay>& t);
  void Awake() override;
  void LateUpdate() override;
  void OnDestroy() override;

  /// What is on screen (tests, tools).
  bool fullScreenVisible() const { return m_fullScreenShown; }
  bool consentVisible() const;
  int slotsVisible() const;
  std::string countdownText() const;
  /// The close button of the full-screen ad, or null.
  fw::ui::Button* closeButton() const;
  fw::ui::Button* consentButton(bool allow) const;

 private:
  struct SlotView {
    fw::Ref<fw::GameObject> root;
    bool used = false;
  };
  void Build();
  void UpdateFullScreen();
  void UpdateSlots();
  void UpdateConsent();
  void Freeze(bool on);
  void HoldFreeze();

  fw::Ref<fw::GameObject> m_canvas;
  fw::Ref<fw::GameObject> m_full;
  fw::Ref<fw::ui::Image> m_card;
  fw::Ref<fw::ui::Text> m_headline, m_body, m_cta, m_countdown, m_network;
  fw::Ref<fw::ui::Button> m_close;
  fw::Ref<fw::ui::Text> m_closeLabel;
  fw::Ref<fw::GameObject> m_consent;
  fw::Ref<fw::ui::Button> m_allow, m_decline;
  fw::Ref<fw::GameObject> m_slotsRoot;
  std::map<std::string, SlotView> m_slots;
  std::weak_ptr<SimulatedAdNetwork> m_showingNetwork;
  bool m_fullScreenShown = false;
  std::pair<size_t, size_t> m_consoleScanCensus{SIZE_MAX, SIZE_MAX};
  bool m_frozen = false;
  float m_timeScaleBefore = 1;
  bool m_audioPausedBefore = false;
};
