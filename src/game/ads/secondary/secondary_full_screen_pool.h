#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/routine.h"
#include "engine/core/type_info.h"
#include "game/ads/ad_action.h"
#include "game/platform/ad_types.h"
#include "game/platform/secondary_ad_sdk.h"

class ApplovinManager;

/// One ad unit of a secondary-network full-screen pool.
struct SecondaryAdUnit {
  std::string AdUnitID;
  bool ExcludeFromAutoplay = false;
  AdAction _onLoadSuccess, _onLoadFail;
  AdAction _onViewSuccess, _onViewFail, _onClosed, _onRewardGranted;
  bool _reloadOnLoadFail = false;
  bool _reloadOnComplete = false;
  int _retryAttempt = 2;
  fw::RoutineHandle _reloadRoutine;
  bool loading = false;  // a load is out; its first answer is taken, later ones are not
  uint64_t loadToken = 0;  // which load is out, so a timeout never fails a later one
  bool showing = false;  // a showing is out; its first end (closed or failed) is taken
  uint64_t showToken = 0;  // which showing is out, so a watch never ends a later one
  uint64_t paidToken = UINT64_MAX;  // the showing whose paid value was reported; a doubled one is not
};

template <>
struct fw::FieldTraits<SecondaryAdUnit> {
  static fw::Status Read(const fw::Json& j, SecondaryAdUnit& out, const fw::FieldContext& ctx);
};

struct SecondaryPoolTraits {
  AdFormat format = AdFormat::Interstitial;
  const char *load, *alreadyLoaded, *loaded, *loadFailed, *show, *notReady, *displayed, *displayFailed, *closed, *reward, *paid, *stopped;
  bool loggedNotReady = true;
};

/// The shared work of the secondary network's interstitial, rewarded and app-open pools: SDK
/// events routed by ad unit identifier, round-robin choice in automatic mode, loads with
/// back-off retries, showing with callbacks and revenue reporting. Doubled or late SDK events
/// are taken once: a unit's load answer once per load, its end of showing once per showing,
/// and its reward once per showing.
class SecondaryFullScreenPool : public fw::Component {
 public:
  std::vector<SecondaryAdUnit> _adUnits;
  std::map<std::string, int> _adIndexes;
  bool _initialized = false;
  bool _autoLoad = false;
  int _adIDIndex = 0;
  int _loadedAdIndex = 0;
  int _retryAttempt = 2;
  fw::RoutineHandle _reloadRoutine;

  void OnDestroy() override;
  int AdIDIndex();
  bool IsAdAvailable(int adIndex) const;
  void Load(int adIndex, bool reload, AdAction onLoadSuccess, AdAction onLoadFail);
  void LoadAuto();
  void Show(int adIndex, bool reload, AdAction onViewSuccess, AdAction onViewFail, AdAction onClosed, AdAction onRewardGranted);
  void ResetRetries(int adIndex);

  virtual const SecondaryPoolTraits& traits() const = 0;

  /// How long a load waits for the network's answer before it counts as failed (real seconds).
  static inline double loadTimeoutSeconds = 30.0;

 protected:
  template <class D>
  static void DescribePool(fw::TypeBuilder<D>& t, const char* unitsField) {
    t.template Field<std::vector<SecondaryAdUnit>>(unitsField, &SecondaryFullScreenPool::_adUnits);
  }
  void EnsureInitialized();
  int IndexOf(const std::string& id) const;
  bool ValidIndex(int index, const char* operation) const;
  std::string UnitText(int index) const;
  void LoadUnit(int index);
  fw::Routine LoadTimeout(int index, uint64_t token);
  void ShowUnit(int index);
  void ResetUnit(int index);
  void ResetPool();
  bool* ActiveFlag() const;
  virtual void OnLoaded(int index);
  virtual void OnDisplayFailed(int index);
  virtual void OnDisplayed(int index);
  virtual void OnHidden(int index);
  virtual void OnRevenue(int index, const SecondaryAdInfo& info);
  void OnLoadFailed(int index, const SecondaryErrorInfo& error);
  /// After a failed showing was handled, before the automatic reload.
  virtual void AfterDisplayFailed(int /*index*/) {}
  /// Ends the showing of unit `index` itself if the network never reports its end.
  void WatchShowing(int index);
  void OnReward(int index);
  void ReportRevenue(const SecondaryAdInfo& info);

  int m_subscription = 0;
};
