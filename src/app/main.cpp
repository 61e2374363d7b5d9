// The freewheel executable: command line, logging, the engine's systems in their order, and the
// frame loop.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include "app/player_settings.h"
#include "engine/audio/audio_system.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/debug/log_console.h"
#include "engine/device/android_bridge.h"
#include "engine/device/describe_device.h"
#include "engine/device/device_setup.h"
#include "engine/input/input.h"
#include "engine/input/input_replay.h"
#include "engine/net/network.h"
#include "engine/physics/physics.h"
#include "engine/platform/window.h"
#include "engine/profiling/frame_profiler.h"
#include "engine/profiling/state_hash.h"
#include "engine/render/presentation.h"
#include "engine/render/quality_settings.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene_manager.h"
#include "engine/tween/tween_manager.h"
#include "engine/ui/ui_system.h"
#include "game/ads/ad_screenshots.h"
#include "game/ads/ad_session_script.h"
#include "game/platform/ad_services_setup.h"
#include "game/opponents/race_simulator.h"
#include "game/platform/game_services_setup.h"
#include "game/race/race_session.h"

namespace {

namespace fs = std::filesystem;

volatile sig_atomic_t g_interrupted = 0;
void OnInterrupt(int) { g_interrupted = 1; }

std::string XdgDir(const char* var, const char* fallback) {
  if (const char* v = std::getenv(var); v && *v) return std::string(v) + "/freewheel";
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : "/tmp") + "/" + fallback + "/freewheel";
}

// An installed binary keeps its assets at <prefix>/share/freewheel/assets beside <prefix>/bin;
// a binary in the build tree uses the checkout's.
std::string DefaultAssetsDir() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    fs::path installed = exe.parent_path().parent_path() / "share" / "freewheel" / "assets";
    if (fs::is_directory(installed, ec)) return installed.string();
  }
  return FW_ASSETS_DIR;
}

// Usage errors are the caller's to fix: one line and exit 2, as command-line tools do.
int UsageError(const std::string& message) {
  fmt::print(stderr, "freewheel: {} (--help lists the options)\n", message);
  return 2;
}

// The request was understood but cannot be carried out: one line and exit 1.
int Failure(const std::string& message) {
  fmt::print(stderr, "freewheel: {}\n", message);
  return 1;
}

CLI::Validator Positive() {
  return CLI::Validator(
      [](std::string& s) -> std::string {
        char* end = nullptr;
        double v = std::strtod(s.c_str(), &end);
        if (end == s.c_str() || *end != '\0') return "expects a number, got \"" + s + "\"";
        return v > 0 ? std::string() : "must be greater than 0, got " + s;
      },
      "> 0");
}

CLI::Validator NotNegative() {
  return CLI::Validator(
      [](std::string& s) -> std::string {
        char* end = nullptr;
        double v = std::strtod(s.c_str(), &end);
        if (end == s.c_str() || *end != '\0') return "expects a number, got \"" + s + "\"";
        return v >= 0 ? std::string() : "must not be negative, got " + s;
      },
      ">= 0");
}

std::string ListDeviceProfiles(const std::string& assetsDir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(fs::path(assetsDir) / "devices", ec))
    if (e.path().extension() == ".json") names.push_back(e.path().stem().string());
  std::sort(names.begin(), names.end());
  return names.empty() ? std::string("none") : fmt::format("{}", fmt::join(names, ", "));
}

fs::file_time_type WriteTimeOf(const std::string& path) {
  std::error_code ec;
  auto t = fs::last_write_time(path, ec);
  return ec ? fs::file_time_type::min() : t;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Freewheel: a first-person BMX race"};
  app.set_version_flag("--version", std::string("freewheel ") + FW_VERSION);
  bool headless = false;
  double seconds = 0;
  uint64_t seed = 0;
  std::string dataDir = XdgDir("XDG_DATA_HOME", ".local/share");
  std::string stateDir = XdgDir("XDG_STATE_HOME", ".local/state");
  std::string assetsDir = DefaultAssetsDir();
  bool development = FW_DEVELOPMENT_BUILD;
  std::string startScene = "Scenes/Boot";
  app.add_flag("--headless", headless, "Run without a window, GPU or audio device at a fixed 60 frames per second");
  app.add_option("--seconds", seconds, "Stop after this much game time (left out: run until quit or Ctrl-C)")
      ->check(Positive());
  app.add_option("--seed", seed, "Seed of the random generator (default: a fresh one, printed at start)")
      ->check(NotNegative());
  app.add_option("--data-dir", dataDir, "Folder of the saved progress");
  app.add_option("--state-dir", stateDir, "Folder of logs, screenshots and the event log");
  app.add_option("--assets", assetsDir, "Folder of the game's assets");
  app.add_flag("--development", development, "Run as a development build");
  app.add_option("--scene", startScene, "Scene to start in (build scene name or asset path)");
  bool openConsole = false;
  app.add_flag("--console", openConsole, "Open the in-game log console once the first scene is loaded");
  std::string logLevel = "debug";
  app.add_option("--log-level", logLevel, "Lowest level written to the console (the log file keeps all)")
      ->check(CLI::IsMember({"debug", "warning", "error"}));

  fw::PresentationSettings present;
  double profileSeconds = 0;
  auto* widthOption = app.add_option("--width", present.window.width, "Window width in pixels")->check(Positive());
  auto* heightOption = app.add_option("--height", present.window.height, "Window height in pixels")->check(Positive());
  auto* qualityOption = app.add_option("--quality", present.qualityLevel, "Quality level to start with (0, 1 or 2)")
                            ->check(CLI::Range(0, static_cast<int>(fw::QualitySettings::Levels().size()) - 1));
  bool fullscreen = false, windowed = false;
  auto* fullscreenOption = app.add_flag("--fullscreen", fullscreen, "Start in full screen (F11 switches)");
  auto* windowedOption = app.add_flag("--windowed", windowed, "Start in a window (F11 switches)");
  fullscreenOption->excludes(windowedOption);
  auto* screenshotOption =
      app.add_option("--screenshot", present.screenshotPath, "Write a PNG of the frame shown at --screenshot-at");
  auto* screenshotAtOption =
      app.add_option("--screenshot-at", present.screenshotAtSeconds, "Game time of the screenshot, seconds (default 0)")
          ->check(NotNegative());
  auto* exitAfterOption =
      app.add_flag("--exit-after-screenshot", present.exitAfterScreenshot, "Quit once the screenshot is written");
  std::string screenshotAfter;
  auto* screenshotAfterOption = app.add_option(
      "--screenshot-after", screenshotAfter,
      "Count --screenshot-at from the first log line that reads this text (\"Hit\": a knocked rider) instead of the start");
  app.add_option("--profile-time", profileSeconds,
                 "Run this much game time, then print the frame-time distribution, start-up time and peak memory")
      ->check(Positive());

  fw::DeviceOptions deviceOptions;
  bool printDevice = false;
  app.add_option("--device-profile", deviceOptions.profile,
                 "Run as the phone of this device profile (a file, or a name under <assets>/devices/)");
  app.add_flag("--print-device", printDevice, "Print every device value the game reads, then exit");
  app.add_flag("--offline", deviceOptions.offline, "Treat the internet as not reachable and send no request");

  fw::InputSettings inputSettings;
  app.add_option("--record-input", inputSettings.recordPath, "Record this run's input and clock to a file (JSON lines)");
  app.add_option("--replay-input", inputSettings.replayPath,
                 "Replay a run recorded with --record-input, on its recorded clock and seed");

  bool noSound = false;
  fw::AudioSettings audioSettings;
  app.add_flag("--no-sound", noSound, "Play no sound (the null audio device records what would play)");
  auto* audioDeviceOption =
      app.add_option("--audio-device", audioSettings.deviceName, "OpenAL output device name (default: the system's)");

  GameServiceOptions serviceOptions;
  int printEvents = 20;
  app.add_option("--probe-url", serviceOptions.probeUrl, "Address of the connectivity probe");
  app.add_option("--remote-config-url", serviceOptions.remoteConfigUrl,
                 "Address of the remote configuration (https:// or file://)");
  app.add_option("--event-upload-url", serviceOptions.eventUploadUrl, "Where analytics events are uploaded (https://)");
  app.add_option("--settings", serviceOptions.settingsPath, "Game settings file (default: <assets>/config/settings.json)");
  auto* printEventsOption =
      app.add_option("--print-events", printEvents, "Print the last N events of the event log (default 20), then exit")
          ->expected(0, 1)
          ->check(Positive());
  RaceOptions raceOptions;
  app.add_flag("--autoplay", raceOptions.autoplay, "A bot rides every race through the touch input");
  app.add_flag("--chase-camera", raceOptions.chaseCamera, "See the race from behind the player (a developer's view)");
  app.add_option("--autoplay-skill", raceOptions.skill, "The bot's skill, 0 to 1 (default 0.8)")->check(CLI::Range(0.0, 1.0));
  app.add_option("--level", raceOptions.startLevel, "Start on this level (saved as the player's level)")
      ->check(CLI::PositiveNumber);
  app.add_flag("--exit-after-race", raceOptions.exitAfterRace, "Quit once the race is won");
  app.add_option("--races", raceOptions.races, "With --autoplay: ride this many races back to back, then quit")
      ->check(CLI::PositiveNumber);
  // Advertising: which simulated network profile, what the simulated viewer does, the decision records.
  AdServiceOptions adOptions;
  int printAds = 20;
  app.add_option("--ad-profile", adOptions.profile, "Ad network profile under <assets>/ads/ (healthy, low_fill, offline, slow, unruly)");
  app.add_option("--ad-viewer", adOptions.viewer, "What the simulated viewer does with an ad: watch, close-early, never or player");
  int adSessionRaces = 0;
  app.add_option("--ad-session", adSessionRaces, "Play this many scripted races of ad placements (headless runs of the ad layer)");
  std::string adScreenshots;
  app.add_option("--ad-screenshots", adScreenshots, "Window screenshots at seconds of real time, \"33:a.png,59:b.png\", then quit");
  auto* printAdsOption =
      app.add_option("--print-ads", printAds, "Print the last N ad decision records (default 20), then exit")->expected(0, 1)->check(Positive());
  // The balance simulator: many headless races with the bot, a table and a report.
  bool simulate = false;
  std::string simLevels = "1-20", simSkills = "perfect,average,weak", simOut = "simulation";
  int simSeeds = 10;
  app.add_flag("--simulate", simulate, "Run headless races with the bot and write DIR/races.csv and a balance report");
  app.add_option("--levels", simLevels, "Levels to simulate, e.g. 1-20 or 1,3,5-7 (default 1-20)");
  app.add_option("--skills", simSkills, "Bot skills to simulate: perfect, average, weak (default all three)");
  app.add_option("--seeds", simSeeds, "Races per level and skill, seeds 1..N (default 10)")->check(CLI::PositiveNumber);
  app.add_option("--out", simOut, "Folder of the simulation's table and report (default ./simulation)");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) return app.exit(e);  // --help, --version
    return UsageError(e.what());
  }

  // Options that are each fine but do not go together.
  bool timed = seconds > 0 || profileSeconds > 0;
  double runSeconds = profileSeconds > 0 ? profileSeconds : seconds;
  if (headless && screenshotOption->count())
    return UsageError("--screenshot needs a window: a headless run draws no picture");
  if ((screenshotAtOption->count() || exitAfterOption->count() || screenshotAfterOption->count()) &&
      !screenshotOption->count())
    return UsageError("--screenshot-at, --screenshot-after and --exit-after-screenshot need --screenshot");
  if (screenshotAfterOption->count() && screenshotAfter.empty())
    return UsageError("--screenshot-after needs the text of a log line");
  if (screenshotOption->count() && !screenshotAfterOption->count() && timed && present.screenshotAtSeconds > runSeconds)
    return UsageError(fmt::format("--screenshot-at {} is after the end of the run ({} s)", present.screenshotAtSeconds,
                                  runSeconds));
  if (printEventsOption->count() > 0) return PrintEvents(stateDir, printEvents);
  if (printAdsOption->count() > 0) return PrintAdDecisions(stateDir, printAds);
  if (simulate) {
    auto levels = RaceSimulator::ParseLevels(simLevels);
    if (!levels) return UsageError("--" + levels.error());
    auto skills = RaceSimulator::ParseSkills(simSkills);
    if (!skills) return UsageError("--" + skills.error());
    fw::LogSettings quiet;
    quiet.consoleLevel = fw::LogLevel::Error;
    fw::Log::Configure(quiet);
    SimulationRequest request{assetsDir, levels.value(), skills.value(), simSeeds, simOut, 300,
                              (fs::path(assetsDir).parent_path() / "tools" / "balance_report.py").string()};
    return RaceSimulator::Run(request);
  }

  // Files named on the command line: a missing one is a failure, not a silent fallback.
  std::error_code ec;
  if (!inputSettings.replayPath.empty() && !fs::is_regular_file(inputSettings.replayPath, ec))
    return Failure(fmt::format("--replay-input {}: no such file", inputSettings.replayPath));
  if (!inputSettings.recordPath.empty()) {
    fs::path folder = fs::path(inputSettings.recordPath).parent_path();
    if (!folder.empty() && !fs::is_directory(folder, ec))
      return Failure(fmt::format("--record-input {}: the folder {} does not exist", inputSettings.recordPath, folder.string()));
  }
  if (!serviceOptions.settingsPath.empty() && !fs::is_regular_file(serviceOptions.settingsPath, ec))
    return Failure(fmt::format("--settings {}: no such file", serviceOptions.settingsPath));
  if (!deviceOptions.profile.empty()) {
    std::string path = fw::ResolveDeviceProfilePath(deviceOptions.profile, assetsDir);
    if (!fs::is_regular_file(path, ec))
      return UsageError(fmt::format("--device-profile {}: no such profile file or name (profiles: {})",
                                    deviceOptions.profile, ListDeviceProfiles(assetsDir)));
    if (auto profile = fw::DeviceProfile::Load(path); !profile)
      return Failure(fmt::format("--device-profile: {}", profile.error()));
  }

  fs::create_directories(stateDir, ec);
  fw::LogSettings logSettings;
  logSettings.filePath = ec ? std::string() : stateDir + "/freewheel.log";
  logSettings.consoleLevel = logLevel == "error" ? fw::LogLevel::Error
                             : logLevel == "warning" ? fw::LogLevel::Warning
                                                     : fw::LogLevel::Debug;
  fw::Log::Configure(logSettings);

  // The player's settings, under what the command line says.
  std::string playerSettingsPath = PlayerSettings::UserPath();
  PlayerSettings player = PlayerSettings::Load(assetsDir + "/config/player_settings.json", playerSettingsPath);
  if (!widthOption->count()) present.window.width = player.windowWidth;
  if (!heightOption->count()) present.window.height = player.windowHeight;
  present.window.fullscreen = fullscreenOption->count() ? true : windowedOption->count() ? false : player.fullscreen;
  // Only a remembered size is fitted to the display; one asked for on the command line is kept.
  bool sizeFromCommandLine = widthOption->count() || heightOption->count();
  present.window.fitToDisplay = !sizeFromCommandLine;
  if (!qualityOption->count()) present.qualityLevel = player.quality;
  if (!audioDeviceOption->count()) audioSettings.deviceName = player.audioDevice;
  if (!player.sound) noSound = true;

  // A replay runs on the recorded seed unless told otherwise.
  if (!inputSettings.replayPath.empty())
    if (auto recorded = fw::InputReplay::ReadSeed(inputSettings.replayPath)) {
      if (!app.count("--seed")) seed = *recorded;
      else if (seed != *recorded)
        fw::Log::Warning("--seed {} is not the recording's seed {}: the replay will not repeat the recorded run", seed,
                         *recorded);
    }
  if (!app.count("--seed") && inputSettings.replayPath.empty()) seed = fw::Random::FreshSeed();
  fw::Log::Debug("freewheel {} starting, seed {}, assets from {}", FW_VERSION, seed, assetsDir);
  if (headless && !timed) fw::Log::Debug("headless with no --seconds: running until Ctrl-C");

  // Ctrl-C and a polite kill end the run as closing the window does: summary line, exit 0.
  // Installed before SDL starts, so SDL leaves these signals to us in a window as well.
  struct sigaction onInterrupt {};
  onInterrupt.sa_handler = OnInterrupt;
  sigemptyset(&onInterrupt.sa_mask);
  sigaction(SIGINT, &onInterrupt, nullptr);
  sigaction(SIGTERM, &onInterrupt, nullptr);

  fw::EngineSettings settings;
  settings.assetsDir = assetsDir;
  settings.dataDir = dataDir;
  settings.stateDir = stateDir;
  settings.seed = seed;
  settings.headless = headless;
  settings.developmentBuild = development;
  // A replay runs on the manual clock, which the recording steps frame by frame, in a window too.
  settings.manualFrameSeconds = headless || !inputSettings.replayPath.empty() ? 1.0 / 60.0 : 0.0;
  // Index 0 is the boot scene, index 1 the game scene (restart and home reload it).
  settings.buildScenes = {"Scenes/Boot", "Scenes/Game", "Scenes/Demo"};

  auto wallStart = std::chrono::steady_clock::now();
  fw::Engine engine(settings);
  deviceOptions.info.requestedQualityLevel = present.qualityLevel;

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
  // Headless, only --profile-time reads the draw statistics; without it a frame culls nothing.
  present.headlessStatistics = profileSeconds > 0;
  present.screenshotFolder = stateDir + "/screenshots";
  if (fw::Status s = fw::AddWindowSystem(engine, present); !s) {
    fw::Log::Error("no window: {} (run with --headless to play without a display)", s.error());
    return 1;
  }
  fw::Input* input = fw::AddInput(engine);
  if (!inputSettings.replayPath.empty())
    if (fw::Status s = input->StartReplay(inputSettings.replayPath); !s)
      return Failure(fmt::format("--replay-input: {}", s.error()));
  if (!inputSettings.recordPath.empty())
    if (fw::Status s = input->StartRecording(inputSettings.recordPath); !s)
      return Failure(fmt::format("--record-input: {}", s.error()));
  fw::Window* window = fw::GetWindow(engine);
  if (window)
    window->AddEventListener([input, &engine, player](const SDL_Event& e) {
      input->HandleEvent(e);
      player.ApplyFocusEvent(engine, e);
    });
  fw::UiSystem* ui = fw::AddUi(engine);
  fw::AddTweenSystem(engine);
  fs::file_time_type screenshotBefore = WriteTimeOf(present.screenshotPath);
  // A moment of the race (a hit, a finish) comes at no fixed time: its log line starts the count.
  std::string deferredShot;
  if (!screenshotAfter.empty()) deferredShot = std::exchange(present.screenshotPath, std::string());
  if (fw::Status s = fw::AddRendererSystem(engine, present); !s) {
    fw::Log::Error("no renderer: {}", s.error());
    return 1;
  }
  fw::Renderer* renderer = fw::GetRenderer(engine);
  renderer->SetUiDrawList(&ui->drawList());
  // Only --profile-time's counting looks at the UI's triangles when there is no window.
  if (headless && profileSeconds <= 0) ui->SetBuildsDrawList(false);
  if (!headless) device.info->SetGraphicsDevice({renderer->deviceName(), {}, "OpenGLCore", renderer->videoMemoryMB()});
  audioSettings.nullDevice = headless || noSound;
  fw::AddAudio(engine, audioSettings);
  SetUpGameServices(engine, serviceOptions);
  RaceSession::Install(engine, raceOptions);
  RaceSession::SetFinishListener([&engine, headless](const RaceResult& r) {
    if (headless) fmt::print("{}\n", r.ToLine());
    fw::Log::Debug("{}", r.ToLine());
    RaceSession::AfterWin(engine);
  });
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

  std::atomic<bool> shotLineSeen{false};
  int shotListener = -1;
  if (!deferredShot.empty())
    shotListener = fw::Log::AddListener([&shotLineSeen, &screenshotAfter](const fw::LogRecord& r) {
      if (r.message == screenshotAfter) shotLineSeen.store(true, std::memory_order_relaxed);
    }, /*includeGatedDebug=*/true);

  double end = engine.time().time + runSeconds;
  // A frozen time scale would never reach the end: bound by real frames as well.
  uint64_t frameGuard = engine.time().frameCount + static_cast<uint64_t>(runSeconds * 1000.0) + 1000;
  while (!engine.quitRequested() && !g_interrupted) {
    if (timed && (engine.time().time + 1e-9 >= end || engine.time().frameCount >= frameGuard)) break;
    engine.Frame();
    if (shotListener >= 0 && shotLineSeen.load(std::memory_order_relaxed)) {
      fw::Log::RemoveListener(shotListener);
      shotListener = -1;
      fw::Log::Debug("screenshot: \"{}\" seen at {:.2f} s; the screenshot follows {:.2f} s later", screenshotAfter,
                     engine.time().time, present.screenshotAtSeconds);
      renderer->ScheduleScreenshot(deferredShot, engine.time().time + present.screenshotAtSeconds,
                                   present.exitAfterScreenshot);
    }
  }
  if (shotListener >= 0) fw::Log::RemoveListener(shotListener);
  if (g_interrupted) fw::Log::Debug("interrupted: ending the run");
  if (profileSeconds > 0) fmt::print("{}", fw::GetFrameProfiler(engine)->FormatReport());

  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  const fw::Time& t = engine.time();
  fmt::print("frames {} | fixed steps {} | scenes loaded {} | wall {:.3f} s | game {:.2f} s | game/wall {:.1f}x | state {:016x}\n",
             t.frameCount, t.fixedStepCount, engine.scenes().scenesLoaded(), wall, t.time, wall > 0 ? t.time / wall : 0.0,
             fw::StateHash(engine));
  if (window) {
    int w = 0, h = 0;
    SDL_GetWindowSize(window->handle(), &w, &h);
    // A size asked for once on the command line is not the player's window for the next run.
    if (sizeFromCommandLine) w = player.windowWidth, h = player.windowHeight;
    if (fw::Status s = PlayerSettings::RememberWindow(playerSettingsPath, w, h, window->fullscreen()); !s)
      fw::Log::Warning("player settings: {}", s.error());
  }
  int adStatus = ShutDownAdServices();
  ShutDownGameServices();
  fw::Log::Flush();
  if (present.exitAfterScreenshot && !g_interrupted) {
    const std::string& shot = deferredShot.empty() ? present.screenshotPath : deferredShot;
    fs::file_time_type after = WriteTimeOf(shot);
    if (after == fs::file_time_type::min() || after == screenshotBefore)
      return Failure(fmt::format("--screenshot {}: the screenshot was not written{}", shot,
                                 deferredShot.empty() || shotLineSeen ? " (see the log above)"
                                                                      : fmt::format(" (no log line read \"{}\")", screenshotAfter)));
  }
  return adStatus;
}
