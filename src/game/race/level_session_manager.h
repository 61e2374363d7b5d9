#pragma once

/// Whether the menu has been shown once since launch (reset with each engine). The level fly-over camera
/// only shows before that.
struct LevelSessionManager {
  static inline bool hasLevelStarted = false;
};
