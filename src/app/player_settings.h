#pragma once
#include <string>

#include "engine/core/result.h"

union SDL_Event;
namespace fw {
class Engine;
}

/// What the player may set for the desktop game: the shipped defaults
/// (<assets>/config/player_settings.json) with the player's own file
/// ($XDG_CONFIG_HOME/freewheel/settings.json) over them, key by key; the command line wins over
/// both. A missing file is fine; a malformed file or value is logged with the file and key and
/// the value before it stays.
struct PlayerSettings {
  int windowWidth = 1280;
  int windowHeight = 720;
  bool fullscreen = false;
  int quality = -1;  ///< -1: chosen from the device at start
  bool sound = true;
  std::string audioDevice;  ///< empty: the system's default
  bool pauseOnFocusLoss = true;

  /// What the window's focus events do to the game under these settings: with
  /// pauseOnFocusLoss, losing the focus pauses the application and regaining it resumes it.
  void ApplyFocusEvent(fw::Engine& engine, const SDL_Event& event) const;

  /// Applies the keys of one file over these values.
  void ApplyFile(const std::string& path);
  static PlayerSettings Load(const std::string& defaultsPath, const std::string& userPath);

  /// $XDG_CONFIG_HOME/freewheel/settings.json (~/.config when unset).
  static std::string UserPath();
  /// Remembers the window for the next run: writes these keys into the player's file and keeps
  /// every other key there. The file is replaced atomically (a full disk leaves the old one).
  static fw::Status RememberWindow(const std::string& userPath, int width, int height, bool fullscreen);
};
