// Ad network profiles (assets/ads/*.json, --ad-profile) as the simulated network reads them.
#include "fuzz_support.h"
#include "game/platform/ad_network_profile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietLog();
  fuzz::WriteScratch("assets/ads/fuzz.json", data, size);
  AdNetworkProfile p = AdNetworkProfile::LoadOrDefault(fuzz::ScratchDir() + "/assets", "fuzz");
  (void)p.InOutage(1.0);
  return 0;
}
