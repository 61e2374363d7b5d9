#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "game/platform/ad_types.h"

/// Events of one full-screen ad of the primary network. The SDK raises them on its own thread
/// unless asked to raise them on the main thread (through its main-thread executor).
struct PrimaryFullScreenEvents {
  std::function<void()> opened;
  std::function<void()> closed;
  std::function<void(AdError)> failedToShow;
  std::function<void()> impression;
  std::function<void(AdValue)> paid;
};

/// One loaded full-screen ad (interstitial, rewarded, rewarded interstitial, app-open). Used once.
class PrimaryFullScreenAd {
 public:
  virtual ~PrimaryFullScreenAd() = default;
  virtual AdFormat format() const = 0;
  virtual std::string adUnitId() const = 0;
  virtual ResponseInfo responseInfo() const = 0;
  /// Loaded, not yet shown, not destroyed and not expired.
  virtual bool CanShowAd() const = 0;
  /// Replaces the event handlers; set them before Show.
  virtual void SetEvents(PrimaryFullScreenEvents events) = 0;
  /// Shows the ad; rewarded formats call onReward once the viewer has earned it.
  virtual void Show(std::function<void(AdReward)> onReward = {}) = 0;
  virtual void Destroy() = 0;
  /// An extra follower of paid values (the second analytics service).
  virtual void AddPaidObserver(std::function<void(AdValue)> observer) = 0;
};

/// Sizes of a banner view.
enum class BannerSize { Standard = 0, AnchoredAdaptive, MediumRectangle };
glm::ivec2 BannerSizePixels(BannerSize size, int screenWidth);

struct PrimaryBannerEvents {
  std::function<void()> loaded;
  std::function<void(AdError)> loadFailed;
  std::function<void()> impression;
  std::function<void(AdValue)> paid;
};

/// A banner view: created hidden, loaded with a request, shown and hidden by the game.
class PrimaryBannerView {
 public:
  virtual ~PrimaryBannerView() = default;
  virtual std::string adUnitId() const = 0;
  virtual ResponseInfo responseInfo() const = 0;
  virtual void SetEvents(PrimaryBannerEvents events) = 0;
  virtual void LoadAd(const AdRequest& request) = 0;
  virtual void Show() = 0;
  virtual void Hide() = 0;
  virtual void SetPosition(AdPosition position) = 0;
  virtual void Destroy() = 0;
};

/// Style of a native template as the SDK renders it.
struct NativeTextStyleSpec {
  glm::vec4 backgroundColor{0, 0, 0, 0};
  glm::vec4 textColor{1, 1, 1, 1};
  int fontSize = 14;
  int style = 0;  ///< 0 normal, 1 bold, 2 italic, 3 monospace
};
struct NativeTemplateStyleSpec {
  std::string templateId = "small";  ///< "small" or "medium"
  glm::vec4 mainBackgroundColor{1, 1, 1, 1};
  std::optional<NativeTextStyleSpec> primaryText, secondaryText, tertiaryText, callToActionText;
};
/// Native load options (media aspect ratio, ad choices placement).
struct NativeAdOptionsSpec {
  int mediaAspectRatio = 0;
  int adChoicesPlacement = 1;
};
struct PrimaryNativeEvents {
  std::function<void()> impression;
  std::function<void(AdValue)> paid;
};

/// A native overlay ad the SDK draws from a template.
class PrimaryNativeAd {
 public:
  virtual ~PrimaryNativeAd() = default;
  virtual std::string adUnitId() const = 0;
  virtual void SetEvents(PrimaryNativeEvents events) = 0;
  /// offset/size in pixels; nullopt uses the anchor and the template's own size.
  virtual void RenderTemplate(const NativeTemplateStyleSpec& style, AdPosition anchor, std::optional<glm::ivec2> offset,
                              std::optional<glm::ivec2> size) = 0;
  virtual void Show() = 0;
  virtual void Hide() = 0;
  virtual void Destroy() = 0;
};

/// The consent platform's view of the user.
enum class ConsentStatus { Unknown = 0, NotRequired, Required, Obtained };
std::string_view ConsentStatusName(ConsentStatus status);

/// The primary ad network SDK as the game uses it. Calls are made on the main thread; answers
/// arrive later on the SDK's own thread (or through ExecuteInUpdate when asked to).
class PrimaryAdSdk {
 public:
  using ErrorCallback = std::function<void(std::optional<AdError>)>;
  virtual ~PrimaryAdSdk() = default;

  // Consent platform.
  virtual void RequestConsentInfoUpdate(bool tagForUnderAgeOfConsent, ErrorCallback done) = 0;
  virtual ConsentStatus consentStatus() const = 0;
  virtual bool IsConsentFormAvailable() const = 0;
  virtual void LoadConsentForm(ErrorCallback done) = 0;
  /// Shows the loaded form; `dismissed` runs once the user has chosen (or with an error).
  virtual void ShowConsentForm(ErrorCallback dismissed) = 0;
  /// Lets the user change an earlier choice (from the settings): shows the form again.
  virtual void ShowPrivacyOptionsForm(ErrorCallback dismissed) = 0;

  // Start-up.
  virtual void SetRaiseAdEventsOnMainThread(bool onMainThread) = 0;
  /// `done` gets each mediation adapter's name and whether it is ready.
  virtual void Initialize(std::function<void(std::map<std::string, bool>)> done) = 0;
  /// The main-thread executor: runs fn on the main thread at the next frame update. Any thread.
  virtual void ExecuteInUpdate(std::function<void()> fn) = 0;

  // Loading.
  using FullScreenLoaded = std::function<void(std::shared_ptr<PrimaryFullScreenAd>, std::optional<AdError>)>;
  virtual void LoadFullScreen(AdFormat format, const std::string& adUnitId, const AdRequest& request, FullScreenLoaded done) = 0;
  virtual std::shared_ptr<PrimaryBannerView> CreateBannerView(const std::string& adUnitId, BannerSize size, AdPosition position) = 0;
  using NativeLoaded = std::function<void(std::shared_ptr<PrimaryNativeAd>, std::optional<AdError>)>;
  virtual void LoadNativeOverlay(const std::string& adUnitId, const AdRequest& request, const NativeAdOptionsSpec& options,
                                 NativeLoaded done) = 0;

  // Application state notifier: foreground (true) / background (false), on the main thread.
  virtual int AddAppStateListener(std::function<void(bool foreground)> listener) = 0;
  virtual void RemoveAppStateListener(int id) = 0;
};
