// The freewheel executable: command line, logging set-up, and the frame loop.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include "engine/audio/audio_system.h"
#include "engine/core/engine.h"
#include "engine/tween/tween_manager.h"
#include "engine/core/log.h"
#include "engine/device/android_bridge.h"
#include "engine/device/describe_device.h"
#include "engine/device/device_setup.h"
#include "engine/scene/scene_manager.h"
#include "game/platform/game_services_setup.h"

namespace {

std::string XdgDir(const char* var, const char* fallback) {
  if (const char* v = std::getenv(var); v && *v) return std::string(v) + "/freewheel";
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : "/tmp") + "/" + fallback + "/freewheel";
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Freewheel: a first-person BMX race"};
  bool headless = false;
  double seconds = 0;
  uint64_t seed = 0;
  std::string dataDir = XdgDir("XDG_DATA_HOME", ".local/share");
  std::string stateDir = XdgDir("XDG_STATE_HOME", ".local/state");
  std::string assetsDir = FW_ASSETS_DIR;
  bool development = FW_DEVELOPMENT_BUILD;
  app.add_flag("--headless", headless, "Run without a window, GPU or audio device at a fixed 60 frames per second");
  app.add_option("--seconds", seconds, "Stop after this much game time (0: run until quit)");
  app.add_option("--seed", seed, "Seed of the random generator (default: a fresh one, printed at start)");
  app.add_option("--data-dir", dataDir, "Folder of the saved progress");
  app.add_option("--state-dir", stateDir, "Folder of logs and the event log");
  app.add_option("--assets", assetsDir, "Folder of the game's assets");
  app.add_flag("--development", development, "Run as a development build");
  fw::DeviceOptions deviceOptions;
  bool printDevice = false;
  app.add_option("--device-profile", deviceOptions.profile,
                 "Run as the phone of this device profile (a file, or a name under <assets>/devices/)");
  app.add_flag("--print-device", printDevice, "Print every device value the game reads, then exit");
  app.add_flag("--offline", deviceOptions.offline, "Treat the internet as not reachable");
  GameServiceOptions serviceOptions;
  int printEvents = 0;
  app.add_option("--probe-url", serviceOptions.probeUrl, "Address of the connectivity probe");
  app.add_option("--remote-config-url", serviceOptions.remoteConfigUrl, "Address of the remote configuration (https:// or file://)");
  app.add_option("--event-upload-url", serviceOptions.eventUploadUrl, "Where analytics events are uploaded (https://)");
  app.add_option("--settings", serviceOptions.settingsPath, "Game settings file (default: <assets>/config/settings.json)");
  auto* printEventsOption = app.add_option("--print-events", printEvents, "Print the last N events of the event log, then exit")
                                ->expected(0, 1)
                                ->default_val(20);
  bool noSound = false;
  std::string audioDevice;
  app.add_flag("--no-sound", noSound, "Play no sound (the null audio device records what would play)");
  app.add_option("--audio-device", audioDevice, "OpenAL output device name (default: the system's)");
  CLI11_PARSE(app, argc, argv);
  if (printEventsOption->count() > 0) return PrintEvents(stateDir, printEvents > 0 ? printEvents : 20);

  std::error_code ec;
  std::filesystem::create_directories(stateDir, ec);
  fw::LogSettings logSettings;
  logSettings.filePath = ec ? std::string() : stateDir + "/freewheel.log";
  fw::Log::Configure(logSettings);

  if (!app.count("--seed")) seed = fw::Random::FreshSeed();
  fw::Log::Debug("freewheel {} starting, seed {}", FW_VERSION, seed);

  fw::EngineSettings settings;
  settings.assetsDir = assetsDir;
  settings.dataDir = dataDir;
  settings.stateDir = stateDir;
  settings.seed = seed;
  settings.headless = headless;
  settings.developmentBuild = development;
  settings.manualFrameSeconds = headless ? 1.0 / 60.0 : 0.0;
  settings.buildScenes = {"Scenes/Boot", "Scenes/Game"};

  auto wallStart = std::chrono::steady_clock::now();
  fw::Engine engine(settings);
  fw::DeviceSystems device = fw::AddDeviceSystems(engine, deviceOptions);
  if (printDevice) {
    fmt::print("{}", fw::DescribeDevice(*device.info, *device.bridge));
    fw::Log::Flush();
    return 0;
  }
  fw::AddTweenSystem(engine);
  fw::AudioSettings audioSettings;
  audioSettings.nullDevice = headless || noSound;
  audioSettings.deviceName = audioDevice;
  fw::AddAudio(engine, audioSettings);
  SetUpGameServices(engine, serviceOptions);
  if (fw::Status s = engine.scenes().LoadSceneNow(0); !s) {
    fw::Log::Error("the first scene could not be loaded: {}", s.error());
    ShutDownGameServices();
    return 1;
  }
  if (seconds > 0)
    engine.RunFor(seconds);
  else
    while (!engine.quitRequested()) engine.Frame();

  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  const fw::Time& t = engine.time();
  fmt::print("frames {} | fixed steps {} | scenes loaded {} | wall {:.3f} s | game {:.2f} s | game/wall {:.1f}x\n",
             t.frameCount, t.fixedStepCount, engine.scenes().scenesLoaded(), wall, t.time, wall > 0 ? t.time / wall : 0.0);
  ShutDownGameServices();
  fw::Log::Flush();
  return 0;
}
