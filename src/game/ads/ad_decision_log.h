#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class DesktopRecordLog;

/// One test a placement request went through.
struct AdGateCheck {
  std::string gate;
  std::string input;
  bool passed = false;
};

/// Why a placement request did or did not end in an ad: the placement, level and launch, each
/// gate with its input and result, the network chosen, and the outcome with its reason.
struct AdDecisionRecord {
  uint64_t id = 0;
  std::string placement;
  int level = 0;
  int launch = 0;
  double gameTime = 0;
  std::vector<AdGateCheck> gates;
  std::string network;  ///< "ADMOB", "APPLOVIN" or "" (none)
  std::string outcome;  ///< "shown", "closed", "rewarded", "not shown", "failed", ...
  std::string reason;
  std::vector<std::string> events;  ///< what happened after the show was asked for
  bool finished = false;
  std::string ToJson() const;
  /// One line per record for --print-ads and the console.
  std::string Describe() const;
};

/// The ad-decision inspector's book: placement requests build a record through a scope, the ad
/// callbacks finish it, and finished records go to a durable log (when one is set) and a ring
/// that the log console's "Ads" view shows. Main thread.
class AdDecisionLog {
 public:
  static AdDecisionLog& Get();

  /// Open records still waiting for the network are finished after this many real seconds.
  double openTimeoutSeconds = 180;
  size_t ringCapacity = 200;

  void SetStore(std::shared_ptr<DesktopRecordLog> store) { m_store = std::move(store); }
  /// Supplies level, launch and time for new records.
  void SetContext(std::function<void(AdDecisionRecord&)> fill) { m_fill = std::move(fill); }

  uint64_t Begin(const std::string& placement);
  AdDecisionRecord* Find(uint64_t id);
  void Gate(uint64_t id, std::string gate, std::string input, bool passed);
  void Network(uint64_t id, std::string network);
  void Event(uint64_t id, std::string event);
  /// Ends a record; later calls for the same id only add an event.
  void Finish(uint64_t id, std::string outcome, std::string reason);
  /// Finishes records left open longer than openTimeoutSeconds (real time `now`).
  void Expire(double now);
  /// Finishes every open record (the game is closing).
  void FinishAll(const std::string& reason);

  const std::deque<AdDecisionRecord>& recent() const { return m_recent; }
  /// The record being built by the innermost open scope, or 0.
  uint64_t current() const { return m_scopes.empty() ? 0 : m_scopes.back(); }
  void PushScope(uint64_t id) { m_scopes.push_back(id); }
  void PopScope() {
    if (!m_scopes.empty()) m_scopes.pop_back();
  }
  /// Forgets everything (tests).
  void Reset();

 private:
  void Persist(const AdDecisionRecord& r);
  struct Open {
    AdDecisionRecord record;
    double openedAt = -1;
  };
  uint64_t m_nextId = 1;
  std::vector<Open> m_open;
  std::deque<AdDecisionRecord> m_recent;
  std::vector<uint64_t> m_scopes;
  std::shared_ptr<DesktopRecordLog> m_store;
  std::function<void(AdDecisionRecord&)> m_fill;
  double m_now = 0;
};

/// Joins the record of an enclosing placement request, or begins one of its own. The record
/// is finished when the outermost scope ends unless the request was handed to a network
/// (Pending), in which case the ad's callbacks finish it.
class AdDecisionScope {
 public:
  explicit AdDecisionScope(const std::string& placement);
  ~AdDecisionScope();
  AdDecisionScope(const AdDecisionScope&) = delete;
  AdDecisionScope& operator=(const AdDecisionScope&) = delete;

  uint64_t id() const { return m_id; }
  bool owner() const { return m_owner; }
  void Gate(std::string gate, std::string input, bool passed);
  void Network(std::string network);
  /// The request went to a network: the record waits for the ad's outcome.
  void Pending();
  void Finish(std::string outcome, std::string reason);

 private:
  uint64_t m_id = 0;
  bool m_owner = false;
};
