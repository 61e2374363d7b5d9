#pragma once
#include "game/ads/secondary/secondary_banner_pool.h"

/// The secondary network's medium-rectangle pool: loaded rectangles stay hidden until shown.
class MRecBannerAd final : public SecondaryBannerPool {
  FW_COMPONENT(MRecBannerAd)
 public:
  static void Describe(fw::TypeBuilder<MRecBannerAd>& t);
  void LoadBannerAdAtIndex(int adIndex) { LoadBannerAd(adIndex); }

 protected:
  bool isMRec() const override { return true; }
};
