/*
 * Registers the banner pool with the type system, exposing its unit list and indexed load by name.
 */
#include "game/ads/secondary/bannerr_ad.h"

void BannerrAd::Describe(fw::TypeBuilder<BannerrAd>& t) {
  t.template Field<std::vector<SecondaryBannerUnit>>("_bannerAdUnits", &SecondaryBannerPool::_bannerAdUnits).Method("LoadBannerAd", &BannerrAd::LoadBannerAdAtIndex);
}
FW_REGISTER_COMPONENT(BannerrAd)
