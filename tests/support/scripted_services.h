/*
 * Stands in for the analytics and remote configuration services, so a test can choose their
 * answers through public fields and then read back what was sent. Analytics handlers run on
 * threads that Join collects, with the event log behind a lock; configuration handlers run before
 * the call returns. Configuration values move in two steps: a successful Fetch copies the scripted
 * values aside, and GetValue sees them after Activate.
 */
#pragma once
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "game/platform/analytics_service.h"
#include "game/platform/remote_config_service.h"

namespace fw::testing {

/// Analytics that records what was sent. Completion handlers run on a thread of its own, as
/// the real service's may, unless `inlineCallbacks` is set.
class ScriptedAnalytics : public AnalyticsService {
 public:
  // Handlers may still be running, and destroying a joinable std::thread ends the process, so the
  // threads are joined first.
  ~ScriptedAnalytics() override { Join(); }
  DependencyStatus status = DependencyStatus::Available;
  bool instanceIdOk = true;
  bool inlineCallbacks = false;
  bool collectionEnabled = false;

  void CheckAndFixDependencies(std::function<void(DependencyStatus)> done) override {
    // The status is copied when the call is made, so changing the field later does not alter an
    // answer already under way.
    Run([done, s = status] { done(s); });
  }
  void SetAnalyticsCollectionEnabled(bool enabled) override { collectionEnabled = enabled; }
  void LogEvent(std::string_view name, std::vector<AnalyticsParameter> parameters) override {
    std::lock_guard lock(m_mutex);
    // Both lists grow under one lock, so the same index in events() and parameters() belongs to
    // the same event.
    m_events.emplace_back(name);
    m_params.push_back(std::move(parameters));
  }
  void GetAnalyticsInstanceId(std::function<void(bool, std::string)> done) override {
    Run([done, ok = instanceIdOk] { done(ok, ok ? "scripted-instance-id" : ""); });
  }

  std::vector<std::string> events() const {
    std::lock_guard lock(m_mutex);
    return m_events;
  }
  std::vector<std::vector<AnalyticsParameter>> parameters() const {
    std::lock_guard lock(m_mutex);
    return m_params;
  }
  void Flush() override { Join(); }
  void Join() {
    for (auto& t : m_threads)
      if (t.joinable()) t.join();
    m_threads.clear();
  }

 private:
  void Run(std::function<void()> fn) {
    if (inlineCallbacks) fn();
    else m_threads.emplace_back(std::move(fn));
  }
  mutable std::mutex m_mutex;
  std::vector<std::string> m_events;
  std::vector<std::vector<AnalyticsParameter>> m_params;
  std::vector<std::thread> m_threads;
};

/// Remote configuration with scripted fetched values. Handlers run inline.
class ScriptedRemoteConfig : public RemoteConfigService {
 public:
  std::map<std::string, std::string> remoteValues;  // what a successful fetch brings
  bool fetchSucceeds = true;
  int fetches = 0;

  void SetDefaults(std::map<std::string, RemoteDefault> defaults, std::function<void()> done) override {
    m_defaults.clear();
    // A double gets six decimals from std::to_string, so a default of 0.5 reads back as 0.500000.
    for (auto& [k, v] : defaults) m_defaults[k] = std::visit([](auto&& x) { return ToText(x); }, v);
    done();
  }
  void Fetch(double, std::function<void()> done) override {
    ++fetches;
    m_status = fetchSucceeds ? FetchStatus::Success : FetchStatus::Failure;
    // A failed fetch keeps what an earlier one brought.
    if (fetchSucceeds) m_fetched = remoteValues;
    done();
  }
  FetchStatus lastFetchStatus() const override { return m_status; }
  int64_t lastFetchTimeMs() const override { return m_status == FetchStatus::Success ? 1700000000000 : 0; }
  void Activate(std::function<void(bool)> done) override {
    // The whole map is replaced, so a key gone from the latest fetch falls back to its default.
    m_active = m_fetched;
    done(true);
  }
  RemoteValue GetValue(std::string_view key) const override {
    if (auto it = m_active.find(std::string(key)); it != m_active.end()) return {it->second, RemoteValue::Source::Remote};
    if (auto it = m_defaults.find(std::string(key)); it != m_defaults.end()) return {it->second, RemoteValue::Source::Default};
    return {};
  }
  const std::map<std::string, std::string>& defaults() const { return m_defaults; }

 private:
  static std::string ToText(const std::string& s) { return s; }
  static std::string ToText(bool b) { return b ? "true" : "false"; }
  static std::string ToText(int64_t v) { return std::to_string(v); }
  static std::string ToText(double v) { return std::to_string(v); }
  FetchStatus m_status = FetchStatus::NoFetchYet;
  std::map<std::string, std::string> m_defaults, m_fetched, m_active;
};

}  // namespace fw::testing
