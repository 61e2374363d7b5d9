/*
 * Gives the interstitial pool its format, its log texts and the names under which its units and
 * load methods are registered. Loading, showing and retries run in the shared full-screen pool,
 * which reads traits() whenever it needs the format or a text.
 */
#include "game/ads/secondary/interstitial_ad.h"

void InterstitialAd::Describe(fw::TypeBuilder<InterstitialAd>& t) {
  DescribePool(t, "_interstitialAdUnits");
  t.Method("LoadInterstitialAdAuto", &InterstitialAd::LoadInterstitialAdAuto)
      .Method("LoadInterstitialAdAtIndex", &InterstitialAd::LoadInterstitialAdAtIndex)
      .Method("LoadInterstitialAdOneTime", &InterstitialAd::LoadInterstitialAdOneTime);
}
FW_REGISTER_COMPONENT(InterstitialAd)

const SecondaryPoolTraits& InterstitialAd::traits() const {
  // Values are matched by position, so two swapped texts would still compile and only mislabel the
  // log. The static local outlives the call, which the returned reference depends on. The last
  // value turns on the warning for showing a unit that is not ready.
  static const SecondaryPoolTraits t{AdFormat::Interstitial,
                                     "Applovin - Loading Interstitial ad at index : ",
                                     "Applovin - Interstitial ad at index : ",
                                     "Applovin - Interstitial ad loaded at index : ",
                                     "Applovin - Interstitial ad failed to load at index : ",
                                     "Applovin - Showing Interstitial ad at index : ",
                                     "Applovin - Interstitial ad not ready!",
                                     "Applovin - Interstitial ad displayed at index : ",
                                     "Applovin - Interstitial ad failed to display at index : ",
                                     "Applovin - Interstitial ad closed at index : ",
                                     "",
                                     "Applovin - Interstitial ad paid at index : ",
                                     "Applovin - Interstitial Reloading Stopped At Index: ",
                                     true};
  return t;
}
