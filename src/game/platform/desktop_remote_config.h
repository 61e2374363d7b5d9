#pragma once
#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <memory>

#include "engine/core/result.h"
#include "game/platform/job_worker.h"
#include "game/platform/remote_config_service.h"

/// The desktop remote-configuration service. Fetches a JSON document ({"values": {key: value}}
/// or a flat object) from an https:// or file:// address on its own worker thread, keeps the
/// activated values in a file of the data folder so that they hold in the next run too, and
/// answers every completion handler on that worker.
class DesktopRemoteConfig final : public RemoteConfigService {
 public:
  /// Blocking GET used for http(s) addresses: returns true and the body on a 2xx answer.
  using Getter = std::function<bool(const std::string& url, std::string& body, std::string& error)>;

  struct Options {
    std::string url;
    std::string activatedPath;  ///< e.g. <data dir>/remote_config.json
    Getter getter;
    size_t maxDocumentBytes = 1 << 20;
    /// Whole-transfer limit of an http(s) fetch by the built-in getter.
    double timeoutSeconds = 15;
    /// Set: the worker runs on the game clock and its handlers answer between frames.
    std::shared_ptr<JobPace> pace;
  };

  explicit DesktopRemoteConfig(Options options);
  /// Stops a fetch in flight (it fails) and waits for the worker.
  ~DesktopRemoteConfig() override;

  void SetDefaults(std::map<std::string, RemoteDefault> defaults, std::function<void()> done) override;
  void Fetch(double cacheExpirationSeconds, std::function<void()> done) override;
  FetchStatus lastFetchStatus() const override { return m_status.load(); }
  int64_t lastFetchTimeMs() const override { return m_fetchTimeMs.load(); }
  void Activate(std::function<void(bool changed)> done) override;
  RemoteValue GetValue(std::string_view key) const override;

  /// Parses a fetched document into key/value texts; errors name what is wrong.
  static fw::Result<std::map<std::string, std::string>> ParseDocument(const std::string& text);
  void Flush();

 private:
  void LoadActivated();
  void SaveActivated();

  Options m_options;
  mutable std::mutex m_valuesMutex;
  std::map<std::string, std::string> m_defaults, m_fetched, m_active;
  std::atomic<FetchStatus> m_status{FetchStatus::NoFetchYet};
  std::atomic<int64_t> m_fetchTimeMs{0};
  // Shared with the getter's transfer: a fetch in flight ends at once when the service goes.
  std::shared_ptr<std::atomic<bool>> m_stopping = std::make_shared<std::atomic<bool>>(false);
  // Last member: its thread must stop before anything it touches goes away.
  std::unique_ptr<JobWorker> m_worker;
};
