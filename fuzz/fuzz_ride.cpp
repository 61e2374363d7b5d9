// A recorded ride (<data dir>/free_ride.ride) as the park reads it: refused whole, or read and
// written back to a ride that reads the same.
#include <cstdlib>
#include <string_view>

#include "fuzz_support.h"
#include "game/bike_rig/way_point_system.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietLog();
  std::string_view text(reinterpret_cast<const char*>(data), size);
  WayPointSystem ride;
  if (!ride.FromJson(text)) return 0;
  WayPointSystem again;
  if (!again.FromJson(ride.ToJson()) || again.sampleCount() != ride.sampleCount()) std::abort();
  return 0;
}
