/*
 * Acts as an ad mediation SDK on top of SimulatedAdNetwork, which decides the outcome of loads and
 * showings. Full-screen ads go from Load into m_ready, and Show takes them out again; banners are
 * network slots whose ids are kept in m_banners. Outcomes pass through Post on their way to the
 * listeners, and Tick has to be called regularly to advance the network and drain the inbox.
 * Revenue from both kinds of ad meets in Paid, which tells the format's listeners and then the
 * impression observers. m_mutex guards the maps and counters and is released before listeners or
 * observers are called.
 */
#include "game/platform/desktop_secondary_ad_sdk.h"

#include <cctype>

#include "engine/core/log.h"

namespace {

const char* MaxFormat(AdFormat f) {
  switch (f) {
    case AdFormat::Interstitial: return "INTER";
    case AdFormat::Rewarded: return "REWARDED";
    case AdFormat::AppOpen: return "APPOPEN";
    case AdFormat::Banner: return "BANNER";
    case AdFormat::MRec: return "MREC";
    default: return "UNKNOWN";
  }
}

// Meant for a load that was not filled. The first match wins: a rejected unit id hides an outage,
// an outage hides a named error, and with none of these the result is a plain no-fill.
SecondaryErrorInfo ErrorOf(const SimulatedAdNetwork::LoadOutcome& o) {
  if (o.rejected) return {-5603, "InvalidConfiguration", "The ad unit identifier is not valid."};
  if (o.outage) return {-1009, "NoNetwork", "No network connection to the ad server."};
  if (!o.error.name.empty()) return {o.error.code, o.error.name, o.error.message};
  return {204, "NoFill", "No ad to show."};
}

}  // namespace

DesktopSecondaryAdSdk::DesktopSecondaryAdSdk(SimulatedAdNetwork::Options options) {
  m_network = std::make_shared<SimulatedAdNetwork>(std::move(options));
  SimulatedAdNetwork::Register(m_network);
}

DesktopSecondaryAdSdk::~DesktopSecondaryAdSdk() = default;

// Accepts exactly 16 hex digits in either case, so "0123456789abcdef" passes and a 15-character id
// does not. The cast matters because isxdigit is undefined for negative char values.
bool DesktopSecondaryAdSdk::ValidUnitId(const std::string& id) {
  if (id.size() != 16) return false;
  for (char c : id)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

void DesktopSecondaryAdSdk::Tick(double now) {
  // The network goes first so that anything its callbacks add to the inbox is handled in this same
  // call.
  m_network->Tick(now);
  m_inbox.Drain();
}

void DesktopSecondaryAdSdk::Initialize(std::function<void()> initialized) {
  // The object must be owned by a shared_ptr, or this throws. The captured pointer keeps the SDK
  // alive until the delayed callback has run; Load, Show and CreateBanner rely on the same.
  auto self = shared_from_this();
  m_network->After(m_network->profile().initSeconds, [self, initialized] { self->Post(initialized); });
}

void DesktopSecondaryAdSdk::ShowMediationDebugger() {
  fw::Log::Debug("mediation debugger: network {} with profile {}", m_network->name(), m_network->profile().name);
}

int DesktopSecondaryAdSdk::Subscribe(AdFormat format, SecondaryAdListener listener) {
  std::lock_guard lock(m_mutex);
  m_listeners[m_nextId] = {format, std::move(listener)};
  return m_nextId++;
}

void DesktopSecondaryAdSdk::Unsubscribe(int id) {
  std::lock_guard lock(m_mutex);
  m_listeners.erase(id);
}

int DesktopSecondaryAdSdk::AddImpressionObserver(std::function<void(const SecondaryAdInfo&)> observer) {
  std::lock_guard lock(m_mutex);
  // Observers and listeners draw ids from one counter, so an observer's id passed to Unsubscribe
  // matches no listener.
  m_observers[m_nextId] = std::move(observer);
  return m_nextId++;
}

// Returns copies so that callbacks run without m_mutex and may themselves subscribe or
// unsubscribe. A listener removed during a round can therefore still get that round's event.
std::vector<SecondaryAdListener> DesktopSecondaryAdSdk::ListenersOf(AdFormat format) const {
  std::lock_guard lock(m_mutex);
  std::vector<SecondaryAdListener> out;
  for (auto& [id, l] : m_listeners)
    if (l.first == format) out.push_back(l.second);
  return out;
}

SecondaryAdInfo DesktopSecondaryAdSdk::Info(AdFormat format, const std::string& id, double ecpm) const {
  SecondaryAdInfo info;
  info.adUnitIdentifier = id;
  info.adFormat = MaxFormat(format);
  info.networkName = "Simulated Network";
  info.networkPlacement = "sim-placement-" + id.substr(0, std::min<size_t>(6, id.size()));
  // ecpm is the price of a thousand impressions, so 2.5 becomes 0.0025 for one. The impression id
  // stays unset here; Paid fills it in.
  info.revenue = ecpm / 1000.0;
  return info;
}

void DesktopSecondaryAdSdk::Load(AdFormat format, const std::string& adUnitId) {
  auto self = shared_from_this();
  m_network->After(m_network->LoadLatency(format), [self, format, adUnitId] {
    auto o = self->m_network->DecideLoad(format, adUnitId, ValidUnitId(adUnitId));
    {
      std::lock_guard lock(self->m_mutex);
      // A new fill replaces the ad held for this format and unit, and an unfilled load removes it,
      // so IsReady reflects the latest finished load.
      if (o.filled) self->m_ready[{static_cast<int>(format), adUnitId}] = {o.ecpm, self->m_network->MakeCreative(format, adUnitId)};
      else self->m_ready.erase({static_cast<int>(format), adUnitId});
    }
    // Listeners are told after m_ready is updated, so one that calls IsReady or Show from its
    // loaded callback finds the ad.
    self->m_network->Emit(0, [self, format, adUnitId, o] {
      self->Post([self, format, adUnitId, o] {
        for (auto& l : self->ListenersOf(format)) {
          if (o.filled && l.loaded) l.loaded(adUnitId, self->Info(format, adUnitId, o.ecpm));
          if (!o.filled && l.loadFailed) l.loadFailed(adUnitId, ErrorOf(o));
        }
      });
    });
  });
}

bool DesktopSecondaryAdSdk::IsReady(AdFormat format, const std::string& adUnitId) const {
  std::lock_guard lock(m_mutex);
  return m_ready.count({static_cast<int>(format), adUnitId}) > 0;
}

std::string DesktopSecondaryAdSdk::NextImpressionId() {
  // Takes m_mutex, so callers must have released it, as CountBanner and Show do.
  std::lock_guard lock(m_mutex);
  return "sim-impression-" + std::to_string(m_nextImpression++);
}

void DesktopSecondaryAdSdk::Paid(AdFormat format, const std::string& id, double ecpm, const std::string& impressionId) {
  SecondaryAdInfo info = Info(format, id, ecpm);
  info.impressionId = impressionId;
  for (auto& l : ListenersOf(format))
    if (l.revenuePaid) l.revenuePaid(id, info);
  // Copied under the lock and called after it. Observers hear of each format, whereas listeners
  // get just the one they subscribed to.
  std::vector<std::function<void(const SecondaryAdInfo&)>> observers;
  {
    std::lock_guard lock(m_mutex);
    for (auto& [oid, o] : m_observers) observers.push_back(o);
  }
  for (auto& o : observers) o(info);
}

void DesktopSecondaryAdSdk::Show(AdFormat format, const std::string& adUnitId) {
  auto self = shared_from_this();
  Ready ready;
  bool has = false;
  {
    std::lock_guard lock(m_mutex);
    auto it = m_ready.find({static_cast<int>(format), adUnitId});
    if (it != m_ready.end()) {
      ready = it->second;
      has = true;
      // Finding and removing the ad under one lock means it can be shown once: of two Show calls,
      // the second gets the not-ready error until another Load fills.
      m_ready.erase(it);
    }
  }
  SecondaryAdInfo info = Info(format, adUnitId, ready.ecpm);
  auto failWith = [self, format, adUnitId, info](SecondaryErrorInfo e) {
    self->Post([self, format, adUnitId, info, e] {
      for (auto& l : self->ListenersOf(format))
        if (l.displayFailed) l.displayFailed(adUnitId, e, info);
    });
  };
  if (!has) {
    m_network->Emit(0.05, [failWith] { failWith({-23, "FullscreenAdNotReady", "The ad is not ready to be shown."}); });
    return;
  }
  SimulatedAdNetwork::ShowCallbacks cb;
  // Builds a network callback from a pointer to a listener member. When run, it posts a call of
  // that member on the format's listeners that have it set.
  auto event = [self, format, adUnitId, info](auto member) {
    return [self, format, adUnitId, info, member] {
      self->Post([self, format, adUnitId, info, member] {
        for (auto& l : self->ListenersOf(format))
          if (l.*member) (l.*member)(adUnitId, info);
      });
    };
  };
  cb.opened = event(&SecondaryAdListener::displayed);
  cb.closed = event(&SecondaryAdListener::hidden);
  // Does nothing, as the impression observers are reached through cb.paid.
  cb.impression = [] {};
  // One showing is one impression: a doubled paid event carries the same identity.
  cb.paid = [self, format, adUnitId, ecpm = ready.ecpm, impression = NextImpressionId()](AdValue) {
    // The id was drawn once, when the callback was built, and not per event. FirstReportOf in the
    // analytics service needs this to recognise a repeat. The amount comes from the loaded ad's
    // ecpm, not from the AdValue.
    self->Post([self, format, adUnitId, ecpm, impression] { self->Paid(format, adUnitId, ecpm, impression); });
  };
  cb.reward = [self, format, adUnitId, info](AdReward r) {
    self->Post([self, format, adUnitId, info, r] {
      for (auto& l : self->ListenersOf(format))
        if (l.reward) l.reward(adUnitId, r, info);
    });
  };
  cb.failed = [failWith](std::string message) { failWith({-4205, "AdDisplayFailed", message}); };
  // The ad has already left m_ready, so a showing that fails here needs a new Load too.
  m_network->Present(format, adUnitId, ready.ecpm, ready.creative, std::move(cb));
}

void DesktopSecondaryAdSdk::CreateBanner(AdFormat format, const std::string& adUnitId, AdPosition position) {
  auto self = shared_from_this();
  SimulatedAdNetwork::Slot slot;
  slot.format = format;
  slot.unitId = adUnitId;
  slot.position = position;
  slot.size = format == AdFormat::MRec ? glm::ivec2(300, 250) : glm::ivec2(1280, 90);
  slot.creative = m_network->MakeCreative(format, adUnitId);
  uint64_t id = m_network->AddSlot(slot);
  {
    std::lock_guard lock(m_mutex);
    auto key = std::make_pair(static_cast<int>(format), adUnitId);
    // One slot per format and unit: without this removal the earlier slot would stay in the
    // network with no id left here to reach it.
    if (auto it = m_banners.find(key); it != m_banners.end()) m_network->RemoveSlot(it->second);
    m_banners[key] = id;
  }
  m_network->After(m_network->LoadLatency(format), [self, format, adUnitId, id] {
    auto o = self->m_network->DecideLoad(format, adUnitId, ValidUnitId(adUnitId));
    // Uses the id captured at creation, not the one now in m_banners, so a late load of a replaced
    // banner does not mark its successor as loaded.
    self->m_network->UpdateSlot(id, [&](SimulatedAdNetwork::Slot& s) {
      s.loaded = o.filled;
      s.ecpm = o.ecpm;
    });
    self->m_network->Emit(0, [self, format, adUnitId, o] {
      self->Post([self, format, adUnitId, o] {
        for (auto& l : self->ListenersOf(format)) {
          if (o.filled && l.loaded) l.loaded(adUnitId, self->Info(format, adUnitId, o.ecpm));
          if (!o.filled && l.loadFailed) l.loadFailed(adUnitId, ErrorOf(o));
        }
        // Covers a banner shown before its load finished. Listeners hear "loaded" before any
        // revenue.
        self->CountBanner(format, adUnitId);
      });
    });
  });
}

void DesktopSecondaryAdSdk::SetBannerExtraParameter(const std::string&, const std::string&, const std::string&) {}

void DesktopSecondaryAdSdk::SetBannerBackgroundColor(AdFormat format, const std::string& adUnitId, glm::vec4 color) {
  std::lock_guard lock(m_mutex);
  // Without a banner under this key the colour is dropped, so CreateBanner has to come first.
  if (auto it = m_banners.find({static_cast<int>(format), adUnitId}); it != m_banners.end())
    m_network->UpdateSlot(it->second, [color](SimulatedAdNetwork::Slot& s) { s.background = color; });
}

// Called both after a load and after a show, since either can come last. For a banner shown first,
// the call from ShowBanner finds it not loaded and the one after the load counts it.
void DesktopSecondaryAdSdk::CountBanner(AdFormat format, const std::string& adUnitId) {
  uint64_t id = 0;
  {
    std::lock_guard lock(m_mutex);
    auto it = m_banners.find({static_cast<int>(format), adUnitId});
    if (it == m_banners.end()) return;
    id = it->second;
  }
  bool count = false;
  double ecpm = 0;
  m_network->UpdateSlot(id, [&](SimulatedAdNetwork::Slot& s) {
    if (s.loaded && s.visible && !s.impressionCounted) {
      // The mark stays on the slot, so hiding and showing the same banner again pays nothing more.
      s.impressionCounted = count = true;
      ecpm = s.ecpm;
    }
  });
  // Runs with m_mutex released, because both Paid and NextImpressionId lock it.
  if (count) Paid(format, adUnitId, ecpm, NextImpressionId());
}

void DesktopSecondaryAdSdk::ShowBanner(AdFormat format, const std::string& adUnitId) {
  {
    std::lock_guard lock(m_mutex);
    auto it = m_banners.find({static_cast<int>(format), adUnitId});
    if (it == m_banners.end()) return;
    m_network->UpdateSlot(it->second, [](SimulatedAdNetwork::Slot& s) { s.visible = true; });
  }
  // If the banner is already loaded and not yet counted, its revenue callbacks run inside this
  // call, before ShowBanner returns.
  CountBanner(format, adUnitId);
}

void DesktopSecondaryAdSdk::HideBanner(AdFormat format, const std::string& adUnitId) {
  std::lock_guard lock(m_mutex);
  // Only visibility changes: the slot keeps its load and its counted mark, so ShowBanner can bring
  // it back without a new load.
  if (auto it = m_banners.find({static_cast<int>(format), adUnitId}); it != m_banners.end())
    m_network->UpdateSlot(it->second, [](SimulatedAdNetwork::Slot& s) { s.visible = false; });
}

void DesktopSecondaryAdSdk::DestroyBanner(AdFormat format, const std::string& adUnitId) {
  std::lock_guard lock(m_mutex);
  if (auto it = m_banners.find({static_cast<int>(format), adUnitId}); it != m_banners.end()) {
    m_network->RemoveSlot(it->second);
    // A load still under way reports to the listeners all the same, but CountBanner then finds no
    // entry and counts no impression.
    m_banners.erase(it);
  }
}
