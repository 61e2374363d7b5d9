/*
 * Keeps a book of ad requests: a record is opened, gathers gates, network and events by id while
 * it sits in m_open, and on finishing is written to the store and moved to the bounded m_recent.
 * Scopes form a stack in the single log, so nested code adds to the outermost request's record.
 * When that outermost scope ends it finishes the record, unless the id is in the pending list;
 * then a later Finish, Expire or FinishAll closes it. Expire also sets the clock that Begin stamps
 * records with.
 */
#include "game/ads/ad_decision_log.h"

#include <algorithm>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/core/engine.h"
#include "engine/prefs/preference_store.h"
#include "game/platform/desktop_record_log.h"

namespace {
// Open records that are pending a network answer (a scope ended without finishing them).
std::vector<uint64_t>& PendingIds() {
  static std::vector<uint64_t> ids;
  return ids;
}
}  // namespace

std::string AdDecisionRecord::ToJson() const {
  // Starting from array() keeps a record without gates as [] in the JSON; a default json value
  // would be written as null.
  nlohmann::json gatesJson = nlohmann::json::array();
  for (const auto& g : gates) gatesJson.push_back({{"gate", g.gate}, {"input", g.input}, {"passed", g.passed}});
  return nlohmann::json{{"id", id},         {"placement", placement}, {"level", level},   {"launch", launch},
                        {"game_time", gameTime}, {"gates", gatesJson}, {"network", network}, {"outcome", outcome},
                        {"reason", reason}, {"events", events}}
      .dump();
}

std::string AdDecisionRecord::Describe() const {
  std::string out = fmt::format("#{} {} (level {}, launch {}, t {:.1f} s): {}", id, placement, level, launch, gameTime, outcome);
  if (!reason.empty()) out += " - " + reason;
  if (!network.empty()) out += " [" + network + "]";
  for (const auto& g : gates) out += fmt::format("\n    {} {} = {}", g.passed ? "pass" : "STOP", g.gate, g.input);
  for (const auto& e : events) out += "\n    -> " + e;
  return out;
}

AdDecisionLog& AdDecisionLog::Get() {
  static AdDecisionLog log;
  return log;
}

// m_nextId is left to run on, so an id still held from before the reset cannot match a new record.
void AdDecisionLog::Reset() {
  m_open.clear();
  m_recent.clear();
  m_scopes.clear();
  PendingIds().clear();
  m_store.reset();
  m_fill = {};
}

uint64_t AdDecisionLog::Begin(const std::string& placement) {
  Open o;
  o.record.id = m_nextId++;
  o.record.placement = placement;
  if (m_fill) {
    m_fill(o.record);
  } else if (fw::Engine* e = fw::Engine::Current()) {
    o.record.level = e->prefs().GetInt("Level", 1);
    o.record.launch = e->prefs().GetInt("Session", 1);
    o.record.gameTime = e->time().time;
  }
  o.openedAt = m_now;
  m_open.push_back(std::move(o));
  return m_open.back().record.id;
}

// The pointer aims into the m_open vector: the next Begin or Finish may move or erase the record,
// so it must not be kept.
AdDecisionRecord* AdDecisionLog::Find(uint64_t id) {
  for (auto& o : m_open)
    if (o.record.id == id) return &o.record;
  return nullptr;
}

void AdDecisionLog::Gate(uint64_t id, std::string gate, std::string input, bool passed) {
  if (AdDecisionRecord* r = Find(id)) r->gates.push_back({std::move(gate), std::move(input), passed});
}

void AdDecisionLog::Network(uint64_t id, std::string network) {
  if (AdDecisionRecord* r = Find(id)) r->network = std::move(network);
}

void AdDecisionLog::Event(uint64_t id, std::string event) {
  if (AdDecisionRecord* r = Find(id)) {
    r->events.push_back(std::move(event));
    return;
  }
  // A late outcome (a reward after the close, say) belongs to its record, also in the store.
  for (auto& done : m_recent)
    if (done.id == id) {
      done.events.push_back(std::move(event));
      // Ids start at 1 again in each run, so the launch number is needed beside the id to pick the
      // right stored row.
      if (m_store) m_store->Replace("ad_decision", done.ToJson(), {"launch", "id"});
      return;
    }
}

// An id that is no longer open takes the outcome as an event: "closed" with the reason "timeout"
// becomes "closed (timeout)".
void AdDecisionLog::Finish(uint64_t id, std::string outcome, std::string reason) {
  auto it = std::find_if(m_open.begin(), m_open.end(), [id](const Open& o) { return o.record.id == id; });
  if (it == m_open.end()) {
    Event(id, outcome + (reason.empty() ? "" : " (" + reason + ")"));
    return;
  }
  AdDecisionRecord r = std::move(it->record);
  m_open.erase(it);
  r.outcome = std::move(outcome);
  r.reason = std::move(reason);
  r.finished = true;
  Persist(r);
  m_recent.push_back(std::move(r));
  while (m_recent.size() > ringCapacity) m_recent.pop_front();
}

void AdDecisionLog::Expire(double now) {
  m_now = now;
  std::vector<uint64_t> stale;
  for (auto& o : m_open) {
    if (o.openedAt < 0) o.openedAt = now;
    bool inScope = std::find(m_scopes.begin(), m_scopes.end(), o.record.id) != m_scopes.end();
    if (!inScope && now - o.openedAt > openTimeoutSeconds) stale.push_back(o.record.id);
  }
  // Finish erases from m_open, so calling it inside the loop above would break the iteration. With
  // a limit of 180, a record stamped 100 survives a call at 280 and goes at the first later one.
  for (uint64_t id : stale) Finish(id, "no answer", "the network never reported the ad closed or failed");
}

void AdDecisionLog::FinishAll(const std::string& reason) {
  std::vector<uint64_t> ids;
  for (auto& o : m_open) ids.push_back(o.record.id);
  for (uint64_t id : ids) Finish(id, "no answer", reason);
}

void AdDecisionLog::Persist(const AdDecisionRecord& r) {
  if (m_store) m_store->Append("ad_decision", r.ToJson());
}

AdDecisionScope::AdDecisionScope(const std::string& placement) {
  AdDecisionLog& log = AdDecisionLog::Get();
  // Inside another scope its id is joined and this placement name goes unused. The id is pushed in
  // both cases, so each destructor pops one entry.
  m_id = log.current();
  if (!m_id) {
    m_id = log.Begin(placement);
    m_owner = true;
  }
  log.PushScope(m_id);
}

AdDecisionScope::~AdDecisionScope() {
  AdDecisionLog& log = AdDecisionLog::Get();
  log.PopScope();
  // An inner scope leaves a pending mark in place for the owner to find.
  if (!m_owner) return;
  auto& pending = PendingIds();
  auto it = std::find(pending.begin(), pending.end(), m_id);
  if (it != pending.end()) {
    pending.erase(it);
    return;
  }
  // Without the Find test, a record already finished inside the scope would get this text as an
  // extra event.
  if (log.Find(m_id)) log.Finish(m_id, "not shown", "no test stopped it, but nothing was asked of a network");
}

void AdDecisionScope::Gate(std::string gate, std::string input, bool passed) {
  AdDecisionLog::Get().Gate(m_id, std::move(gate), std::move(input), passed);
}
void AdDecisionScope::Network(std::string network) { AdDecisionLog::Get().Network(m_id, std::move(network)); }
void AdDecisionScope::Pending() {
  auto& pending = PendingIds();
  if (std::find(pending.begin(), pending.end(), m_id) == pending.end()) pending.push_back(m_id);
}
void AdDecisionScope::Finish(std::string outcome, std::string reason) {
  AdDecisionLog::Get().Finish(m_id, std::move(outcome), std::move(reason));
}
