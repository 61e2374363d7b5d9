// Sound files: the WAVE and Ogg Vorbis decoders behind every clip the game loads.
#include "engine/audio/audio_clip.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietLog();
  (void)fw::AudioClip::Decode(fuzz::Bytes(data, size), "fuzz");
  return 0;
}
