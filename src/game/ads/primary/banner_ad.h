/*
 * Declares a component that owns a list of banner units, each holding its configuration beside the
 * live view and retry state of its latest load. Public loads funnel into the private LoadUnit, and
 * the pool and each unit keep separate retry counters, so automatic and indexed loads do not
 * disturb each other's back-off.
 */
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/routine.h"
#include "engine/core/type_info.h"
#include "game/ads/ad_action.h"
#include "game/platform/primary_ad_sdk.h"

/// The primary network's banner pool. A loaded banner stays hidden until ToggleBannerAd shows
/// it; collapsible loads are never retried.
class BannerAd final : public fw::Component {
  FW_COMPONENT(BannerAd)
 public:
  struct BannerAdUnit {
    enum class BannerType { Normal = 0, Adaptive = 1, Rectangle = 2 };
    std::string AdUnitID;
    bool ExcludeFromAutoplay = false;
    bool isBannerLoaded = false;
    AdPosition _adPosition = AdPosition::Bottom;
    BannerType _bannerType = BannerType::Adaptive;
    std::shared_ptr<PrimaryBannerView> view;
    fw::RoutineHandle _adReloadRoutine;
    // Counts failed loads since the last success or reset, not every request, and is the input to
    // BackOffSeconds.
    int _adRequestsSent = 0;
  };
  static constexpr const char* TEST_AD_ID = "ca-app-pub-0000000000000000/1000000005";

  std::vector<BannerAdUnit> _bannerAdUnits;
  // The place where the next automatic search starts; AdIDIndex pulls an out-of-range value back
  // to 0.
  int _adIDIndex = 0;
  int _adRequestsSent = 0;
  fw::RoutineHandle _adReloadRoutine;

  static void Describe(fw::TypeBuilder<BannerAd>& t);

  int AdIDIndex();
  void LoadBannerAd(int adIndex, AdAction onAdRequested = {}, AdAction onLoadSuccess = {}, AdAction onLoadFail = {},
                    AdAction onViewSuccess = {});
  // A member pointer carries no default arguments, so Describe binds short wrappers like this one
  // instead of LoadBannerAd.
  void LoadBannerAdAuto() { LoadBannerAd(-1); }
  void LoadBannerAdAtIndex(int adIndex) { LoadBannerAd(adIndex); }
  void CollapsibleBannerAd(int adIndex, AdAction onAdRequested = {}, AdAction onLoadSuccess = {}, AdAction onLoadFail = {},
                           AdAction onViewSuccess = {});
  void LoadCollapsibleBannerAd(int adIndex) { CollapsibleBannerAd(adIndex); }
  void ToggleBannerAd(int adIndex, bool show);
  void SetBannerAdPosition(int adIndex, AdPosition position);
  bool IsAdAvailable(int adIndex) const;
  void DestroyBannerAd(int adIndex, bool stopReloading);

 private:
  void LoadUnit(int index, bool reload, bool collapsible, AdAction onAdRequested, AdAction onLoadSuccess, AdAction onLoadFail,
                AdAction onViewSuccess);
  void ResetPool();
  void ResetUnit(int index);
  bool ValidIndex(int index) const;
};

// Lets the "_bannerAdUnits" entries be read from JSON; the specialization must be declared before
// code that would instantiate it.
template <>
struct fw::FieldTraits<BannerAd::BannerAdUnit> {
  static fw::Status Read(const fw::Json& j, BannerAd::BannerAdUnit& out, const fw::FieldContext& ctx);
};
/// Reads an anchor position by name ("Bottom", "TopLeft"...) or number.
fw::Status ReadAdPosition(const fw::Json& j, AdPosition& out, const fw::FieldContext& ctx);
