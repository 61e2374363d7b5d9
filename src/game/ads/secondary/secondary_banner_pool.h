/*
 * Holds the state of each banner unit and the base class that works on it for both formats. A
 * subclass answers isMRec(), which selects the SDK format and the few steps that differ. Callers
 * address a unit by its position in _bannerAdUnits, while SDK events name it by id and are mapped
 * back through _bannerAdIndexes.
 */
#pragma once
#include <map>
#include <string>
#include <vector>

#include <glm/vec4.hpp>

#include "engine/core/component.h"
#include "engine/core/routine.h"
#include "engine/core/type_info.h"
#include "game/ads/ad_action.h"
#include "game/platform/ad_types.h"
#include "game/platform/secondary_ad_sdk.h"

/// One banner or medium-rectangle unit of the secondary network.
struct SecondaryBannerUnit {
  std::string AdUnitID;
  bool isAdaptive = true;
  bool isBannerLoaded = false;
  AdPosition _bannerPosition = AdPosition::Bottom;
  glm::vec4 _backgroundColor{0, 0, 0, 0};
  AdAction _onBannerAdLoadSuccess, _onBannerAdLoadFail;
  fw::RoutineHandle _adReloadRoutine;
  // Counts the failed loads that led to a retry since the last reset; it sets the next delay.
  int _adRequestsSent = 0;
  bool _reloadInterstitialAdOnLoadFail = false;
  // True from LoadUnit until the first loaded or failed event.
  bool loading = false;
};

template <>
struct fw::FieldTraits<SecondaryBannerUnit> {
  static fw::Status Read(const fw::Json& j, SecondaryBannerUnit& out, const fw::FieldContext& ctx);
};

/// The shared work of the secondary network's banner and medium-rectangle pools.
class SecondaryBannerPool : public fw::Component {
 public:
  std::vector<SecondaryBannerUnit> _bannerAdUnits;
  // Filled once by EnsureInitialized; units added or moved later are not picked up.
  std::map<std::string, int> _bannerAdIndexes;
  bool _initialized = false;

  void OnDestroy() override;
  void LoadBannerAd(int adIndex, AdAction onLoadSuccess = {}, AdAction onLoadFail = {});
  void ShowBannerAd(int adIndex);
  void ToggleBannerAd(int adIndex, bool show);
  bool IsAdAvailable(int adIndex) const;
  void DestroyBannerAd(int adIndex, bool stopReloading);

 protected:
  virtual bool isMRec() const = 0;
  AdFormat format() const { return isMRec() ? AdFormat::MRec : AdFormat::Banner; }
  void EnsureInitialized();
  void LoadUnit(int index, bool reload);
  void ResetUnit(int index);
  bool ValidIndex(int index) const;
  // 0 means there is no subscription to remove.
  int m_subscription = 0;
};
