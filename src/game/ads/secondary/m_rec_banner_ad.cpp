/*
 * Registers the medium-rectangle pool, with its unit list as a field and its indexed load as a
 * callable method.
 */
#include "game/ads/secondary/m_rec_banner_ad.h"

void MRecBannerAd::Describe(fw::TypeBuilder<MRecBannerAd>& t) {
  t.template Field<std::vector<SecondaryBannerUnit>>("_bannerAdUnits", &SecondaryBannerPool::_bannerAdUnits).Method("LoadMrecBannerAd", &MRecBannerAd::LoadBannerAdAtIndex);
}
FW_REGISTER_COMPONENT(MRecBannerAd)
