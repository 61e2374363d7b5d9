// The game's settings file (--settings) and the player's settings file.
#include "app/player_settings.h"
#include "fuzz_support.h"
#include "game/platform/game_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietLog();
  std::string path = fuzz::WriteScratch("settings.json", data, size);
  (void)GameSettings::Load(path, "/assets");
  PlayerSettings player;
  player.ApplyFile(path);
  return 0;
}
