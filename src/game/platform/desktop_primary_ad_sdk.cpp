/*
 * Answers the game's ad and consent calls from a simulated network. A load waits on the network's
 * clock through After, lets DecideLoad choose the outcome, then passes an ad or an error through
 * Emit and Raise, which runs the callback at once or posts it to the mailbox that Tick drains.
 * Full-screen, banner and native ads hold the SDK weakly, while scheduled SDK work holds it
 * strongly until it has answered. For that the SDK must be owned by a shared_ptr before the game
 * calls it. Consent state and app-state listeners share one mutex, and callbacks kept under it are
 * taken out and run after it is released.
 */
#include "game/platform/desktop_primary_ad_sdk.h"

#include <cctype>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "engine/assets/asset_store.h"
#include "engine/core/log.h"
#include "engine/io/file_io.h"

namespace {

// The last choice for an unfilled load: the callers use it once rejection, an outage and a named
// error have been ruled out.
AdError NoFill() { return {3, "NO_FILL", "No fill."}; }
AdError NetworkError() { return {2, "NETWORK_ERROR", "Network error: the ad server cannot be reached."}; }
AdError InvalidRequest(const std::string& id) { return {1, "INVALID_REQUEST", "Invalid request: ad unit id \"" + id + "\" is not valid."}; }

struct SimFullScreenAd;

}  // namespace

// One loaded full-screen ad of the simulated network.
class DesktopPrimaryFullScreenAd final : public PrimaryFullScreenAd,
                                        public std::enable_shared_from_this<DesktopPrimaryFullScreenAd> {
 public:
  DesktopPrimaryFullScreenAd(std::weak_ptr<DesktopPrimaryAdSdk> sdk, AdFormat format, std::string unitId, double ecpm,
                             AdCreative creative, uint64_t serial)
      : m_sdk(std::move(sdk)), m_format(format), m_unitId(std::move(unitId)), m_ecpm(ecpm), m_creative(std::move(creative)),
        m_serial(serial) {}
  AdFormat format() const override { return m_format; }
  std::string adUnitId() const override { return m_unitId; }
  // Serial 7 gives the id "sim-7".
  ResponseInfo responseInfo() const override { return {"sim-" + std::to_string(m_serial), "Simulated Exchange"}; }
  // An ad is good for one Show. m_used is never cleared, so a show that fails uses the ad up too.
  bool CanShowAd() const override { return !m_used.load() && !m_destroyed.load(); }
  // Replaces the whole set of handlers. An event copies the set when it is delivered, not when
  // Show is called, so handlers set during a show receive the events still to come.
  void SetEvents(PrimaryFullScreenEvents events) override {
    std::lock_guard lock(m_mutex);
    m_events = std::move(events);
  }
  // Observers add up over the life of the ad and run after the paid handler, in the order they
  // were added.
  void AddPaidObserver(std::function<void(AdValue)> observer) override {
    std::lock_guard lock(m_mutex);
    m_paidObservers.push_back(std::move(observer));
  }
  // Only refuses later shows. An ad already on screen stays there, and its events still arrive
  // while the object lives.
  void Destroy() override { m_destroyed = true; }
  // Wraps each network callback so that it passes through Raise and finds the ad again by weak
  // pointer. The caller has to keep the ad until it closes: once it is released, its opened,
  // closed, impression, failed and paid events are dropped silently. If the SDK is already gone,
  // nothing is shown or reported.
  void Show(std::function<void(AdReward)> onReward) override {
    auto sdk = m_sdk.lock();
    if (!sdk) return;
    std::weak_ptr<DesktopPrimaryFullScreenAd> weak = shared_from_this();
    // The network keeps these callbacks while the ad is on screen, and the SDK owns the network: holding
    // the SDK strongly here would keep both alive for good when an ad is never closed.
    std::weak_ptr<DesktopPrimaryAdSdk> weakSdk = m_sdk;
    // Turns pick, which chooses one handler, into a callback for the network. The handlers are
    // copied under the lock and pick runs after it is released, so a handler may call SetEvents on
    // the same ad without a deadlock.
    auto fire = [weakSdk, weak](auto pick) {
      return [weakSdk, weak, pick](auto... args) {
        auto sdk = weakSdk.lock();
        if (!sdk) return;
        // The ad is looked up inside the raised event, because a posted event runs at a later
        // drain and the ad may be gone by then.
        sdk->Raise([weak, pick, args...] {
          auto self = weak.lock();
          if (!self) return;
          PrimaryFullScreenEvents events;
          {
            std::lock_guard lock(self->m_mutex);
            events = self->m_events;
          }
          pick(*self, events, args...);
        });
      };
    };
    if (!CanShowAd()) {
      // fire only builds the callback; the trailing parentheses run it, so the refusal reaches the
      // game by the same road as a network event.
      fire([](DesktopPrimaryFullScreenAd&, PrimaryFullScreenEvents& e) {
        if (e.failedToShow) e.failedToShow({4, "AD_REUSED", "The ad has already been shown or was destroyed."});
      })();
      return;
    }
    // Set before Present, so a second Show made from a handler or while the ad is on screen ends
    // in AD_REUSED.
    m_used = true;
    SimulatedAdNetwork::ShowCallbacks cb;
    cb.opened = fire([](DesktopPrimaryFullScreenAd&, PrimaryFullScreenEvents& e) { if (e.opened) e.opened(); });
    cb.closed = fire([](DesktopPrimaryFullScreenAd&, PrimaryFullScreenEvents& e) { if (e.closed) e.closed(); });
    cb.impression = fire([](DesktopPrimaryFullScreenAd&, PrimaryFullScreenEvents& e) { if (e.impression) e.impression(); });
    // The network reports a failure as plain text, which is wrapped here into an AdError for the
    // same handler that receives AD_REUSED.
    cb.failed = [weakSdk, weak](std::string message) {
      auto sdk = weakSdk.lock();
      if (!sdk) return;
      sdk->Raise([weak, message] {
        auto self = weak.lock();
        if (!self) return;
        std::function<void(AdError)> failed;
        {
          std::lock_guard lock(self->m_mutex);
          failed = self->m_events.failedToShow;
        }
        if (failed) failed({5, "SHOW_FAILED", message});
      });
    };
    // Handler and observers are copied under one lock and called without it. An observer may
    // therefore add another one, which first hears of the next payment.
    cb.paid = [weakSdk, weak](AdValue value) {
      auto sdk = weakSdk.lock();
      if (!sdk) return;
      sdk->Raise([weak, value] {
        auto self = weak.lock();
        if (!self) return;
        std::function<void(AdValue)> paid;
        std::vector<std::function<void(AdValue)>> observers;
        {
          std::lock_guard lock(self->m_mutex);
          paid = self->m_events.paid;
          observers = self->m_paidObservers;
        }
        if (paid) paid(value);
        for (auto& o : observers) o(value);
      });
    };
    // Left unset when the caller wants no reward. It captures onReward and not the ad, so the
    // reward is delivered even if the ad has been released.
    if (onReward)
      cb.reward = [weakSdk, onReward](AdReward r) {
        if (auto sdk = weakSdk.lock()) sdk->Raise([onReward, r] { onReward(r); });
      };
    sdk->network()->Present(m_format, m_unitId, m_ecpm, m_creative, std::move(cb));
  }

 private:
  std::weak_ptr<DesktopPrimaryAdSdk> m_sdk;
  AdFormat m_format;
  std::string m_unitId;
  double m_ecpm;
  AdCreative m_creative;
  uint64_t m_serial;
  // Atomic, so CanShowAd can read them without the mutex. Both only ever go from false to true.
  std::atomic<bool> m_used{false}, m_destroyed{false};
  // Guards m_events and m_paidObservers, and is not held while a handler runs.
  std::mutex m_mutex;
  PrimaryFullScreenEvents m_events;
  std::vector<std::function<void(AdValue)>> m_paidObservers;
};

// A banner (or medium rectangle) of the simulated network: a slot on the network's screen.
class DesktopPrimaryBannerView final : public PrimaryBannerView, public std::enable_shared_from_this<DesktopPrimaryBannerView> {
 public:
  // Adds the slot at once, still without a loaded ad, and keeps its id for all later updates. The
  // SDK must be alive here, since the slot and its creative come from its network.
  DesktopPrimaryBannerView(std::weak_ptr<DesktopPrimaryAdSdk> sdk, std::string unitId, BannerSize size, AdPosition position)
      : m_sdk(std::move(sdk)), m_unitId(std::move(unitId)) {
    auto s = m_sdk.lock();
    SimulatedAdNetwork::Slot slot;
    slot.format = size == BannerSize::MediumRectangle ? AdFormat::MRec : AdFormat::Banner;
    slot.unitId = m_unitId;
    slot.position = position;
    // With a width of 1280 an anchored adaptive banner becomes 1280 by 90.
    slot.size = BannerSizePixels(size, 1280);
    slot.creative = s->network()->MakeCreative(slot.format, m_unitId);
    m_slot = s->network()->AddSlot(slot);
  }
  // Gives the slot back when the game releases the view without calling Destroy.
  ~DesktopPrimaryBannerView() override { Destroy(); }
  std::string adUnitId() const override { return m_unitId; }
  ResponseInfo responseInfo() const override { return {"sim-banner", "Simulated Exchange"}; }
  void SetEvents(PrimaryBannerEvents events) override {
    std::lock_guard lock(m_mutex);
    m_events = std::move(events);
  }
  // Returns a copy, so the handlers are called with no lock held.
  PrimaryBannerEvents events() {
    std::lock_guard lock(m_mutex);
    return m_events;
  }
  // Can be called again to refresh the banner: each filled load may pay once more. The slot is
  // updated before the loaded event is raised, so a handler finds the new state in place.
  void LoadAd(const AdRequest&) override {
    auto sdk = m_sdk.lock();
    if (!sdk || m_destroyed) return;
    auto network = sdk->network();
    std::weak_ptr<DesktopPrimaryBannerView> weak = shared_from_this();
    std::string id = m_unitId;
    // The strong sdk keeps the network and the mailbox alive until the load is answered. The view
    // is held weakly, so one that is released or destroyed while waiting ends the load without a
    // callback.
    network->After(network->LoadLatency(AdFormat::Banner), [sdk, network, weak, id] {
      auto o = network->DecideLoad(AdFormat::Banner, id, DesktopPrimaryAdSdk::ValidUnitId(id));
      auto self = weak.lock();
      if (!self || self->m_destroyed) return;
      // Written for an unfilled load too, so a refresh that fails marks the slot as not loaded
      // even if an earlier ad was in it.
      network->UpdateSlot(self->m_slot, [&](SimulatedAdNetwork::Slot& s) {
        s.loaded = o.filled;
        s.ecpm = o.ecpm;
        s.impressionCounted = false;
      });
      // The first reason that fits wins: a rejected id is reported as INVALID_REQUEST even if an
      // outage is flagged as well. For a filled load the value is built but not used.
      AdError error = o.rejected ? InvalidRequest(id) : o.outage ? NetworkError() : o.error.name.empty() ? NoFill()
                                                                   : AdError{o.error.code, o.error.name, o.error.message};
      network->Emit(0, [sdk, weak, o, error] {
        sdk->Raise([weak, o, error] {
          auto self = weak.lock();
          if (!self) return;
          auto e = self->events();
          if (o.filled && e.loaded) e.loaded();
          if (!o.filled && e.loadFailed) e.loadFailed(error);
        });
      });
      // Covers a banner that was made visible before its load finished; Show covers the other
      // order.
      if (o.filled) self->MaybeCountImpression();
    });
  }
  void Show() override {
    auto sdk = m_sdk.lock();
    if (!sdk) return;
    sdk->network()->UpdateSlot(m_slot, [](SimulatedAdNetwork::Slot& s) { s.visible = true; });
    MaybeCountImpression();
  }
  // Keeps the loaded ad and its impressionCounted flag, so hiding and showing the banner again
  // does not pay twice.
  void Hide() override {
    if (auto sdk = m_sdk.lock()) sdk->network()->UpdateSlot(m_slot, [](SimulatedAdNetwork::Slot& s) { s.visible = false; });
  }
  void SetPosition(AdPosition position) override {
    if (auto sdk = m_sdk.lock()) sdk->network()->UpdateSlot(m_slot, [position](SimulatedAdNetwork::Slot& s) { s.position = position; });
  }
  // The exchange lets only the first call remove the slot, so Destroy followed by the destructor
  // is harmless.
  void Destroy() override {
    if (m_destroyed.exchange(true)) return;
    if (auto sdk = m_sdk.lock()) sdk->network()->RemoveSlot(m_slot);
  }

 private:
  // A banner pays once per loaded creative, the first time it is on screen.
  void MaybeCountImpression() {
    auto sdk = m_sdk.lock();
    if (!sdk) return;
    bool count = false;
    double ecpm = 0;
    // The flag is tested and set within one slot update, so a later call for the same ad finds it
    // set and pays nothing. The price is copied out there, as the slot is not at hand afterwards.
    sdk->network()->UpdateSlot(m_slot, [&](SimulatedAdNetwork::Slot& s) {
      if (s.loaded && s.visible && !s.impressionCounted) {
        s.impressionCounted = true;
        count = true;
        ecpm = s.ecpm;
      }
    });
    if (!count) return;
    std::weak_ptr<DesktopPrimaryBannerView> weak = shared_from_this();
    // An ecpm of 2.5 gives 2500. The cast drops any fraction.
    AdValue value{static_cast<int64_t>(ecpm * 1000.0), "USD"};
    sdk->network()->Emit(0.1, [sdk, weak, value] {
      sdk->Raise([weak, value] {
        auto self = weak.lock();
        if (!self) return;
        auto e = self->events();
        if (e.impression) e.impression();
        if (e.paid) e.paid(value);
      });
    });
  }

  std::weak_ptr<DesktopPrimaryAdSdk> m_sdk;
  std::string m_unitId;
  uint64_t m_slot = 0;
  std::atomic<bool> m_destroyed{false};
  std::mutex m_mutex;
  PrimaryBannerEvents m_events;
};

// A native overlay ad: a slot drawn from its template once rendered.
class DesktopPrimaryNativeAd final : public PrimaryNativeAd {
 public:
  // No slot exists yet: the ad takes up no place on screen until RenderTemplate.
  DesktopPrimaryNativeAd(std::weak_ptr<DesktopPrimaryAdSdk> sdk, std::string unitId, double ecpm, AdCreative creative)
      : m_sdk(std::move(sdk)), m_unitId(std::move(unitId)), m_ecpm(ecpm), m_creative(std::move(creative)) {}
  ~DesktopPrimaryNativeAd() override { Destroy(); }
  std::string adUnitId() const override { return m_unitId; }
  void SetEvents(PrimaryNativeEvents events) override {
    std::lock_guard lock(m_mutex);
    m_events = std::move(events);
  }
  // Adds a slot that is loaded and visible from the start, so the impression is counted right
  // away. Calling it again changes style or place by replacing the slot, without a second payment.
  void RenderTemplate(const NativeTemplateStyleSpec& style, AdPosition anchor, std::optional<glm::ivec2> offset,
                      std::optional<glm::ivec2> size) override {
    auto sdk = m_sdk.lock();
    if (!sdk || m_destroyed) return;
    SimulatedAdNetwork::Slot s;
    s.format = AdFormat::Native;
    s.unitId = m_unitId;
    s.position = anchor;
    s.offset = offset;
    // A given size wins. Otherwise "medium" takes 360 by 300, and every other template id takes
    // 360 by 120.
    s.size = size ? *size : (style.templateId == "medium" ? glm::ivec2(360, 300) : glm::ivec2(360, 120));
    s.loaded = true;
    s.visible = true;
    s.ecpm = m_ecpm;
    s.templateId = style.templateId;
    s.templateBackground = style.mainBackgroundColor;
    s.creative = m_creative;
    // Zero means that nothing has been rendered yet. Without the removal a second render would
    // leave the first slot behind.
    if (m_slot) sdk->network()->RemoveSlot(m_slot);
    m_slot = sdk->network()->AddSlot(s);
    Count();
  }
  // Does nothing before the first RenderTemplate, when there is no slot to show.
  void Show() override {
    if (auto sdk = m_sdk.lock(); sdk && m_slot) {
      sdk->network()->UpdateSlot(m_slot, [](SimulatedAdNetwork::Slot& s) { s.visible = true; });
      Count();
    }
  }
  void Hide() override {
    if (auto sdk = m_sdk.lock(); sdk && m_slot) sdk->network()->UpdateSlot(m_slot, [](SimulatedAdNetwork::Slot& s) { s.visible = false; });
  }
  // The flag also makes later RenderTemplate calls return early, so a destroyed ad cannot come
  // back.
  void Destroy() override {
    if (m_destroyed.exchange(true)) return;
    if (auto sdk = m_sdk.lock(); sdk && m_slot) sdk->network()->RemoveSlot(m_slot);
  }

 private:
  // Pays once in the life of the ad, unlike a banner, which can pay after each filled load. The
  // handlers are copied now and not at delivery, so the events arrive even if the ad is released
  // meanwhile. SetEvents must therefore come before RenderTemplate, or the impression goes
  // unheard.
  void Count() {
    if (m_counted) return;
    m_counted = true;
    auto sdk = m_sdk.lock();
    PrimaryNativeEvents e;
    {
      std::lock_guard lock(m_mutex);
      e = m_events;
    }
    AdValue value{static_cast<int64_t>(m_ecpm * 1000.0), "USD"};
    sdk->network()->Emit(0.1, [sdk, e, value] {
      sdk->Raise([e, value] {
        if (e.impression) e.impression();
        if (e.paid) e.paid(value);
      });
    });
  }
  std::weak_ptr<DesktopPrimaryAdSdk> m_sdk;
  std::string m_unitId;
  double m_ecpm;
  AdCreative m_creative;
  uint64_t m_slot = 0;
  bool m_counted = false;
  std::atomic<bool> m_destroyed{false};
  std::mutex m_mutex;
  PrimaryNativeEvents m_events;
};

// Only the adaptive size follows the screen: a width of 800 gives 800 by 60, a width of 1000 gives
// 1000 by 90.
glm::ivec2 BannerSizePixels(BannerSize size, int screenWidth) {
  switch (size) {
    case BannerSize::Standard: return {320, 50};
    case BannerSize::AnchoredAdaptive: return {screenWidth, screenWidth >= 1000 ? 90 : 60};
    case BannerSize::MediumRectangle: return {300, 250};
  }
  // Reached for a value that no case names, which is treated like Standard.
  return {320, 50};
}

std::string_view ConsentStatusName(ConsentStatus status) {
  switch (status) {
    case ConsentStatus::Unknown: return "Unknown";
    case ConsentStatus::NotRequired: return "NotRequired";
    case ConsentStatus::Required: return "Required";
    case ConsentStatus::Obtained: return "Obtained";
  }
  return "Unknown";
}

// Reads the stored choice before any other call can be made, so consentStatus is right from the
// start. Work that needs shared_from_this cannot be scheduled here, as no shared_ptr owns the
// object yet.
DesktopPrimaryAdSdk::DesktopPrimaryAdSdk(Options options) : m_options(std::move(options)) {
  m_network = std::make_shared<SimulatedAdNetwork>(m_options.network);
  SimulatedAdNetwork::Register(m_network);
  if (!m_options.consentPath.empty()) m_choice = ReadConsentFile(m_options.consentPath);
}

// Reading, parsing and checking the value run in turn, and the first to fail sets problem. A
// missing file is the normal state before the first answer and is not logged. A choice of "maybe"
// gets as far as the last check and ends in the warning.
std::string DesktopPrimaryAdSdk::ReadConsentFile(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return {};
  // The file holds one short line; anything much longer is not ours.
  auto text = fw::ReadFileLimited(path, 4096);
  // A read error is turned into a failed parse result, so the test below handles both kinds of
  // failure.
  auto doc = text ? fw::AssetStore::ParseJson(text.value(), path) : fw::Result<nlohmann::json>(fw::MakeError(text.error()));
  std::string problem;
  if (!doc) problem = doc.error();
  else if (!doc.value().is_object() || !doc.value().contains("choice")) problem = fmt::format("{}: /choice is missing", path);
  else if (const auto& c = doc.value()["choice"]; !c.is_string() || (c != "granted" && c != "denied"))
    problem = fmt::format("{}: /choice must be \"granted\" or \"denied\", got {}", path, c.dump());
  else return c.get<std::string>();
  fw::Log::Warning("ad consent file is unreadable ({}); consent will be asked for again", problem);
  return {};
}

DesktopPrimaryAdSdk::~DesktopPrimaryAdSdk() = default;

// "ca-app-pub-12/34" passes: the prefix has 11 characters and the slash is at index 13, with
// digits on both sides. "ca-app-pub-/34" and "ca-app-pub-12/" fail because one side is empty, and
// "ca-app-pub-1/2/3" fails because only the first slash is exempt from the digit test.
bool DesktopPrimaryAdSdk::ValidUnitId(const std::string& id) {
  const std::string prefix = "ca-app-pub-";
  if (id.rfind(prefix, 0) != 0) return false;
  size_t slash = id.find('/', prefix.size());
  if (slash == std::string::npos || slash == prefix.size() || slash + 1 >= id.size()) return false;
  for (size_t i = prefix.size(); i < id.size(); ++i)
    if (i != slash && !std::isdigit(static_cast<unsigned char>(id[i]))) return false;
  return true;
}

// May run the event on the calling thread before it returns, so it must not be called with m_mutex
// held: a handler that calls back into the SDK would deadlock. The flag is read for each event, so
// a change applies from the next one.
void DesktopPrimaryAdSdk::Raise(std::function<void()> event) {
  if (m_raiseOnMain) m_executor.sender().Post(std::move(event));
  else event();
}

// Uses the mailbox whatever m_raiseOnMain says, so fn waits for a drain in Tick.
void DesktopPrimaryAdSdk::ExecuteInUpdate(std::function<void()> fn) { m_executor.sender().Post(std::move(fn)); }

// The mailbox is drained last, so events posted while the network ticked or the form was answered
// can still run in this frame.
void DesktopPrimaryAdSdk::Tick(double now) {
  m_network->Tick(now);
  // Only the decision is made under the lock. AnswerConsentForm takes the same mutex, so it has to
  // wait until the block ends.
  bool answer = false;
  {
    std::lock_guard lock(m_mutex);
    // A scripted viewer answers the consent form after a second: close-early declines, watch
    // and never (who leaves ads up, not forms) accept. Only the player answers it themselves.
    answer = m_formVisible && now - m_formShownAt >= 1.0 && m_network->viewer() != AdViewerScript::Player;
  }
  if (answer) AnswerConsentForm(m_network->viewer() != AdViewerScript::CloseEarly);
  m_executor.Drain();
}

// Calls a copy of the listeners on the caller's thread with the lock released, so a listener may
// add or remove listeners. One removed during the loop can still be called this time.
void DesktopPrimaryAdSdk::SetForeground(bool foreground) {
  std::map<int, std::function<void(bool)>> listeners;
  {
    std::lock_guard lock(m_mutex);
    listeners = m_appStateListeners;
  }
  for (auto& [id, l] : listeners) l(foreground);
}

// Ids start at 1 and are not reused, so an old id cannot remove a newer listener.
int DesktopPrimaryAdSdk::AddAppStateListener(std::function<void(bool)> listener) {
  std::lock_guard lock(m_mutex);
  m_appStateListeners[m_nextListener] = std::move(listener);
  return m_nextListener++;
}

void DesktopPrimaryAdSdk::RemoveAppStateListener(int id) {
  std::lock_guard lock(m_mutex);
  m_appStateListeners.erase(id);
}

std::string DesktopPrimaryAdSdk::storedChoice() const {
  std::lock_guard lock(m_mutex);
  return m_choice;
}

// Memory is updated first, so the answer holds for this run even if the file cannot be written.
// File work is done without the lock. A folder that cannot be created shows up as the failed
// write.
void DesktopPrimaryAdSdk::StoreChoice(const std::string& choice) {
  {
    std::lock_guard lock(m_mutex);
    m_choice = choice;
  }
  if (m_options.consentPath.empty()) return;
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(m_options.consentPath).parent_path(), ec);
  fw::Status written = fw::WriteFileAtomically(m_options.consentPath, nlohmann::json{{"choice", choice}}.dump() + "\n");
  if (!written) fw::Log::Warning("ad consent: {}; it will be asked for again next launch", written.error());
}

// The file has to go as well, or the next launch would read the old choice back.
void DesktopPrimaryAdSdk::ResetConsent() {
  {
    std::lock_guard lock(m_mutex);
    m_choice.clear();
  }
  if (!m_options.consentPath.empty()) {
    std::error_code ec;
    std::filesystem::remove(m_options.consentPath, ec);
  }
}

// A denial counts as Obtained too, because the question has been answered; storedChoice tells the
// two apart.
ConsentStatus DesktopPrimaryAdSdk::consentStatus() const {
  std::lock_guard lock(m_mutex);
  if (!m_options.consentRequired) return ConsentStatus::NotRequired;
  return m_choice.empty() ? ConsentStatus::Required : ConsentStatus::Obtained;
}

// Answers from the options alone and does not say whether a form has been loaded.
bool DesktopPrimaryAdSdk::IsConsentFormAvailable() const { return m_options.consentRequired; }

void DesktopPrimaryAdSdk::RequestConsentInfoUpdate(bool, ErrorCallback done) {
  auto self = shared_from_this();
  m_network->After(0.2, [self, done] {
    // The consent platform lives on the same servers as the ads: an outage or an unreachable
    // network fails the update.
    const auto& p = self->m_network->profile();
    // An error rate below 1 does not fail the update. At 1 it fails only if the first listed error
    // is NETWORK_ERROR; the test for an empty list must come before that look at errors[0].
    bool down = p.InOutage(self->m_network->now()) || (p.errorRate >= 1.0 && !p.errors.empty() && p.errors[0].name == "NETWORK_ERROR");
    self->Raise([done, down] {
      if (down) done(AdError{2, "NETWORK_ERROR", "Consent information could not be updated: the server cannot be reached."});
      else done(std::nullopt);
    });
  });
}

// Reports success without consulting the network's profile. The flag is set before done is raised,
// so done may call ShowConsentForm directly.
void DesktopPrimaryAdSdk::LoadConsentForm(ErrorCallback done) {
  auto self = shared_from_this();
  m_network->After(0.2, [self, done] {
    {
      std::lock_guard lock(self->m_mutex);
      self->m_formLoaded = true;
    }
    self->Raise([done] { done(std::nullopt); });
  });
}

// Returns at once: it marks the form visible and keeps the callback, which AnswerConsentForm runs
// after the player or the scripted viewer in Tick has answered.
void DesktopPrimaryAdSdk::ShowConsentForm(ErrorCallback dismissed) {
  std::lock_guard lock(m_mutex);
  if (!m_formLoaded) {
    auto d = dismissed;
    // Handed to the network's clock and not called here, because m_mutex is held and the callback
    // may call back into the SDK.
    m_network->After(0, [d] { d(AdError{7, "FORM_NOT_LOADED", "The consent form was not loaded."}); });
    return;
  }
  m_formVisible = true;
  // Tick subtracts this from its own time, so both must come from one clock: a form shown at 10.0
  // gets its scripted answer on the first tick at 11.0 or later.
  m_formShownAt = m_network->now();
  m_formDismissed = std::move(dismissed);
}

// The first answer clears m_formVisible and a second one returns early, so a form is answered
// once. The choice is stored before the callback is scheduled, so the game already sees the new
// status there.
void DesktopPrimaryAdSdk::AnswerConsentForm(bool consent) {
  ErrorCallback dismissed;
  {
    std::lock_guard lock(m_mutex);
    if (!m_formVisible) return;
    m_formVisible = false;
    // A loaded form serves for one showing; it has to be loaded again before the next.
    m_formLoaded = false;
    dismissed = std::move(m_formDismissed);
    // A moved-from std::function is left in an unspecified state, so it is emptied explicitly.
    m_formDismissed = {};
  }
  StoreChoice(consent ? "granted" : "denied");
  fw::Log::Debug("ad consent: the player {} personalised ads", consent ? "allowed" : "declined");
  auto self = shared_from_this();
  m_network->After(0, [self, dismissed] {
    if (dismissed) self->Raise([dismissed] { dismissed(std::nullopt); });
  });
}

void DesktopPrimaryAdSdk::Initialize(std::function<void(std::map<std::string, bool>)> done) {
  auto self = shared_from_this();
  m_network->After(m_network->profile().initSeconds, [self, done] {
    const auto& p = self->m_network->profile();
    // The second adapter is ready only with an error rate below 0.5 and no drops: rates of 0.4 and
    // 0 give true, 0.4 and 0.1 give false.
    std::map<std::string, bool> adapters{{"Simulated Exchange", true}, {"Simulated Bidding", p.errorRate < 0.5 && p.dropRate == 0}};
    self->Raise([done, adapters] { done(adapters); });
  });
}

// The outcome is decided when the wait ends, so it follows the state of the network at that time
// and not at the call.
void DesktopPrimaryAdSdk::LoadFullScreen(AdFormat format, const std::string& adUnitId, const AdRequest&, FullScreenLoaded done) {
  auto self = shared_from_this();
  std::weak_ptr<DesktopPrimaryAdSdk> weak = self;
  m_network->After(m_network->LoadLatency(format), [self, weak, format, adUnitId, done] {
    auto o = self->m_network->DecideLoad(format, adUnitId, ValidUnitId(adUnitId));
    // The branches below set exactly one of ad and error, so done can tell success from either.
    std::shared_ptr<PrimaryFullScreenAd> ad;
    std::optional<AdError> error;
    if (o.filled) {
      // Static and atomic, so response ids stay distinct across SDK objects and threads.
      static std::atomic<uint64_t> serial{1};
      ad = std::make_shared<DesktopPrimaryFullScreenAd>(weak, format, adUnitId, o.ecpm, self->m_network->MakeCreative(format, adUnitId),
                                                        serial++);
    } else if (o.rejected) {
      error = InvalidRequest(adUnitId);
    } else if (o.outage) {
      error = NetworkError();
    } else if (!o.error.name.empty()) {
      error = AdError{o.error.code, o.error.name, o.error.message};
    } else {
      error = NoFill();
    }
    self->m_network->Emit(0, [self, done, ad, error] { self->Raise([done, ad, error] { done(ad, error); }); });
  });
}

// The view comes back without an ad; the game has to call LoadAd on it.
std::shared_ptr<PrimaryBannerView> DesktopPrimaryAdSdk::CreateBannerView(const std::string& adUnitId, BannerSize size, AdPosition position) {
  return std::make_shared<DesktopPrimaryBannerView>(weak_from_this(), adUnitId, size, position);
}

// Takes the same path as LoadFullScreen, but the ad given to done is neither on screen nor paid
// for until its RenderTemplate is called.
void DesktopPrimaryAdSdk::LoadNativeOverlay(const std::string& adUnitId, const AdRequest&, const NativeAdOptionsSpec&, NativeLoaded done) {
  auto self = shared_from_this();
  std::weak_ptr<DesktopPrimaryAdSdk> weak = self;
  m_network->After(m_network->LoadLatency(AdFormat::Native), [self, weak, adUnitId, done] {
    auto o = self->m_network->DecideLoad(AdFormat::Native, adUnitId, ValidUnitId(adUnitId));
    std::shared_ptr<PrimaryNativeAd> ad;
    std::optional<AdError> error;
    if (o.filled) ad = std::make_shared<DesktopPrimaryNativeAd>(weak, adUnitId, o.ecpm, self->m_network->MakeCreative(AdFormat::Native, adUnitId));
    else if (o.rejected) error = InvalidRequest(adUnitId);
    else if (o.outage) error = NetworkError();
    else if (!o.error.name.empty()) error = AdError{o.error.code, o.error.name, o.error.message};
    else error = NoFill();
    self->m_network->Emit(0, [self, done, ad, error] { self->Raise([done, ad, error] { done(ad, error); }); });
  });
}

// Sets the loaded flag itself, so no LoadConsentForm is needed first. The lock must be released
// before ShowConsentForm, which takes the same non-recursive mutex.
void DesktopPrimaryAdSdk::ShowPrivacyOptionsForm(ErrorCallback dismissed) {
  {
    std::lock_guard lock(m_mutex);
    m_formLoaded = true;
  }
  ShowConsentForm(std::move(dismissed));
}
