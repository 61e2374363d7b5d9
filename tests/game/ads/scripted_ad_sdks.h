/*
 * Stands in for both ad SDK interfaces, recording what the ad code asks for and letting a test
 * raise the network's events by hand. A primary load is queued, and its answer gives the caller an
 * ad object the SDK also keeps, so the test drives the very object the game holds. The secondary
 * side has no ad objects: results and events go to the listeners subscribed for a format, told
 * apart by unit id. Callbacks run inside the call that raises them, except work given to
 * ExecuteInUpdate.
 */
#pragma once
// Scripted ad network SDKs for the advertising tests: loads wait until the test answers them
// (or answer at once when told to), shows wait for the test to drive the ad's events, and the
// main-thread executor is the engine's main-thread queue, so handed-on results run at the next
// frame as with the real executor.
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "game/platform/primary_ad_sdk.h"
#include "game/platform/secondary_ad_sdk.h"

namespace adtest {

// Open, Close, Fail and the rest check neither order nor state, so a test can send an end event
// twice, or after Destroy, to see that the game takes it once.
class ScriptedFullScreenAd final : public PrimaryFullScreenAd {
 public:
  ScriptedFullScreenAd(AdFormat f, std::string id) : m_format(f), m_id(std::move(id)) {}
  AdFormat format() const override { return m_format; }
  std::string adUnitId() const override { return m_id; }
  ResponseInfo responseInfo() const override { return {"resp-1", "Scripted Source"}; }
  bool CanShowAd() const override { return !shown && !destroyed; }
  void SetEvents(PrimaryFullScreenEvents e) override { events = std::move(e); }
  void Show(std::function<void(AdReward)> onReward) override {
    // Only marks the ad as used, which CanShowAd and LastShown read; no event follows until the
    // test calls Open or Fail.
    shown = true;
    reward = std::move(onReward);
  }
  void Destroy() override { destroyed = true; }
  void AddPaidObserver(std::function<void(AdValue)> o) override { observers.push_back(std::move(o)); }

  void Open() { if (events.opened) events.opened(); }
  void Close() { if (events.closed) events.closed(); }
  void Fail() { if (events.failedToShow) events.failedToShow({5, "SHOW_FAILED", "scripted failure"}); }
  void Impression() { if (events.impression) events.impression(); }
  // As the desktop SDK does: the followers are the ones there when the value is raised, so one
  // added from the paid handler hears only of later values.
  void Pay(int64_t micros, std::string currency = "USD") {
    // Copies keep the call valid if a callback replaces the events or appends to observers, which
    // may reallocate the vector under the loop.
    auto paid = events.paid;
    auto followers = observers;
    if (paid) paid({micros, currency});
    for (auto& o : followers) o({micros, currency});
  }
  void Reward() { if (reward) reward(AdReward{"coins", 10}); }

  PrimaryFullScreenEvents events;
  std::function<void(AdReward)> reward;
  std::vector<std::function<void(AdValue)>> observers;
  bool shown = false, destroyed = false;

 private:
  AdFormat m_format;
  std::string m_id;
};

class ScriptedBannerView final : public PrimaryBannerView {
 public:
  explicit ScriptedBannerView(std::string id) : m_id(std::move(id)) {}
  std::string adUnitId() const override { return m_id; }
  ResponseInfo responseInfo() const override { return {"resp-b", "Scripted Source"}; }
  void SetEvents(PrimaryBannerEvents e) override { events = std::move(e); }
  void LoadAd(const AdRequest& r) override {
    ++loads;
    lastRequest = r;
  }
  void Show() override { visible = true; }
  void Hide() override { visible = false; }
  void SetPosition(AdPosition p) override { position = p; }
  void Destroy() override { destroyed = true; }
  PrimaryBannerEvents events;
  AdRequest lastRequest;
  int loads = 0;
  bool visible = false, destroyed = false;
  AdPosition position = AdPosition::Bottom;

 private:
  std::string m_id;
};

class ScriptedNativeAd final : public PrimaryNativeAd {
 public:
  explicit ScriptedNativeAd(std::string id) : m_id(std::move(id)) {}
  std::string adUnitId() const override { return m_id; }
  void SetEvents(PrimaryNativeEvents e) override { events = std::move(e); }
  // Each call overwrites the last one's arguments, so an absent offset or size clears an earlier
  // one. Rendering does not touch visible.
  void RenderTemplate(const NativeTemplateStyleSpec& s, AdPosition a, std::optional<glm::ivec2> o, std::optional<glm::ivec2> z) override {
    style = s;
    anchor = a;
    offset = o;
    size = z;
    rendered = true;
  }
  void Show() override { visible = true; }
  void Hide() override { visible = false; }
  void Destroy() override { destroyed = true; }
  PrimaryNativeEvents events;
  NativeTemplateStyleSpec style;
  AdPosition anchor = AdPosition::Bottom;
  std::optional<glm::ivec2> offset, size;
  bool rendered = false, visible = false, destroyed = false;

 private:
  std::string m_id;
};

class ScriptedPrimarySdk final : public PrimaryAdSdk {
 public:
  // Consent script.
  std::optional<AdError> updateError;
  ConsentStatus status = ConsentStatus::NotRequired;
  bool formAvailable = true;
  std::optional<AdError> formLoadError;
  bool formShown = false;
  ErrorCallback formDismissed;
  int initializeCalls = 0;
  std::map<std::string, bool> adapters{{"Scripted Exchange", true}};
  /// Answer loads at once: fill (true) or no fill (false); nullopt leaves them pending.
  std::optional<bool> autoAnswer = true;

  struct PendingLoad {
    AdFormat format;
    std::string id;
    FullScreenLoaded done;
  };
  std::deque<PendingLoad> pending;
  // Grows with every request and is not shortened by Answer, unlike pending, so its size counts
  // the loads made so far.
  std::vector<std::pair<AdFormat, std::string>> loads;
  std::vector<double> loadTimes;  // game time of each load
  // Holds filled loads only, so its indexes do not line up with loads. Sharing ownership keeps an
  // ad drivable after the game has let go of it.
  std::vector<std::shared_ptr<ScriptedFullScreenAd>> ads;
  std::vector<std::shared_ptr<ScriptedBannerView>> banners;
  std::vector<std::shared_ptr<ScriptedNativeAd>> natives;
  std::map<int, std::function<void(bool)>> appState;

  void RequestConsentInfoUpdate(bool, ErrorCallback done) override { done(updateError); }
  ConsentStatus consentStatus() const override { return status; }
  bool IsConsentFormAvailable() const override { return formAvailable; }
  void LoadConsentForm(ErrorCallback done) override { done(formLoadError); }
  void ShowConsentForm(ErrorCallback dismissed) override {
    formShown = true;
    formDismissed = std::move(dismissed);
  }
  void ShowPrivacyOptionsForm(ErrorCallback dismissed) override { ShowConsentForm(std::move(dismissed)); }
  void DismissForm() {
    formShown = false;
    // The handler is taken out before it runs, so a form it opens keeps its own handler, and a
    // second DismissForm calls nothing.
    auto d = std::move(formDismissed);
    formDismissed = {};
    if (d) d(std::nullopt);
  }
  void SetRaiseAdEventsOnMainThread(bool) override {}
  void Initialize(std::function<void(std::map<std::string, bool>)> done) override {
    ++initializeCalls;
    done(adapters);
  }
  void ExecuteInUpdate(std::function<void()> fn) override { fw::Engine::Current()->mainThread().Post(std::move(fn)); }
  void LoadFullScreen(AdFormat format, const std::string& id, const AdRequest&, FullScreenLoaded done) override {
    loads.emplace_back(format, id);
    loadTimes.push_back(fw::Engine::Current()->time().time);
    pending.push_back({format, id, std::move(done)});
    // Answer takes the oldest load, not this one: if autoAnswer is switched on while one load is
    // pending, the next request answers that one and stays queued itself.
    if (autoAnswer) Answer(*autoAnswer);
  }
  /// Answers the oldest pending load.
  std::shared_ptr<ScriptedFullScreenAd> Answer(bool fill) {
    if (pending.empty()) return nullptr;
    // The load leaves the queue before done runs, since done may start another load, which with
    // autoAnswer set calls Answer again from within.
    PendingLoad p = std::move(pending.front());
    pending.pop_front();
    if (!fill) {
      p.done(nullptr, AdError{3, "NO_FILL", "No fill."});
      return nullptr;
    }
    auto ad = std::make_shared<ScriptedFullScreenAd>(p.format, p.id);
    ads.push_back(ad);
    p.done(ad, std::nullopt);
    return ad;
  }
  std::shared_ptr<PrimaryBannerView> CreateBannerView(const std::string& id, BannerSize, AdPosition position) override {
    auto b = std::make_shared<ScriptedBannerView>(id);
    b->position = position;
    banners.push_back(b);
    return b;
  }
  // Fills at once whatever autoAnswer says, and leaves no entry in loads.
  void LoadNativeOverlay(const std::string& id, const AdRequest&, const NativeAdOptionsSpec&, NativeLoaded done) override {
    auto n = std::make_shared<ScriptedNativeAd>(id);
    natives.push_back(n);
    done(n, std::nullopt);
  }
  int AddAppStateListener(std::function<void(bool)> l) override {
    // Ids start at 1 and are not reused, and the map calls listeners in the order they were added.
    appState[next] = std::move(l);
    return next++;
  }
  void RemoveAppStateListener(int id) override { appState.erase(id); }
  void Foreground() {
    // A listener may remove itself or add another while the copy is walked; one removed during the
    // pass is still called in it.
    auto copy = appState;
    for (auto& [id, l] : copy) l(true);
  }
  std::shared_ptr<ScriptedFullScreenAd> LastShown() const {
    // Goes by load order, not show order: if the first ad is shown after the second, the second is
    // returned. A destroyed ad still counts.
    for (auto it = ads.rbegin(); it != ads.rend(); ++it)
      if ((*it)->shown) return *it;
    return nullptr;
  }
  int next = 1;
};

class ScriptedSecondarySdk final : public SecondaryAdSdk {
 public:
  bool initialized = false;
  std::function<void()> onInit;
  std::map<int, std::pair<AdFormat, SecondaryAdListener>> listeners;
  // Units filled and not shown since, by format and id. A no-fill answer does not remove a unit
  // that an earlier one made ready.
  std::set<std::pair<int, std::string>> ready;
  std::vector<std::pair<AdFormat, std::string>> loads, shows;
  std::set<std::pair<int, std::string>> visibleBanners;
  std::optional<bool> autoAnswer = true;
  int next = 1;

  void Initialize(std::function<void()> done) override {
    onInit = std::move(done);
    initialized = true;
    onInit();
  }
  void ShowMediationDebugger() override {}
  int Subscribe(AdFormat f, SecondaryAdListener l) override {
    listeners[next] = {f, std::move(l)};
    return next++;
  }
  void Unsubscribe(int id) override { listeners.erase(id); }
  void Load(AdFormat f, const std::string& id) override {
    loads.emplace_back(f, id);
    if (autoAnswer) Answer(f, id, *autoAnswer);
  }
  // Does not check that a load was made, so a test can deliver an answer late or unasked. The unit
  // becomes ready before the listeners run, so one that asks IsReady gets true.
  void Answer(AdFormat f, const std::string& id, bool fill) {
    if (fill) ready.insert({static_cast<int>(f), id});
    for (auto& [k, l] : Copy(f)) {
      if (fill && l.loaded) l.loaded(id, Info(f, id));
      if (!fill && l.loadFailed) l.loadFailed(id, {204, "NoFill", "no fill"});
    }
  }
  bool IsReady(AdFormat f, const std::string& id) const override { return ready.count({static_cast<int>(f), id}) > 0; }
  void Show(AdFormat f, const std::string& id) override {
    // Uses up the fill and raises nothing; the test follows with Displayed, Hidden or
    // DisplayFailed.
    shows.emplace_back(f, id);
    ready.erase({static_cast<int>(f), id});
  }
  void CreateBanner(AdFormat f, const std::string& id, AdPosition) override {
    // A banner counts as a load and is answered like one, but becomes visible only through
    // ShowBanner.
    loads.emplace_back(f, id);
    if (autoAnswer) Answer(f, id, *autoAnswer);
  }
  void SetBannerExtraParameter(const std::string&, const std::string&, const std::string&) override {}
  void SetBannerBackgroundColor(AdFormat, const std::string&, glm::vec4) override {}
  void ShowBanner(AdFormat f, const std::string& id) override { visibleBanners.insert({static_cast<int>(f), id}); }
  void HideBanner(AdFormat f, const std::string& id) override { visibleBanners.erase({static_cast<int>(f), id}); }
  void DestroyBanner(AdFormat f, const std::string& id) override { visibleBanners.erase({static_cast<int>(f), id}); }
  // The observer is dropped, so Paid reaches only the revenuePaid callbacks of subscribed
  // listeners.
  int AddImpressionObserver(std::function<void(const SecondaryAdInfo&)>) override { return 0; }

  // Events of the last shown ad of a format.
  void Displayed(AdFormat f, const std::string& id) { Each(f, [&](SecondaryAdListener& l) { if (l.displayed) l.displayed(id, Info(f, id)); }); }
  void Hidden(AdFormat f, const std::string& id) { Each(f, [&](SecondaryAdListener& l) { if (l.hidden) l.hidden(id, Info(f, id)); }); }
  void DisplayFailed(AdFormat f, const std::string& id) {
    Each(f, [&](SecondaryAdListener& l) { if (l.displayFailed) l.displayFailed(id, {-1, "AdDisplayFailed", "x"}, Info(f, id)); });
  }
  void Reward(AdFormat f, const std::string& id) { Each(f, [&](SecondaryAdListener& l) { if (l.reward) l.reward(id, AdReward{}, Info(f, id)); }); }
  void Paid(AdFormat f, const std::string& id, double revenue) {
    SecondaryAdInfo info = Info(f, id);
    info.revenue = revenue;
    Each(f, [&](SecondaryAdListener& l) { if (l.revenuePaid) l.revenuePaid(id, info); });
  }
  // Depends on the id alone: unit aaaaaaaaaaaaaaa1 gives placement-aaaaaaaaaaaaaaa1 whatever the
  // format. Revenue stays 0 unless Paid sets it.
  static SecondaryAdInfo Info(AdFormat, const std::string& id) { return {id, "INTER", "Scripted Network", "placement-" + id, 0.0, ""}; }

 private:
  // Events walk a copy, so a listener may subscribe or unsubscribe from its callback without
  // upsetting the loop. One unsubscribed midway still gets the current event.
  std::vector<std::pair<int, SecondaryAdListener>> Copy(AdFormat f) {
    std::vector<std::pair<int, SecondaryAdListener>> out;
    for (auto& [k, l] : listeners)
      if (l.first == f) out.push_back({k, l.second});
    return out;
  }
  template <class F>
  void Each(AdFormat f, F fn) {
    for (auto& [k, l] : Copy(f)) fn(l);
  }
};

}  // namespace adtest
