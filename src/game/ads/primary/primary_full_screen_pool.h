#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/routine.h"
#include "engine/core/type_info.h"
#include "game/ads/ad_action.h"
#include "game/platform/ad_types.h"
#include "game/platform/primary_ad_sdk.h"

class AdManager;

/// One ad unit of a primary-network pool: its identifier, whether automatic loads skip it, the
/// callbacks of its last load, the ad it holds and its own retry state.
struct PrimaryAdUnit {
  std::string AdUnitID;
  bool ExcludeFromAutoplay = false;
  AdAction _onAdRequested, _onLoadSuccess, _onLoadFail;
  AdAction _onAdOpen, _onAdClose, _onViewSuccess, _onViewFail;  // app-open units remember these at load
  std::shared_ptr<PrimaryFullScreenAd> ad;
  fw::RoutineHandle _adReloadRoutine;
  int _adRequestsSent = 0;
  bool _reloadOnLoadFail = false;
  bool _reloadAfterCompletion = false;
  bool retryFlagAside = false;  // rewarded units keep the load's retry flag here until a failure
  uint64_t loadToken = 0;       // the load whose answer is awaited; answers to others are stale
  uint64_t answeredToken = 0;
};

template <>
struct fw::FieldTraits<PrimaryAdUnit> {
  static fw::Status Read(const fw::Json& j, PrimaryAdUnit& out, const fw::FieldContext& ctx);
};

/// The callbacks of one pool operation.
struct PrimaryAdCallbacks {
  AdAction onAdRequested, onLoadSuccess, onLoadFail, onAdOpen, onAdClose, onViewSuccess, onViewFail, onRewardGranted;
};

/// What differs between the full-screen pools of the primary network.
struct PrimaryPoolTraits {
  AdFormat format = AdFormat::Interstitial;
  int retryStart = 2;
  const char* testAdId = "";
  const char *load, *alreadyLoaded, *loadError, *loaded, *show, *notReady, *showing, *opened, *closed, *failedToShow, *impression,
      *instantLoad, *instantShow, *oneTime, *stopped, *adjective;
  bool loadedWithResponse = true;
  bool rewarded = false;
  bool retryFlagAside = false;              // the unit keeps the load's retry flag aside until it fails
  bool explicitIndexIgnoresMark = false;    // the explicit load sets the last index for marked units too
  bool successZeroesCountOnly = false;      // a successful load sets the count to 0 without stopping
  bool showHasForceReload = true;
  bool reportBeforeShow = false;            // the second analytics service is told before showing
};

/// The shared work of the primary network's interstitial, rewarded and rewarded-interstitial
/// pools: round-robin choice, loads with back-off retries, showing with callbacks, reloading
/// after use and revenue forwarding. The component classes give it their format's names.
///
/// Misbehaving SDK answers are tolerated: a load answer is taken once and only for the load
/// it answers; each event of a showing runs at most once, so a doubled reward event grants one
/// reward.
class PrimaryFullScreenPool : public fw::Component {
 public:
  std::vector<PrimaryAdUnit> _adUnits;
  int _adIDIndex = 0;
  int _lastAdIndex = 0;
  int _adRequestsSent = 0;
  fw::RoutineHandle _adReloadRoutine;
  AdAction _onAdRequested, _onLoadSuccess, _onLoadFail;

  void Awake() override;

  /// Round-robin choice of the next unit not marked ExcludeFromAutoplay; -1 when there is none.
  int AdIDIndex();
  bool IsAdAvailable(int adIndex) const;

  void Load(int adIndex, PrimaryAdCallbacks cb);
  void LoadOneTime(int adIndex, PrimaryAdCallbacks cb);
  void Show(int adIndex, bool reload, PrimaryAdCallbacks cb);
  void Instant(int adIndex, PrimaryAdCallbacks cb);
  void Destroy(int adIndex, bool stopReloading);
  void ResetRetries(int adIndex);

  virtual const PrimaryPoolTraits& traits() const = 0;

  /// How long a load waits for the network's answer before it counts as failed (real seconds,
  /// so a frozen game does not stop it). Far beyond any answer the network gives in time.
  static inline double loadTimeoutSeconds = 30.0;

 protected:
  template <class D>
  static void DescribePool(fw::TypeBuilder<D>& t, const char* unitsField) {
    t.template Field<std::vector<PrimaryAdUnit>>(unitsField, &PrimaryFullScreenPool::_adUnits);
  }
  AdManager* manager() const;
  bool ValidIndex(int adIndex, const char* operation) const;
  std::string UnitText(int index) const;
  void LoadUnit(int index, bool reload, PrimaryAdCallbacks cb);
  void ShowUnit(int index, bool reload, bool forceReload, PrimaryAdCallbacks cb);
  void ReloadUnit(int index);
  fw::Routine LoadTimeout(int index, uint64_t token, PrimaryAdSdk::FullScreenLoaded answer);
  void ReloadPool();
  void ResetPool();
  void ResetUnit(int index);
  void PoolRetry();
  void ForwardPaid(int index, AdValue value, const std::shared_ptr<PrimaryFullScreenAd>& ad);
  /// A unit's load succeeded (after the success callback was handed on).
  virtual void OnUnitLoaded(int /*index*/) {}
  bool* ActiveFlag() const;
  void Hook(int which) const;
  AdAction WithHook(AdAction cb, int which) const;

  uint64_t m_nextToken = 1;
};
