/*
 * Answers ad requests with seeded random decisions and sends the resulting events through one
 * timer queue. Emit applies the profile's delivery faults, After files the job under its due time,
 * and Tick moves the clock, takes out what is due and passes it to the worker or runs it in place.
 * Present stores the full-screen ad, which Tick then ages, rewards and closes by script. One mutex
 * guards timers, ads, slots and the generator; it is not recursive, so jobs and callbacks run
 * after it is released.
 */
#include "game/platform/simulated_ad_network.h"

#include <algorithm>
#include <array>

#include "engine/core/log.h"

namespace {

struct CardIdea {
  const char* headline;
  const char* body;
  const char* cta;
  glm::vec4 color;
};

// The simulated networks advertise the game's own features, so a screenshot of an ad shows
// something a player of this game would recognise.
constexpr std::array<CardIdea, 6> kIdeas{{
    {"Unlock the Neon BMX", "Win three races in a row and ride it tonight.", "RIDE NOW", {0.85f, 0.25f, 0.55f, 1}},
    {"Sprint Booster", "Slow the whole pack for a few seconds.", "TRY IT", {0.20f, 0.55f, 0.90f, 1}},
    {"New rider skins", "Fresh outfits for your rider every week.", "SEE SKINS", {0.95f, 0.60f, 0.15f, 1}},
    {"Double your coins", "Watch once, collect twice after a win.", "COLLECT", {0.25f, 0.70f, 0.40f, 1}},
    {"Ramp Masters", "Big air, faster lines, first place.", "PLAY", {0.55f, 0.35f, 0.85f, 1}},
    {"Beat seven riders", "The fastest track yet is waiting.", "RACE", {0.90f, 0.35f, 0.25f, 1}},
}};

std::mutex& LiveMutex() {
  static std::mutex m;
  return m;
}
// Weak entries, so the registry never keeps a network alive. Access needs LiveMutex, which is
// separate from each network's own mutex.
std::vector<std::weak_ptr<SimulatedAdNetwork>>& LiveList() {
  static std::vector<std::weak_ptr<SimulatedAdNetwork>> list;
  return list;
}

}  // namespace

bool AdViewerScriptFromName(std::string_view name, AdViewerScript& out) {
  if (name == "watch") out = AdViewerScript::Watch;
  else if (name == "close-early") out = AdViewerScript::CloseEarly;
  else if (name == "never") out = AdViewerScript::Never;
  else if (name == "player") out = AdViewerScript::Player;
  else return false;
  // An unknown name returns false and leaves out as the caller had it.
  return true;
}

// The seed is read from m_options, not from the moved-from argument; this relies on m_options
// being declared before m_rng.
SimulatedAdNetwork::SimulatedAdNetwork(Options options) : m_options(std::move(options)), m_rng(m_options.seed) {
  if (!m_options.answerInTick) m_worker = std::make_unique<JobWorker>();
}

SimulatedAdNetwork::~SimulatedAdNetwork() { m_worker.reset(); }

std::vector<std::shared_ptr<SimulatedAdNetwork>> SimulatedAdNetwork::Live() {
  std::lock_guard lock(LiveMutex());
  std::vector<std::shared_ptr<SimulatedAdNetwork>> out;
  auto& list = LiveList();
  // Dead entries are dropped here and nowhere else, so the list shrinks when somebody asks for it.
  // The returned shared pointers keep the networks alive while the caller uses them.
  list.erase(std::remove_if(list.begin(), list.end(), [](auto& w) { return w.expired(); }), list.end());
  for (auto& w : list)
    if (auto s = w.lock()) out.push_back(s);
  return out;
}

void SimulatedAdNetwork::Register(const std::shared_ptr<SimulatedAdNetwork>& network) {
  std::lock_guard lock(LiveMutex());
  LiveList().push_back(network);
}

// Does not lock: the caller must hold m_mutex, which guards m_rng. An empty or reversed range
// returns lo without drawing, so the random sequence does not advance.
double SimulatedAdNetwork::Uniform(double lo, double hi) {
  if (hi <= lo) return lo;
  return std::uniform_real_distribution<double>(lo, hi)(m_rng);
}

void SimulatedAdNetwork::After(double delay, std::function<void()> job) {
  std::lock_guard lock(m_mutex);
  // The delay counts from the last Tick, and a negative one means the next Tick. The sequence
  // number in the key makes jobs due at the same moment run in the order they were scheduled.
  m_timers.emplace(std::make_pair(m_now.load() + std::max(0.0, delay), m_timerSeq++), std::move(job));
}

void SimulatedAdNetwork::Flush() {
  // Covers jobs Tick has already posted, not timers still waiting. Without a worker Tick has run
  // them itself, so there is nothing to wait for.
  if (m_worker) m_worker->Flush();
}

void SimulatedAdNetwork::Shutdown() {
  // Declared outside the locked block so that the jobs, and whatever they own, are destroyed after
  // the mutex is released; a destructor that calls back in here would otherwise deadlock.
  std::multimap<std::pair<double, uint64_t>, std::function<void()>> dropped;
  {
    std::lock_guard lock(m_mutex);
    dropped.swap(m_timers);
    m_showCallbacks = {};
  }
  if (m_worker) m_worker->Flush();
}

void SimulatedAdNetwork::Tick(double now) {
  m_now.store(now);
  std::vector<std::function<void()>> due;
  {
    std::lock_guard lock(m_mutex);
    // The map is sorted by due time, so the loop can stop at the first job still in the future.
    while (!m_timers.empty() && m_timers.begin()->first.first <= now) {
      due.push_back(std::move(m_timers.begin()->second));
      m_timers.erase(m_timers.begin());
    }
  }
  // Work scheduled by these jobs waits for the next tick in both forms.
  for (auto& job : due) {
    if (m_worker) m_worker->Post(std::move(job));
    else job();
  }

  // The ad on screen: the reward is earned at the end of the watch time, the scripted viewer
  // closes when its script says.
  std::function<void(AdReward)> reward;
  bool close = false;
  {
    std::lock_guard lock(m_mutex);
    if (m_showing) {
      m_showing->elapsed = now - m_showing->start;
      if (m_showing->rewarded && !m_showing->rewardGiven && m_showing->elapsed >= m_showing->watchSeconds) {
        m_showing->rewardGiven = true;
        reward = m_showCallbacks.reward;
      }
      if (m_closeAt >= 0 && m_showing->elapsed >= m_closeAt) close = true;
    }
  }
  // Sent before the close: after a long frame both can fall in one tick, and the reward is then
  // queued first. The callback was copied under the lock because CloseCurrent clears it.
  if (reward) Emit(0, [reward] { reward(AdReward{}); });
  if (close) CloseCurrent();
}

double SimulatedAdNetwork::LoadLatency(AdFormat format) {
  std::lock_guard lock(m_mutex);
  const auto& f = m_options.profile.formats[static_cast<size_t>(format)];
  return Uniform(f.latencyMin, f.latencyMax);
}

SimulatedAdNetwork::LoadOutcome SimulatedAdNetwork::DecideLoad(AdFormat format, const std::string& unitId, bool unitIdValid) {
  LoadOutcome o;
  const AdNetworkProfile& p = m_options.profile;
  // Refusals and outages are settled before any random draw, so they do not shift the results of
  // later requests.
  bool rejected = !unitIdValid || std::find(p.rejectedUnits.begin(), p.rejectedUnits.end(), unitId) != p.rejectedUnits.end();
  if (rejected) {
    o.rejected = true;
    return o;
  }
  if (p.InOutage(m_now.load())) {
    o.outage = true;
    return o;
  }
  std::lock_guard lock(m_mutex);
  const auto& f = p.formats[static_cast<size_t>(format)];
  if (p.errorRate > 0 && Uniform(0, 1) < p.errorRate) {
    o.error = p.errors[std::uniform_int_distribution<size_t>(0, p.errors.size() - 1)(m_rng)];
    return o;
  }
  // The draw is at least 0 and below 1: a fill rate of 0.8 fills on 0.79 and not on 0.80, and a
  // rate of 1 always fills.
  if (Uniform(0, 1) >= f.fillRate) return o;  // plain no fill
  o.filled = true;
  o.ecpm = Uniform(f.ecpmMin, f.ecpmMax);
  return o;
}

bool SimulatedAdNetwork::DecideShowFailure() {
  std::lock_guard lock(m_mutex);
  return m_options.profile.showFailureRate > 0 && Uniform(0, 1) < m_options.profile.showFailureRate;
}

SimulatedAdNetwork::Delivery SimulatedAdNetwork::DecideDelivery() {
  const AdNetworkProfile& p = m_options.profile;
  Delivery d;
  // A profile without faults draws nothing here, so its random sequence is spent on loads and
  // shows alone.
  if (p.dropRate <= 0 && p.duplicateRate <= 0 && p.delayRate <= 0) return d;
  std::lock_guard lock(m_mutex);
  // One roll decides between lost and doubled, so they exclude each other. With a drop rate of 0.1
  // and a duplicate rate of 0.2, 0.05 loses the event, 0.25 sends it twice and 0.6 once. Lateness
  // has a roll of its own.
  double roll = Uniform(0, 1);
  if (roll < p.dropRate) d.times = 0;
  else if (roll < p.dropRate + p.duplicateRate) d.times = 2;
  if (Uniform(0, 1) < p.delayRate) d.delay = p.delaySeconds;
  return d;
}

void SimulatedAdNetwork::Emit(double delay, std::function<void()> deliver) {
  Delivery d = DecideDelivery();
  if (d.times == 0) {
    fw::Log::Debug("ad network {}: an event is lost on the way (profile {})", m_options.name, m_options.profile.name);
    return;
  }
  // A duplicate follows its first copy by 0.05 s: an event planned for 0.10 arrives at 0.10 and
  // 0.15, plus the fault delay if there is one.
  for (int i = 0; i < d.times; ++i) After(delay + d.delay + 0.05 * i, deliver);
}

AdCreative SimulatedAdNetwork::MakeCreative(AdFormat format, const std::string& unitId) {
  std::lock_guard lock(m_mutex);
  // Seven steps over six cards move on by one, so consecutive calls for the same unit and format
  // show neighbouring cards.
  size_t pick = (std::hash<std::string>{}(unitId) + static_cast<size_t>(m_creativeCounter++) * 7 + static_cast<size_t>(format)) % kIdeas.size();
  const CardIdea& idea = kIdeas[pick];
  return {idea.headline, idea.body, idea.cta, idea.color};
}

void SimulatedAdNetwork::Present(AdFormat format, const std::string& unitId, double ecpm, const AdCreative& creative,
                                 ShowCallbacks callbacks) {
  // The lock is released between this check and the store below because DecideShowFailure takes it
  // too. That holds as long as Present stays on the main thread.
  bool busy;
  {
    std::lock_guard lock(m_mutex);
    busy = m_showing.has_value();
  }
  if (busy) {
    auto failed = callbacks.failed;
    Emit(0.05, [failed] {
      if (failed) failed("Another full-screen ad is already on screen.");
    });
    return;
  }
  if (DecideShowFailure()) {
    auto failed = callbacks.failed;
    Emit(0.1, [failed] {
      if (failed) failed("The ad failed to show (simulated renderer error).");
    });
    return;
  }
  const auto& f = m_options.profile.formats[static_cast<size_t>(format)];
  Showing s;
  s.format = format;
  s.network = m_options.name;
  s.unitId = unitId;
  s.creative = creative;
  s.start = m_now.load();
  s.watchSeconds = f.watchSeconds;
  s.rewarded = format == AdFormat::Rewarded || format == AdFormat::RewardedInterstitial;
  double closeAt = -1;
  switch (m_options.viewer) {
    // For a watch time of 5 s, Watch closes at 5.5, after the reward, and CloseEarly at 2.0, well
    // before it. A negative time means the script never closes.
    case AdViewerScript::Watch: closeAt = f.watchSeconds + 0.5; break;
    case AdViewerScript::CloseEarly: closeAt = f.watchSeconds * 0.4; break;
    case AdViewerScript::Never:
    case AdViewerScript::Player: closeAt = -1; break;
  }
  {
    std::lock_guard lock(m_mutex);
    s.id = m_nextId++;
    m_showing = s;
    m_showCallbacks = callbacks;
    m_closeAt = closeAt;
    ++m_shows;
  }
  // An eCPM of 2.5 dollars gives 2500, the worth of one impression in millionths of a dollar.
  AdValue value{static_cast<int64_t>(ecpm * 1000.0), "USD"};
  auto opened = callbacks.opened, impression = callbacks.impression;
  auto paid = callbacks.paid;
  Emit(0.05, [opened] { if (opened) opened(); });
  Emit(0.10, [impression] { if (impression) impression(); });
  Emit(0.15, [paid, value] { if (paid) paid(value); });
}

std::optional<SimulatedAdNetwork::Showing> SimulatedAdNetwork::current() const {
  std::lock_guard lock(m_mutex);
  return m_showing;
}

void SimulatedAdNetwork::CloseCurrent() {
  std::function<void()> closed;
  {
    std::lock_guard lock(m_mutex);
    // Closing twice is harmless: the second call finds no ad and sends no event.
    if (!m_showing) return;
    closed = m_showCallbacks.closed;
    m_showing.reset();
    m_showCallbacks = {};
    m_closeAt = -1;
  }
  Emit(0.05, [closed] { if (closed) closed(); });
}

uint64_t SimulatedAdNetwork::AddSlot(Slot s) {
  std::lock_guard lock(m_mutex);
  // Slots and full-screen ads draw from the same counter, so their ids never collide, and 0 is
  // never handed out.
  s.id = m_nextId++;
  s.network = m_options.name;
  m_slots[s.id] = s;
  return s.id;
}

void SimulatedAdNetwork::UpdateSlot(uint64_t id, const std::function<void(Slot&)>& change) {
  std::lock_guard lock(m_mutex);
  // The change runs with the mutex held, so it must not call back into this network. An id already
  // removed is ignored.
  if (auto it = m_slots.find(id); it != m_slots.end()) change(it->second);
}

void SimulatedAdNetwork::RemoveSlot(uint64_t id) {
  std::lock_guard lock(m_mutex);
  m_slots.erase(id);
}

std::optional<SimulatedAdNetwork::Slot> SimulatedAdNetwork::slot(uint64_t id) const {
  std::lock_guard lock(m_mutex);
  if (auto it = m_slots.find(id); it != m_slots.end()) return it->second;
  return std::nullopt;
}

std::vector<SimulatedAdNetwork::Slot> SimulatedAdNetwork::slots() const {
  std::lock_guard lock(m_mutex);
  std::vector<Slot> out;
  // Copies in id order, which is the order the slots were added.
  for (auto& [id, s] : m_slots) out.push_back(s);
  return out;
}
