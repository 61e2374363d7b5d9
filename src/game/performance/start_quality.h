#pragma once

namespace fw {
class Engine;
}

class CheckMemoryState;

/// Applies the quality level the player asked for (settings or --quality), if any. Otherwise
/// the level is the device classifier's (QualityKiller) to choose, from its first frame. Every
/// start path calls it once before the first race is drawn: the loading splash, and the
/// executable when it starts in another scene. Main thread.
void ChooseStartQuality();

/// The memory watchdog and the device classifier as the boot scene carries them.
inline constexpr const char* kMemoryWatchdogPrefab = "Performance/MemoryWatchdog";
inline constexpr const char* kDeviceClassifierPrefab = "Performance/QualityKiller";

/// The run's memory watchdog (MemoryAdvisor and CheckMemoryState, kept across scene loads, from
/// kMemoryWatchdogPrefab), started unless one exists. Main thread.
CheckMemoryState* StartMemoryWatchdog(fw::Engine& engine);

/// Starts the memory watchdog and then the device classifier (a QualityKiller with its
/// BlacklistDeviceChecker, kept across scene loads, from kDeviceClassifierPrefab), each unless
/// one exists: for runs that start outside the boot scene, which carries its own. The watchdog
/// comes first so that its first check is in before the classifier reads it. Main thread.
void StartDeviceClassifier(fw::Engine& engine);
