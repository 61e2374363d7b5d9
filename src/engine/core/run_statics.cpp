#include "engine/core/run_statics.h"

#include <vector>

namespace fw {

namespace {
// A function-local list: registrations run from other files' static initialisers.
std::vector<void (*)()>& Resets() {
  static std::vector<void (*)()> resets;
  return resets;
}
}  // namespace

int RunStatics::Register(void (*reset)()) {
  Resets().push_back(reset);
  return static_cast<int>(Resets().size());
}

void RunStatics::ResetAll() {
  for (void (*reset)() : Resets()) reset();
}

}  // namespace fw
