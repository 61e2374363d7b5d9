// The freewheel executable: command line, logging, the engine's systems in their order, and the
// frame loop.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include "engine/audio/audio_system.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/debug/log_console.h"
#include "engine/device/android_bridge.h"
#include "engine/device/describe_device.h"
#include "engine/device/device_setup.h"
#include "engine/input/input.h"
#include "engine/net/network.h"
#include "engine/physics/physics.h"
#include "engine/platform/window.h"
#include "engine/profiling/frame_profiler.h"
#include "engine/render/presentation.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene_manager.h"
#include "engine/tween/tween_manager.h"
#include "engine/ui/ui_system.h"
#include "game/ads/ad_screenshots.h"
#include "game/ads/ad_session_script.h"
#include "game/platform/ad_services_setup.h"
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
  std::string startScene = "Scenes/Boot";
  app.add_flag("--headless", headless, "Run without a window, GPU or audio device at a fixed 60 frames per second");
  app.add_option("--seconds", seconds, "Stop after this much game time (0: run until quit)");
  app.add_option("--seed", seed, "Seed of the random generator (default: a fresh one, printed at start)");
  app.add_option("--data-dir", dataDir, "Folder of the saved progress");
  app.add_option("--state-dir", stateDir, "Folder of logs, screenshots and the event log");
  app.add_option("--assets", assetsDir, "Folder of the game's assets");
  app.add_flag("--development", development, "Run as a development build");
  app.add_option("--scene", startScene, "Scene to start in (build scene name or asset path)");
  bool openConsole = false;
  app.add_flag("--console", openConsole, "Open the in-game log console once the first scene is loaded");

  fw::PresentationSettings present;
  double profileSeconds = 0;
  app.add_option("--width", present.window.width, "Window width in pixels");
  app.add_option("--height", present.window.height, "Window height in pixels");
  app.add_option("--quality", present.qualityLevel, "Quality level to start with (0, 1 or 2)");
  app.add_option("--screenshot", present.screenshotPath, "Write a PNG of the frame shown at --screenshot-at");
  app.add_option("--screenshot-at", present.screenshotAtSeconds, "Game time of the screenshot, seconds (default 0)");
  app.add_flag("--exit-after-screenshot", present.exitAfterScreenshot, "Quit once the screenshot is written");
  app.add_option("--profile-time", profileSeconds,
                 "Run this much game time, then print the frame-time distribution, start-up time and peak memory");

  fw::DeviceOptions deviceOptions;
  bool printDevice = false;
  app.add_option("--device-profile", deviceOptions.profile,
                 "Run as the phone of this device profile (a file, or a name under <assets>/devices/)");
  app.add_flag("--print-device", printDevice, "Print every device value the game reads, then exit");
  app.add_flag("--offline", deviceOptions.offline, "Treat the internet as not reachable");

  fw::InputSettings inputSettings;
  app.add_option("--record-input", inputSettings.recordPath, "Record this run's input to a file (JSON lines)");
  app.add_option("--replay-input", inputSettings.replayPath, "Replay input recorded with --record-input");

  bool noSound = false;
  fw::AudioSettings audioSettings;
  app.add_flag("--no-sound", noSound, "Play no sound (the null audio device records what would play)");
  app.add_option("--audio-device", audioSettings.deviceName, "OpenAL output device name (default: the system's)");

  GameServiceOptions serviceOptions;
  int printEvents = 0;
  app.add_option("--probe-url", serviceOptions.probeUrl, "Address of the connectivity probe");
  app.add_option("--remote-config-url", serviceOptions.remoteConfigUrl,
                 "Address of the remote configuration (https:// or file://)");
  app.add_option("--event-upload-url", serviceOptions.eventUploadUrl, "Where analytics events are uploaded (https://)");
  app.add_option("--settings", serviceOptions.settingsPath, "Game settings file (default: <assets>/config/settings.json)");
  auto* printEventsOption =
      app.add_option("--print-events", printEvents, "Print the last N events of the event log (default 20), then exit")
          ->expected(0, 1);
  // Advertising: which simulated network profile, what the simulated viewer does, the decision records.
  AdServiceOptions adOptions;
  int printAds = 0;
  app.add_option("--ad-profile", adOptions.profile, "Ad network profile under <assets>/ads/ (healthy, low_fill, offline, slow, unruly)");
  app.add_option("--ad-viewer", adOptions.viewer, "What the simulated viewer does with an ad: watch, close-early, never or player");
  int adSessionRaces = 0;
  app.add_option("--ad-session", adSessionRaces, "Play this many scripted races of ad placements (headless runs of the ad layer)");
  std::string adScreenshots;
  app.add_option("--ad-screenshots", adScreenshots, "Window screenshots at seconds of real time, \"33:a.png,59:b.png\", then quit");
  auto* printAdsOption =
      app.add_option("--print-ads", printAds, "Print the last N ad decision records (default 20), then exit")->expected(0, 1);
  CLI11_PARSE(app, argc, argv);
  if (printEventsOption->count() > 0) return PrintEvents(stateDir, printEvents > 0 ? printEvents : 20);
  if (printAdsOption->count() > 0) return PrintAdDecisions(stateDir, printAds > 0 ? printAds : 20);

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
  // Index 0 is the boot scene, index 1 the game scene (the demo until the race exists).
  settings.buildScenes = {"Scenes/Boot", "Scenes/Demo"};

  auto wallStart = std::chrono::steady_clock::now();
  fw::Engine engine(settings);

  // System order is frame order: the device first (others read it at start-up), physics, the window
  // (pumps events) before input, the UI (builds its draw list in Render) before the renderer.
  fw::DeviceSystems device = fw::AddDeviceSystems(engine, deviceOptions);
  // Offline means no request leaves the machine at all, not only a reachability flag.
  if (deviceOptions.offline) fw::Network::SetOfflineOverride(true);
  if (printDevice) {
    fmt::print("{}", fw::DescribeDevice(*device.info, *device.bridge));
    fw::Log::Flush();
    return 0;
  }
  fw::AddPhysics(engine);
  present.headless = headless;
  present.screenshotFolder = stateDir + "/screenshots";
  if (fw::Status s = fw::AddWindowSystem(engine, present); !s) {
    fw::Log::Error("no window: {} (run with --headless to play without a display)", s.error());
    return 1;
  }
  fw::Input* input = fw::AddInput(engine, inputSettings);
  if (fw::Window* window = fw::GetWindow(engine))
    window->AddEventListener([input](const SDL_Event& e) { input->HandleEvent(e); });
  fw::UiSystem* ui = fw::AddUi(engine);
  fw::AddTweenSystem(engine);
  if (fw::Status s = fw::AddRendererSystem(engine, present); !s) {
    fw::Log::Error("no renderer: {}", s.error());
    return 1;
  }
  fw::Renderer* renderer = fw::GetRenderer(engine);
  renderer->SetUiDrawList(&ui->drawList());
  if (!headless) device.info->SetGraphicsDevice({renderer->deviceName(), {}, "OpenGLCore", renderer->videoMemoryMB()});
  audioSettings.nullDevice = headless || noSound;
  fw::AddAudio(engine, audioSettings);
  SetUpGameServices(engine, serviceOptions);
  SetUpAdServices(engine, adOptions);

  int startIndex = engine.scenes().BuildIndexOf(startScene);
  if (startIndex < 0) {  // a scene outside the build list (tools, experiments)
    auto scenes = engine.scenes().buildScenes();
    scenes.push_back(startScene);
    engine.scenes().SetBuildScenes(scenes);
    startIndex = static_cast<int>(scenes.size()) - 1;
  }
  if (fw::Status s = engine.scenes().LoadSceneNow(startIndex); !s) {
    fw::Log::Error("the first scene could not be loaded: {}", s.error());
    ShutDownAdServices();
    ShutDownGameServices();
    return 1;
  }
  if (adSessionRaces > 0) {
    auto* script = engine.world().CreateObject("Ad Session")->AddComponent<AdSessionScript>();
    script->races = adSessionRaces;
  }
  if (!adScreenshots.empty()) engine.world().CreateObject("Ad Screenshots")->AddComponent<AdScreenshots>()->shots = AdScreenshots::Parse(adScreenshots);
  if (openConsole)
    if (auto console = fw::LogConsole::Open(engine); !console) fw::Log::Warning("log console: {}", console.error());
  if (profileSeconds > 0)
    engine.RunFor(profileSeconds);
  else if (seconds > 0)
    engine.RunFor(seconds);
  else
    while (!engine.quitRequested()) engine.Frame();
  if (profileSeconds > 0) fmt::print("{}", fw::GetFrameProfiler(engine)->FormatReport());

  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  const fw::Time& t = engine.time();
  fmt::print("frames {} | fixed steps {} | scenes loaded {} | wall {:.3f} s | game {:.2f} s | game/wall {:.1f}x\n",
             t.frameCount, t.fixedStepCount, engine.scenes().scenesLoaded(), wall, t.time, wall > 0 ? t.time / wall : 0.0);
  ShutDownAdServices();
  ShutDownGameServices();
  fw::Log::Flush();
  return 0;
}
