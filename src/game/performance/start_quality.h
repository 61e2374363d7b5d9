#pragma once

namespace fw {
class Engine;
}

/// Applies the quality level the player asked for (settings or --quality), if any. Otherwise
/// the level is the device classifier's (QualityKiller) to choose, from its first frame. Every
/// start path calls it once before the first race is drawn: the loading splash, and the
/// executable when it starts in another scene. Main thread.
void ChooseStartQuality();

/// The device classifier as the boot scene carries it.
inline constexpr const char* kDeviceClassifierPrefab = "Performance/QualityKiller";

/// Starts the device classifier (a QualityKiller with its BlacklistDeviceChecker, kept across
/// scene loads, from kDeviceClassifierPrefab) unless one exists: for runs that start outside the boot scene, which carries
/// its own. Main thread.
void StartDeviceClassifier(fw::Engine& engine);
