#pragma once
#include "game/ads/secondary/secondary_banner_pool.h"

/// The secondary network's banner pool: a banner that finishes loading is shown at once while
/// advertising is on.
class BannerrAd final : public SecondaryBannerPool {
  FW_COMPONENT(BannerrAd)
 public:
  static void Describe(fw::TypeBuilder<BannerrAd>& t);
  void LoadBannerAdAtIndex(int adIndex) { LoadBannerAd(adIndex); }

 protected:
  bool isMRec() const override { return false; }
};
