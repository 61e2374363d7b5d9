#pragma once
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "engine/core/mailbox.h"
#include "game/platform/primary_ad_sdk.h"
#include "game/platform/simulated_ad_network.h"

/// The desktop primary ad network: every answer is decided by a simulated network on its
/// worker thread and raised there, or handed to the main-thread executor (a mailbox drained at
/// the next frame update) once the game asks for events on the main thread. The consent
/// platform keeps the player's choice in a small file.
class DesktopPrimaryAdSdk final : public PrimaryAdSdk, public std::enable_shared_from_this<DesktopPrimaryAdSdk> {
 public:
  struct Options {
    SimulatedAdNetwork::Options network;
    /// Consent is asked for when no choice is stored.
    bool consentRequired = true;
    /// Where the choice is kept; empty keeps it in memory.
    std::string consentPath;
  };
  explicit DesktopPrimaryAdSdk(Options options);
  ~DesktopPrimaryAdSdk() override;

  void RequestConsentInfoUpdate(bool tagForUnderAgeOfConsent, ErrorCallback done) override;
  ConsentStatus consentStatus() const override;
  bool IsConsentFormAvailable() const override;
  void LoadConsentForm(ErrorCallback done) override;
  void ShowConsentForm(ErrorCallback dismissed) override;
  void ShowPrivacyOptionsForm(ErrorCallback dismissed) override;
  void SetRaiseAdEventsOnMainThread(bool onMainThread) override { m_raiseOnMain = onMainThread; }
  void Initialize(std::function<void(std::map<std::string, bool>)> done) override;
  void ExecuteInUpdate(std::function<void()> fn) override;
  void LoadFullScreen(AdFormat format, const std::string& adUnitId, const AdRequest& request, FullScreenLoaded done) override;
  std::shared_ptr<PrimaryBannerView> CreateBannerView(const std::string& adUnitId, BannerSize size, AdPosition position) override;
  void LoadNativeOverlay(const std::string& adUnitId, const AdRequest& request, const NativeAdOptionsSpec& options,
                         NativeLoaded done) override;
  int AddAppStateListener(std::function<void(bool)> listener) override;
  void RemoveAppStateListener(int id) override;

  /// Main thread, every frame: the network's clock, the scripted viewer of the consent form,
  /// then the main-thread executor.
  void Tick(double now);
  void SetForeground(bool foreground);

  // The consent form on screen (for the overlay) and the player's answer.
  bool consentFormVisible() const { return m_formVisible; }
  void AnswerConsentForm(bool consent);
  /// Forgets the stored choice, so the form is asked for again (from the settings).
  void ResetConsent();
  /// "granted", "denied" or "" (none yet).
  std::string storedChoice() const;
  /// The choice kept in a consent file, or "" when there is none or it cannot be used (logged
  /// with the file and what is wrong). Any thread.
  static std::string ReadConsentFile(const std::string& path);

  /// Ad unit identifiers the network accepts: "ca-app-pub-" followed by digits, "/" and digits.
  static bool ValidUnitId(const std::string& id);

  const std::shared_ptr<SimulatedAdNetwork>& network() const { return m_network; }
  /// Raises an SDK event as the game asked: on the worker, or through the executor.
  void Raise(std::function<void()> event);

 private:
  void StoreChoice(const std::string& choice);

  Options m_options;
  std::shared_ptr<SimulatedAdNetwork> m_network;
  fw::Mailbox m_executor;
  std::atomic<bool> m_raiseOnMain{false};
  mutable std::mutex m_mutex;
  std::string m_choice;
  bool m_formLoaded = false;
  bool m_formVisible = false;
  double m_formShownAt = 0;
  ErrorCallback m_formDismissed;
  std::map<int, std::function<void(bool)>> m_appStateListeners;
  int m_nextListener = 1;
};
