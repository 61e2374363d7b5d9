#pragma once
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "engine/core/mailbox.h"
#include "game/platform/secondary_ad_sdk.h"
#include "game/platform/simulated_ad_network.h"

/// The desktop secondary mediation network over a simulated network. Answers are decided on
/// the network's worker thread and handed to the main thread through a mailbox drained every
/// frame, so every event reaches the game on the main thread, as the real SDK promises.
class DesktopSecondaryAdSdk final : public SecondaryAdSdk, public std::enable_shared_from_this<DesktopSecondaryAdSdk> {
 public:
  explicit DesktopSecondaryAdSdk(SimulatedAdNetwork::Options options);
  ~DesktopSecondaryAdSdk() override;

  void Initialize(std::function<void()> initialized) override;
  void ShowMediationDebugger() override;
  int Subscribe(AdFormat format, SecondaryAdListener listener) override;
  void Unsubscribe(int id) override;
  void Load(AdFormat format, const std::string& adUnitId) override;
  bool IsReady(AdFormat format, const std::string& adUnitId) const override;
  void Show(AdFormat format, const std::string& adUnitId) override;
  void CreateBanner(AdFormat format, const std::string& adUnitId, AdPosition position) override;
  void SetBannerExtraParameter(const std::string& adUnitId, const std::string& key, const std::string& value) override;
  void SetBannerBackgroundColor(AdFormat format, const std::string& adUnitId, glm::vec4 color) override;
  void ShowBanner(AdFormat format, const std::string& adUnitId) override;
  void HideBanner(AdFormat format, const std::string& adUnitId) override;
  void DestroyBanner(AdFormat format, const std::string& adUnitId) override;
  int AddImpressionObserver(std::function<void(const SecondaryAdInfo&)> observer) override;

  /// Main thread, every frame: the network's clock, then the events that arrived.
  void Tick(double now);
  const std::shared_ptr<SimulatedAdNetwork>& network() const { return m_network; }
  /// Identifiers the network accepts: 16 hexadecimal digits.
  static bool ValidUnitId(const std::string& id);

 private:
  struct Ready {
    double ecpm = 0;
    AdCreative creative;
  };
  void Post(std::function<void()> fn) { m_inbox.sender().Post(std::move(fn)); }
  std::vector<SecondaryAdListener> ListenersOf(AdFormat format) const;
  SecondaryAdInfo Info(AdFormat format, const std::string& id, double ecpm) const;
  void Paid(AdFormat format, const std::string& id, double ecpm, const std::string& impressionId);
  std::string NextImpressionId();
  void CountBanner(AdFormat format, const std::string& id);

  std::shared_ptr<SimulatedAdNetwork> m_network;
  fw::Mailbox m_inbox;
  mutable std::mutex m_mutex;
  std::map<int, std::pair<AdFormat, SecondaryAdListener>> m_listeners;
  std::map<int, std::function<void(const SecondaryAdInfo&)>> m_observers;
  int m_nextId = 1;
  uint64_t m_nextImpression = 1;
  std::map<std::pair<int, std::string>, Ready> m_ready;
  std::map<std::pair<int, std::string>, uint64_t> m_banners;  // (format, id) -> slot
};
