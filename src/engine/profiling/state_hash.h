#pragma once
#include <cstdint>

namespace fw {

class Engine;

/// A fingerprint of the simulated state: frame and step counts, game time, and every object's
/// name, active flag, world position and rotation, bit for bit. Two runs that agree on it agree
/// on what the player would see; a replay is checked against its recording with it. Main
/// thread only; costs a walk over all objects.
uint64_t StateHash(Engine& engine);

}  // namespace fw
