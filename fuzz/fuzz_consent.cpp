// The ad consent file (<data dir>/ad_consent.json) as the desktop ad platform reads it at start.
#include "fuzz_support.h"
#include "game/platform/desktop_primary_ad_sdk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietLog();
  std::string path = fuzz::WriteScratch("ad_consent.json", data, size);
  (void)DesktopPrimaryAdSdk::ReadConsentFile(path);
  return 0;
}
