// An input recording (--replay-input), replayed through the input system of a running engine.
#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietLog();
  std::string path = fuzz::WriteScratch("run.jsonl", data, size);
  fw::Engine engine;
  fw::InputSettings settings;
  settings.replayPath = path;
  fw::Input* input = fw::AddInput(engine, settings);
  for (int i = 0; i < 64 && input->replaying(); ++i) engine.Frame();
  return 0;
}
