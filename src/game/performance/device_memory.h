#pragma once
#include <optional>

namespace fw {
class Engine;
}

/// The device's memory in MB as the density rules read it (SystemInfo's figure: the phone's
/// under a profile, this machine's otherwise). Empty when the engine has no device systems, as
/// in tests that build a level bare; the rules then leave the level as it was authored.
std::optional<int> DeviceMemoryMB(fw::Engine& engine);
/// The saved level number (1 when none is saved).
int SavedLevelNumber(fw::Engine& engine);
