// A ghost file (<data dir>/ghost_lvl<n>.bin) as the race reads it, then played back.
#include <cstring>

#include "fuzz_support.h"
#include "game/race/ghost_run.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietLog();
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // The level and track the input claims, so mutations past those checks reach the samples.
  uint32_t level = 0;
  float track = 0;
  if (size >= 20) {
    std::memcpy(&level, data + 12, 4);
    std::memcpy(&track, data + 16, 4);
  }
  auto run = GhostRun::Decode(bytes, static_cast<int>(level & 0x7fffffff), track);
  if (run.ok())
    for (double t = -1; t < run.value().finishSeconds + 1; t += 0.37) (void)run.value().PoseAt(t);
  return 0;
}
