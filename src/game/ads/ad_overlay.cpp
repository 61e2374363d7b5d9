/*
 * Draws what the simulated ad networks have on screen: one full-screen ad, the consent dialog and
 * any number of banner-like slots. Awake builds the canvas with the first two hidden, and
 * LateUpdate then polls the networks and the ad SDK and makes the objects match, so the overlay
 * holds no ad state of its own. Clicks go the other way: a button tells the network or the SDK,
 * and the screen changes when a later poll sees the result. While a full-screen ad is up, the
 * game's time and audio are held still, and their earlier values are kept for its end.
 */
#include "game/ads/ad_overlay.h"

#include <cmath>

#include <fmt/format.h>

#include "engine/audio/audio_listener.h"
#include "engine/debug/log_console.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "game/ads/ads_console_view.h"
#include "game/ads/full_screen_watch.h"
#include "game/platform/desktop_primary_ad_sdk.h"
#include "game/platform/platform_services.h"
#include "game/platform/simulated_ad_network.h"

namespace {

using fw::ui::Image;
using fw::ui::RectTransform;
using fw::ui::Text;
using fw::ui::TextAnchor;

fw::GameObject* Rect(fw::World& world, fw::GameObject* parent, glm::vec2 anchorMin, glm::vec2 anchorMax, glm::vec2 pivot,
                     glm::vec2 position, glm::vec2 size, const char* name) {
  fw::GameObject* go = world.CreateObject(name, &parent->transform());
  auto* rt = go->AddComponent<RectTransform>();
  rt->anchorMin = anchorMin;
  rt->anchorMax = anchorMax;
  rt->pivot = pivot;
  rt->sizeDelta = size;
  rt->SetAnchoredPosition(position);
  return go;
}

fw::GameObject* Fill(fw::World& world, fw::GameObject* parent, const char* name) {
  // Anchors on opposite corners with a zero size delta make the object follow its parent's full
  // area.
  return Rect(world, parent, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, name);
}

// The raycast flag decides whether the panel takes touches: backdrops and buttons do, while purely
// decorative panels such as the card let them pass.
Image* Panel(fw::GameObject* go, glm::vec4 color, bool rounded, bool raycast) {
  auto* img = go->AddComponent<Image>();
  if (rounded) {
    img->sprite = fw::ui::Sprite("UI/panel", glm::vec4(40));
    img->type = fw::ui::ImageType::Sliced;
  }
  img->color = color;
  img->raycastTarget = raycast;
  return img;
}

Text* Label(fw::GameObject* go, const std::string& text, int size, glm::vec4 color, TextAnchor anchor, bool bold) {
  auto* t = go->AddComponent<Text>();
  t->text = text;
  t->fontSize = size;
  t->color = color;
  t->alignment = anchor;
  // A label lies over its button's panel, so it must not take the touch meant for the button.
  t->raycastTarget = false;
  if (bold) t->font = "Fonts/DejaVuSans-Bold";
  return t;
}

// Anchor (min = max) and pivot of a banner-like slot in canvas space.
void Anchor(AdPosition p, glm::vec2& anchor, glm::vec2& pivot) {
  // The pivot equals the anchor, so a slot touches its edge or corner from the inside whatever its
  // size: Top puts the middle of the slot's upper edge on the middle of the canvas's upper edge.
  switch (p) {
    case AdPosition::Top: anchor = pivot = {0.5f, 1}; break;
    case AdPosition::Bottom: anchor = pivot = {0.5f, 0}; break;
    case AdPosition::TopLeft: anchor = pivot = {0, 1}; break;
    case AdPosition::TopRight: anchor = pivot = {1, 1}; break;
    case AdPosition::BottomLeft: anchor = pivot = {0, 0}; break;
    case AdPosition::BottomRight: anchor = pivot = {1, 0}; break;
    case AdPosition::Center: anchor = pivot = {0.5f, 0.5f}; break;
  }
}

const char* FormatTitle(AdFormat f) {
  switch (f) {
    case AdFormat::Rewarded: return "Rewarded ad";
    case AdFormat::RewardedInterstitial: return "Rewarded interstitial";
    case AdFormat::AppOpen: return "Welcome back";
    default: return "Advertisement";
  }
}

}  // namespace

void AdOverlay::Describe(fw::TypeBuilder<AdOverlay>& t) { t.Field("sortingOrder", &AdOverlay::sortingOrder); }
FW_REGISTER_COMPONENT(AdOverlay)

void AdOverlay::Awake() {
  // The overlay has to outlive scene loads, since a scene can be loaded behind a running ad and
  // the saved time scale and audio state live in this component.
  gameObject()->dontDestroyOnLoad = true;
  Build();
  // What the overlay draws is what the networks have on screen, so the showings' watch can ask
  // the same question.
  FullScreenWatch::onScreenProbe = [] {
    for (auto& net : SimulatedAdNetwork::Live())
      if (net->current()) return true;
    return false;
  };
}

// If the overlay goes away during an ad, nothing else would give the game its time and sound back.
// Without an ad the Freeze call does nothing.
void AdOverlay::OnDestroy() {
  FullScreenWatch::onScreenProbe = {};
  Freeze(false);
}

void AdOverlay::Build() {
  fw::World& world = gameObject()->world();
  fw::GameObject* canvas = world.CreateObject("Ad Overlay Canvas", &gameObject()->transform());
  canvas->AddComponent<fw::ui::Canvas>()->sortingOrder = sortingOrder;
  auto* scaler = canvas->AddComponent<fw::ui::CanvasScaler>();
  scaler->uiScaleMode = fw::ui::CanvasScaler::ScaleMode::ScaleWithScreenSize;
  // Sizes below are in units of a 1280 x 720 canvas, with width and height weighted equally. On a
  // 2560 x 1440 screen the factor is 2, so the 820 x 520 card covers 1640 x 1040 pixels.
  scaler->referenceResolution = {1280, 720};
  scaler->matchWidthOrHeight = 0.5f;
  m_canvas = canvas;

  m_slotsRoot = Fill(world, canvas, "Ad Slots");

  // The full-screen ad: a dim backdrop that takes every touch, the card, countdown and close.
  fw::GameObject* full = Fill(world, canvas, "Full-screen Ad");
  Panel(full, {0.02f, 0.03f, 0.06f, 0.94f}, false, true);
  fw::GameObject* card = Rect(world, full, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -10}, {820, 520}, "Creative");
  // This colour and the empty texts below are only starting values; UpdateFullScreen overwrites
  // them from the creative while an ad is showing.
  m_card = Panel(card, {0.2f, 0.4f, 0.8f, 1}, true, false);
  m_network = Label(Rect(world, card, {0, 1}, {1, 1}, {0.5f, 1}, {0, -24}, {-60, 36}, "Sponsor"), "", 22, {1, 1, 1, 0.75f},
                    TextAnchor::MiddleLeft, false);
  m_headline = Label(Rect(world, card, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 120}, {760, 90}, "Headline"), "", 58, {1, 1, 1, 1},
                     TextAnchor::MiddleCenter, true);
  m_body = Label(Rect(world, card, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 20}, {700, 90}, "Body"), "", 30, {1, 1, 1, 0.92f},
                 TextAnchor::MiddleCenter, false);
  fw::GameObject* cta = Rect(world, card, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -120}, {320, 80}, "Call to Action");
  Panel(cta, {1, 1, 1, 1}, true, false);
  m_cta = Label(Fill(world, cta, "Label"), "", 32, {0.1f, 0.12f, 0.2f, 1}, TextAnchor::MiddleCenter, true);
  m_countdown = Label(Rect(world, full, {0, 1}, {0, 1}, {0, 1}, {28, -20}, {520, 50}, "Countdown"), "", 30, {1, 1, 1, 1},
                      TextAnchor::MiddleLeft, true);
  fw::GameObject* close = Rect(world, full, {1, 1}, {1, 1}, {1, 1}, {-24, -18}, {300, 62}, "Close");
  Panel(close, {0.95f, 0.95f, 0.97f, 1}, true, true);
  m_close = close->AddComponent<fw::ui::Button>();
  m_closeLabel = Label(Fill(world, close, "Label"), "Close  X", 28, {0.1f, 0.1f, 0.15f, 1}, TextAnchor::MiddleCenter, true);
  // The listener holds a Ref instead of a bare this, so a click that arrives after the overlay is
  // gone finds null and stops.
  fw::Ref<AdOverlay> self(this);
  m_close->onClick.AddListener(fw::Ref<fw::Object>(this), [self] {
    AdOverlay* me = self.Get();
    if (!me) return;
    // The network is held weakly and may be gone, or no ad may be showing; then the click does
    // nothing. The screen is not hidden here: UpdateFullScreen does that once current() is empty,
    // which also ends the freeze.
    if (auto net = me->m_showingNetwork.lock()) net->CloseCurrent();
  });
  full->SetActive(false);
  m_full = full;

  // The consent dialog.
  fw::GameObject* consent = Fill(world, canvas, "Consent");
  Panel(consent, {0, 0, 0, 0.7f}, false, true);
  fw::GameObject* box = Rect(world, consent, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {860, 460}, "Dialog");
  Panel(box, {0.97f, 0.97f, 0.99f, 1}, true, false);
  Label(Rect(world, box, {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -36}, {780, 60}, "Title"), "Your privacy", 42, {0.12f, 0.14f, 0.22f, 1},
        TextAnchor::MiddleCenter, true);
  Label(Rect(world, box, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 30}, {760, 190}, "Text"),
        "Freewheel is free because of ads. May our ad partners use data from this device to show ads that suit you? "
        "You can change this at any time in the settings.",
        26, {0.2f, 0.22f, 0.3f, 1}, TextAnchor::MiddleCenter, false);
  // The helper may capture locals by reference because it runs only inside Build. The click
  // listener outlives Build, so it captures just the allow flag, by value.
  auto button = [&](const char* name, glm::vec2 pos, glm::vec4 color, const char* text, bool allow) {
    fw::GameObject* b = Rect(world, box, {0.5f, 0}, {0.5f, 0}, {0.5f, 0}, pos, {320, 74}, name);
    Panel(b, color, true, true);
    auto* btn = b->AddComponent<fw::ui::Button>();
    Label(Fill(world, b, "Label"), text, 28, {1, 1, 1, 1}, TextAnchor::MiddleCenter, true);
    btn->onClick.AddListener(fw::Ref<fw::Object>(this), [allow] {
      // The SDK is looked up at the click, so the answer goes to whichever one is installed then.
      // The dialog stays up until UpdateConsent sees that the form is no longer visible.
      if (auto sdk = std::dynamic_pointer_cast<DesktopPrimaryAdSdk>(Platform().primaryAds)) sdk->AnswerConsentForm(allow);
    });
    return btn;
  };
  // Both buttons are 320 wide and centred 180 to either side of the middle, so they span 20 to 340
  // and -340 to -20, with a gap of 40 between them.
  m_allow = button("Allow", {180, 36}, {0.2f, 0.62f, 0.35f, 1}, "Allow", true);
  m_decline = button("Decline", {-180, 36}, {0.45f, 0.48f, 0.56f, 1}, "Don't allow", false);
  consent->SetActive(false);
  m_consent = consent;
}

void AdOverlay::Freeze(bool on) {
  // Repeated calls must not get through: a second Freeze(true) would save the frozen time scale 0
  // as the game's own, and the game would stay stopped after the ad.
  if (on == m_frozen) return;
  fw::Time& t = engine().time();
  if (on) {
    m_timeScaleBefore = t.timeScale;
    m_audioPausedBefore = fw::AudioListener::pause();
    t.timeScale = 0;
    fw::AudioListener::SetPause(true);
  } else {
    t.timeScale = m_timeScaleBefore;
    fw::AudioListener::SetPause(m_audioPausedBefore);
  }
  m_frozen = on;
}

void AdOverlay::HoldFreeze() {
  if (!m_frozen) return;
  // A scene loaded behind the ad starts its game at full speed (its menus set the time scale
  // as they open): that becomes what the game returns to, and the ad keeps it standing still.
  // The frame it happened in had no game time: its step was taken at the start of the frame.
  fw::Time& t = engine().time();
  // Say the game ran at 0.5 before the ad and a new scene sets 1: the saved value becomes 1, time
  // goes back to 0, and the game resumes at 1 when the ad closes. The saved audio state is not
  // updated in the same way; sound is simply paused again.
  if (t.timeScale != 0) {
    m_timeScaleBefore = t.timeScale;
    t.timeScale = 0;
  }
  if (!fw::AudioListener::pause()) fw::AudioListener::SetPause(true);
}

void AdOverlay::LateUpdate() {
  // Every log console gets the "Ads" view beside it. Consoles are rare and a scan visits the
  // whole world, so it runs only when the world's census changed (a console brings components).
  fw::World& world = gameObject()->world();
  std::pair<size_t, size_t> census{world.objectCount(), world.componentCount()};
  if (census != m_consoleScanCensus) {
    // The census is stored as it was before views are added. Adding one raises the component
    // count, so the next frame scans once more, finds the views in place and settles.
    m_consoleScanCensus = census;
    for (fw::LogConsole* console : world.FindObjectsOfType<fw::LogConsole>())
      if (!console->gameObject()->GetComponent<AdsConsoleView>()) console->gameObject()->AddComponent<AdsConsoleView>();
  }
  UpdateFullScreen();
  UpdateConsent();
  UpdateSlots();
}

void AdOverlay::UpdateFullScreen() {
  std::shared_ptr<SimulatedAdNetwork> showing;
  std::optional<SimulatedAdNetwork::Showing> s;
  // The first live network with a current ad wins; a second one showing at the same time is drawn
  // only after the first has ended.
  for (auto& net : SimulatedAdNetwork::Live())
    if (auto c = net->current()) {
      showing = net;
      s = c;
      break;
    }
  bool visible = s.has_value();
  // Acting only on the change lets Freeze save the game's values once, at the start of the ad, and
  // restore them once at its end.
  if (visible != m_fullScreenShown) {
    m_fullScreenShown = visible;
    if (m_full.IsValid()) m_full->SetActive(visible);
    Freeze(visible);
  }
  HoldFreeze();
  // Assigned before the early return, so that without an ad the close button has no network left
  // to act on.
  m_showingNetwork = showing;
  if (!visible) return;
  m_card->color = s->creative.color;
  m_headline->text = s->creative.headline;
  m_body->text = s->creative.body;
  m_cta->text = s->creative.callToAction;
  m_network->text = fmt::format("{} - sponsored by the {} network", FormatTitle(s->format), s->network);
  double left = std::max(0.0, s->watchSeconds - s->elapsed);
  // Rounding up keeps the number from reaching 0 early: with 5 seconds to watch and 1.2 elapsed,
  // 3.8 are left and the text says 4.
  int secs = static_cast<int>(std::ceil(left));
  if (s->rewarded) {
    m_countdown->text = s->rewardGiven ? std::string("Reward earned!") : fmt::format("Reward in {} s", secs);
    m_closeLabel->text = s->rewardGiven ? "Close  X" : "Skip, no reward";
    // A rewarded ad can be left at any moment, at the price of the reward, while the others below
    // unlock their button only when the time is up.
    m_close->SetInteractable(true);
  } else {
    m_countdown->text = left > 0 ? fmt::format("Close in {} s", secs) : std::string("Thanks for watching");
    m_closeLabel->text = "Close  X";
    m_close->SetInteractable(left <= 0);
  }
}

void AdOverlay::UpdateConsent() {
  // Any other SDK type, or none, gives a null pointer here, and the dialog stays hidden.
  auto sdk = std::dynamic_pointer_cast<DesktopPrimaryAdSdk>(Platform().primaryAds);
  bool visible = sdk && sdk->consentFormVisible();
  if (m_consent.IsValid() && m_consent->activeSelf() != visible) m_consent->SetActive(visible);
}

void AdOverlay::UpdateSlots() {
  fw::World& world = gameObject()->world();
  // Mark and sweep: the marks are cleared, slots that are loaded and visible set theirs again, and
  // the last loop destroys what stayed unmarked. A hidden slot therefore loses its objects and
  // gets new ones when it returns.
  for (auto& [key, view] : m_slots) view.used = false;
  for (auto& net : SimulatedAdNetwork::Live()) {
    for (const auto& slot : net->slots()) {
      if (!slot.loaded || !slot.visible) continue;
      // The network name is part of the key because slot ids of two networks may coincide.
      std::string key = net->name() + "/" + std::to_string(slot.id);
      SlotView& view = m_slots[key];
      view.used = true;
      // The contents are built once per view, so a changed position, size or creative appears only
      // after the old view was dropped. An invalid root means a new entry or an object destroyed
      // elsewhere.
      if (!view.root.IsValid()) {
        glm::vec2 anchor, pivot;
        Anchor(slot.position, anchor, pivot);
        glm::vec2 size(static_cast<float>(slot.size.x), static_cast<float>(slot.size.y));
        glm::vec2 pos(0, 0);
        if (slot.offset) {
          anchor = pivot = {0, 1};
          // Offsets count down from the top left corner while canvas y grows upwards, hence the
          // sign: an offset of (10, 20) becomes the position (10, -20).
          pos = {static_cast<float>(slot.offset->x), -static_cast<float>(slot.offset->y)};
        }
        fw::GameObject* root = Rect(world, m_slotsRoot.Get(), anchor, anchor, pivot, pos, size, "Ad Slot");
        bool native = slot.format == AdFormat::Native;
        glm::vec4 bg = native ? slot.templateBackground : glm::vec4(slot.creative.color.r, slot.creative.color.g, slot.creative.color.b, 1);
        Panel(root, bg, native || slot.format == AdFormat::MRec, true);
        glm::vec4 ink = native ? glm::vec4(0.12f, 0.12f, 0.18f, 1) : glm::vec4(1, 1, 1, 1);
        // Text follows the slot height within limits: a banner 50 high gets 16, one 90 high gets
        // 28, and one 250 high would get 80 but stops at 36.
        int headSize = native ? std::clamp(static_cast<int>(size.y * 0.2f), 14, 26) : std::clamp(static_cast<int>(size.y * 0.32f), 16, 36);
        // Slots higher than 120 spread their text in proportion, others stay near the middle: at
        // 250 the headline sits 62.5 above centre and the body 12.5 below, at 50 they sit 8 above
        // and 13 below.
        Label(Rect(world, root, {0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {16, size.y > 120 ? size.y * 0.25f : 8}, {size.x * 0.68f, size.y * 0.45f},
                   "Headline"),
              slot.creative.headline, headSize, ink, TextAnchor::MiddleLeft, true);
        Label(Rect(world, root, {0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {16, size.y > 120 ? -size.y * 0.05f : -size.y * 0.26f},
                   {size.x * 0.68f, size.y * 0.4f}, "Body"),
              slot.creative.body, std::max(12, headSize * 2 / 3), ink * glm::vec4(1, 1, 1, 0.85f), TextAnchor::MiddleLeft, false);
        fw::GameObject* cta = Rect(world, root, {1, 0.5f}, {1, 0.5f}, {1, 0.5f}, {-12, 0}, {size.x * 0.26f, std::min(size.y * 0.6f, 64.0f)}, "CTA");
        Panel(cta, native ? glm::vec4(0.2f, 0.55f, 0.9f, 1) : glm::vec4(1, 1, 1, 1), true, false);
        Label(Fill(world, cta, "Label"), slot.creative.callToAction, std::max(12, headSize * 2 / 3),
              native ? glm::vec4(1, 1, 1, 1) : glm::vec4(0.1f, 0.1f, 0.15f, 1), TextAnchor::MiddleCenter, true);
        Label(Rect(world, root, {0, 1}, {0, 1}, {0, 1}, {6, -2}, {60, 18}, "Ad Mark"), native ? "Ad" : "AD", 12, ink, TextAnchor::UpperLeft, true);
        view.root = root;
      }
    }
  }
  for (auto it = m_slots.begin(); it != m_slots.end();) {
    if (!it->second.used) {
      if (it->second.root.IsValid()) world.Destroy(it->second.root.Get());
      // erase returns the next entry, so the iterator is advanced by hand only when the entry is
      // kept.
      it = m_slots.erase(it);
    } else {
      ++it;
    }
  }
}

bool AdOverlay::consentVisible() const { return m_consent.IsValid() && m_consent->activeSelf(); }
// The map holds just the marked views once UpdateSlots has run, so this count is as of the last
// LateUpdate.
int AdOverlay::slotsVisible() const { return static_cast<int>(m_slots.size()); }
std::string AdOverlay::countdownText() const { return m_countdown.IsValid() ? m_countdown->text : std::string(); }
// Null unless an ad is showing. The button returned may still be locked by the countdown.
fw::ui::Button* AdOverlay::closeButton() const { return m_fullScreenShown ? m_close.Get() : nullptr; }
fw::ui::Button* AdOverlay::consentButton(bool allow) const { return allow ? m_allow.Get() : m_decline.Get(); }
