#pragma once

/// Process-wide: whether the menu has been shown once since launch. The level fly-over camera
/// only shows before that.
struct LevelSessionManager {
  static inline bool hasLevelStarted = false;
};
