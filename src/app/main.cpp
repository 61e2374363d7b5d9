// The freewheel executable: command line, logging, the engine's systems in their order, and the
// frame loop.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <optional>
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
#include "engine/scene/scene_loader.h"
#include "engine/scene/scene_manager.h"
#include "engine/setup/engine_builder.h"
#include "engine/tween/tween_manager.h"
#include "engine/ui/ui_system.h"
#include "game/ads/ad_screenshots.h"
#include "game/ads/ad_session_script.h"
#include "game/platform/ad_services_setup.h"
#include "game/opponents/race_simulator.h"
#include "game/performance/check_memory_state.h"
#include "game/performance/quality_killer.h"
#include "game/performance/start_quality.h"
#include "game/platform/game_services_setup.h"
#include "game/race/race_session.h"
#include "game/telemetry/firebase_manager.h"

namespace {

namespace fs = std::filesystem;

// The signal handler does nothing but this store, because very little else is allowed inside one.
// RunFrames reads the flag between frames, so a signal lets the current frame finish, and Report
// reads it to excuse a screenshot that was not written.
volatile sig_atomic_t g_interrupted = 0;
void OnInterrupt(int) { g_interrupted = 1; }

// A variable that is set but empty counts as unset. With XDG_DATA_HOME=/d the result is
// /d/freewheel; without it and with HOME=/home/u the fallback ".local/share" gives
// /home/u/.local/share/freewheel. With no usable HOME either, the folder lands under /tmp.
std::string XdgDir(const char* var, const char* fallback) {
  if (const char* v = std::getenv(var); v && *v) return std::string(v) + "/freewheel";
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : "/tmp") + "/" + fallback + "/freewheel";
}

// An installed binary keeps its assets at <prefix>/share/freewheel/assets beside <prefix>/bin;
// a binary in the build tree uses the checkout's.
std::string DefaultAssetsDir() {
  std::error_code ec;
  // The link names the running binary whatever the working folder is. For /usr/bin/freewheel the
  // two parent steps give /usr, so the folder looked for is /usr/share/freewheel/assets. If the
  // link cannot be read or that folder is not there, the path set at build time is used.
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

// CLI11 takes an empty string from a validator as "accepted" and other text as the error to show.
// The same convention holds for the validators below.
CLI::Validator Positive() {
  return CLI::Validator(
      [](std::string& s) -> std::string {
        char* end = nullptr;
        double v = std::strtod(s.c_str(), &end);
        // The end pointer must have moved and must stand at the end of the text. So "1e3" passes,
        // while an empty string and "5s" are refused.
        if (end == s.c_str() || *end != '\0') return "expects a number, got \"" + s + "\"";
        // A NaN compares false with 0, so "nan" is refused here along with zero and negative
        // numbers.
        return v > 0 ? std::string() : "must be greater than 0, got " + s;
      },
      "> 0");
}

// A whole number from `lo` to `hi`, said in words a player reads ("must be 1 or more, got 0"),
// not as a range up to the largest double.
CLI::Validator Whole(long long lo, long long hi = std::numeric_limits<int>::max()) {
  // The default upper limit stands for "no limit worth naming": Whole(1) reads "1 or more",
  // Whole(1, 16384) reads "from 1 to 16384". The text serves both as the help's type hint and in
  // the error messages.
  std::string want = hi == std::numeric_limits<int>::max() ? fmt::format("{} or more", lo) : fmt::format("from {} to {}", lo, hi);
  return CLI::Validator(
      [lo, hi, want](std::string& s) -> std::string {
        // strtoll sets errno on overflow but does not clear it on success, so a leftover value
        // would make a good number look out of range.
        errno = 0;
        char* end = nullptr;
        long long v = std::strtoll(s.c_str(), &end, 10);
        if (end == s.c_str() || *end != '\0') return fmt::format("must be a whole number {}, got \"{}\"", want, s);
        // On overflow strtoll returns the nearest limit of long long and sets ERANGE, so a number
        // with thirty digits is reported as out of range and not as bad text.
        if (errno == ERANGE || v < lo || v > hi) return fmt::format("must be {}, got {}", want, s);
        return std::string();
      },
      want);
}

// A number from `lo` to `hi`.
CLI::Validator Between(double lo, double hi) {
  std::string want = fmt::format("from {} to {}", lo, hi);
  return CLI::Validator(
      [lo, hi, want](std::string& s) -> std::string {
        char* end = nullptr;
        double v = std::strtod(s.c_str(), &end);
        if (end == s.c_str() || *end != '\0') return fmt::format("must be a number {}, got \"{}\"", want, s);
        // Written as a negated "inside the range" so that NaN, which fails both comparisons, is
        // refused. "v < lo || v > hi" would let it through.
        if (!(v >= lo && v <= hi)) return fmt::format("must be {}, got {}", want, s);
        return std::string();
      },
      want);
}

// Like Positive, but zero passes: both a seed of 0 and a screenshot at second 0 are valid
// requests.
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
  // With the error code a folder that cannot be opened gives an empty iteration instead of an
  // exception, and the caller's message then says "none".
  for (const auto& e : fs::directory_iterator(fs::path(assetsDir) / "devices", ec))
    if (e.path().extension() == ".json") names.push_back(e.path().stem().string());
  // Directory order is unspecified; sorting keeps the error message the same from run to run.
  std::sort(names.begin(), names.end());
  return names.empty() ? std::string("none") : fmt::format("{}", fmt::join(names, ", "));
}

// The smallest file time stands for "no such file or not readable". BuildGame takes the time
// before the run and Report takes it again after, and the two together tell a new screenshot from
// an old file at the same path.
fs::file_time_type WriteTimeOf(const std::string& path) {
  std::error_code ec;
  auto t = fs::last_write_time(path, ec);
  return ec ? fs::file_time_type::min() : t;
}


// Everything the command line says, with which of the options were given at all (an option
// left out falls back to the player's settings).
struct CommandLine {
  bool headless = false;
  double seconds = 0;
  uint64_t seed = 0;
  bool seedGiven = false;
  // These defaults are worked out when the struct is made, before parsing, so an option that is
  // left out keeps them.
  std::string dataDir = XdgDir("XDG_DATA_HOME", ".local/share");
  std::string stateDir = XdgDir("XDG_STATE_HOME", ".local/state");
  std::string assetsDir = DefaultAssetsDir();
  bool development = FW_DEVELOPMENT_BUILD;
  std::string startScene = "Scenes/Boot";
  bool openConsole = false;
  std::string logLevel = "debug";

  fw::PresentationSettings present;
  // A value alone cannot tell "typed" from "left at its default", as when someone types the
  // default width. PrepareRun needs the difference to know where the player's settings may fill
  // in.
  bool widthGiven = false, heightGiven = false, qualityGiven = false;
  bool fullscreen = false, windowed = false;
  bool screenshotGiven = false, screenshotTimingGiven = false, screenshotAfterGiven = false;
  std::string screenshotAfter;
  // Zero means no profile was asked for. The option's check refuses 0, so a typed value cannot be
  // mistaken for that.
  double profileSeconds = 0;
  std::string profileAfter;
  bool profileAfterGiven = false;

  fw::DeviceOptions deviceOptions;
  bool printDevice = false;
  fw::InputSettings inputSettings;
  bool noSound = false;
  fw::AudioSettings audioSettings;
  bool audioDeviceGiven = false;

  GameServiceOptions serviceOptions;
  int printEvents = 20;
  bool printEventsGiven = false;
  RaceOptions raceOptions;
  AdServiceOptions adOptions;
  int printAds = 20;
  bool printAdsGiven = false;
  int adSessionRaces = 0;
  std::string adScreenshots;

  bool simulate = false;
  std::string simLevels = "1-20", simSkills = "perfect,average,weak", simOut = "simulation";
  int simSeeds = 10;
  int simJobs = RaceSimulator::DefaultJobs();

  // Without either time the run has no end of its own, and RunFrames then ignores its time and
  // frame limits.
  bool timed() const { return seconds > 0 || profileSeconds > 0; }
  // The profile time wins when both are given: --seconds 60 with --profile-time 10 runs for 10
  // seconds.
  double runSeconds() const { return profileSeconds > 0 ? profileSeconds : seconds; }
  // One dimension is enough. With just --width the height still comes from the player's settings,
  // yet the size is neither fitted to the display nor remembered for the next run.
  bool sizeFromCommandLine() const { return widthGiven || heightGiven; }
};

// Fills `cl` from argv; an exit code when the run ends here (--help, --version, a usage error).
std::optional<int> ParseCommandLine(int argc, char** argv, CommandLine& cl) {
  // The options write straight into the fields of `cl`, so whatever is not typed keeps the default
  // from the struct. Option pointers are kept where it matters later whether the option was given
  // at all.
  CLI::App app{"Freewheel: a first-person BMX race"};
  app.set_version_flag("--version", std::string("freewheel ") + FW_VERSION);
  app.add_flag("--headless", cl.headless, "Run without a window, GPU or audio device at a fixed 60 frames per second");
  app.add_option("--seconds", cl.seconds, "Stop after this much game time (left out: run until quit or Ctrl-C)")
      ->check(Positive());
  auto* seedOption =
      app.add_option("--seed", cl.seed, "Seed of the random generator (default: a fresh one, printed at start)")
          ->check(NotNegative());
  app.add_option("--data-dir", cl.dataDir, "Folder of the saved progress");
  app.add_option("--state-dir", cl.stateDir, "Folder of logs, screenshots and the event log");
  app.add_option("--assets", cl.assetsDir, "Folder of the game's assets");
  app.add_flag("--development", cl.development, "Run as a development build");
  app.add_option("--scene", cl.startScene, "Scene to start in (build scene name or asset path)");
  app.add_flag("--console", cl.openConsole, "Open the in-game log console once the first scene is loaded");
  app.add_option("--log-level", cl.logLevel, "Lowest level written to the console (the log file keeps all)")
      ->check(CLI::IsMember({"debug", "warning", "error"}));

  fw::PresentationSettings& present = cl.present;
  auto* widthOption = app.add_option("--width", present.window.width, "Window width in pixels")->check(Whole(1, 16384));
  auto* heightOption = app.add_option("--height", present.window.height, "Window height in pixels")->check(Whole(1, 16384));
  // The upper limit follows the table of quality levels, so a table with three entries accepts 0
  // to 2. The help text names the numbers itself and has to be changed along with the table.
  auto* qualityOption = app.add_option("--quality", present.qualityLevel, "Quality level to start with (0, 1 or 2)")
                            ->check(Whole(0, static_cast<int>(fw::QualitySettings::Levels().size()) - 1));
  app.add_flag("--gles", present.window.openGlEs, "Draw through an OpenGL ES 3.0 context, as a phone does");
  auto* fullscreenOption = app.add_flag("--fullscreen", cl.fullscreen, "Start in full screen (F11 switches)");
  auto* windowedOption = app.add_flag("--windowed", cl.windowed, "Start in a window (F11 switches)");
  // CLI11 makes the exclusion mutual, so giving both is a usage error in either order. PrepareRun
  // can therefore test the two flags one after the other without a conflict.
  fullscreenOption->excludes(windowedOption);
  auto* screenshotOption =
      app.add_option("--screenshot", present.screenshotPath, "Write a PNG of the frame shown at --screenshot-at");
  auto* screenshotAtOption =
      app.add_option("--screenshot-at", present.screenshotAtSeconds, "Game time of the screenshot, seconds (default 0)")
          ->check(NotNegative());
  auto* exitAfterOption =
      app.add_flag("--exit-after-screenshot", present.exitAfterScreenshot, "Quit once the screenshot is written");
  auto* screenshotAfterOption = app.add_option(
      "--screenshot-after", cl.screenshotAfter,
      "Count --screenshot-at from the first log message that is exactly this text (\"Hit\": a knocked rider; \"autoplay: tap to start on level 3\": the bot's start) instead of the start");
  app.add_option("--profile-time", cl.profileSeconds,
                 "Run this much game time, then print the frame-time distribution, start-up time and peak memory")
      ->check(Positive());
  auto* profileAfterOption = app.add_option(
      "--profile-after", cl.profileAfter,
      "Start --profile-time at the first log message that is exactly this text (\"autoplay: tap to start on level 10\": the race) "
      "instead of the start");

  app.add_option("--device-profile", cl.deviceOptions.profile,
                 "Run as the phone of this device profile (a file, or a name under <assets>/devices/)");
  app.add_flag("--print-device", cl.printDevice, "Print every device value the game reads, then exit");
  app.add_flag("--offline", cl.deviceOptions.offline, "Treat the internet as not reachable and send no request");

  app.add_option("--record-input", cl.inputSettings.recordPath, "Record this run's input and clock to a file (JSON lines)");
  app.add_option("--replay-input", cl.inputSettings.replayPath,
                 "Replay a run recorded with --record-input, on its recorded clock and seed");

  app.add_flag("--no-sound", cl.noSound, "Play no sound (the null audio device records what would play)");
  auto* audioDeviceOption =
      app.add_option("--audio-device", cl.audioSettings.deviceName, "OpenAL output device name (default: the system's)");

  GameServiceOptions& serviceOptions = cl.serviceOptions;
  app.add_option("--probe-url", serviceOptions.probeUrl, "Address of the connectivity probe");
  app.add_option("--remote-config-url", serviceOptions.remoteConfigUrl,
                 "Address of the remote configuration (https:// or file://)");
  app.add_option("--event-upload-url", serviceOptions.eventUploadUrl, "Where analytics events are uploaded (https://)");
  app.add_option("--settings", serviceOptions.settingsPath, "Game settings file (default: <assets>/config/settings.json)");
  // The expected count of 0 to 1 lets the option stand alone, without a number. Whether it was
  // given is read from its count after parsing, not from the number.
  auto* printEventsOption =
      app.add_option("--print-events", cl.printEvents, "Print the last N events of the event log (default 20), then exit")
          ->expected(0, 1)
          ->check(Whole(1));
  RaceOptions& raceOptions = cl.raceOptions;
  app.add_flag("--autoplay", raceOptions.autoplay, "A bot rides every race through the touch input");
  app.add_flag("--chase-camera", raceOptions.chaseCamera, "See the race from behind the player (a developer's view)");
  app.add_option("--autoplay-skill", raceOptions.skill, "The bot's skill, 0 to 1 (default 0.8)")->check(Between(0.0, 1.0));
  // The transformer swaps the typed word for the enum value before it is stored. A new style needs
  // an entry in this map as well as in the help text.
  app.add_option("--autoplay-style", raceOptions.style,
                 "Who rides with --autoplay: bot (default), human (a finger with a person's delay and wobble), "
                 "human-swerve (that finger, turning away from the finish object after the line) or human-wander "
                 "(also riding off the road once)")
      ->transform(CLI::CheckedTransformer(std::map<std::string, AutoplayStyle>{{"bot", AutoplayStyle::Bot},
                                                                             {"human", AutoplayStyle::Human},
                                                                             {"human-swerve", AutoplayStyle::HumanSwerve},
                                                                             {"human-wander", AutoplayStyle::HumanWander}}));
  app.add_option("--level", raceOptions.startLevel, "Start on this level (saved as the player's level)")
      ->check(Whole(1));
  app.add_flag("--exit-after-race", raceOptions.exitAfterRace, "Quit once the race is won");
  app.add_option("--races", raceOptions.races, "With --autoplay: ride this many races back to back, then quit")
      ->check(Whole(1));
  // Advertising: which simulated network profile, what the simulated viewer does, the decision records.
  app.add_option("--ad-profile", cl.adOptions.profile, "Ad network profile under <assets>/ads/ (healthy, low_fill, offline, slow, unruly)");
  app.add_option("--ad-viewer", cl.adOptions.viewer, "What the simulated viewer does with an ad: watch, close-early, never or player");
  // Zero is accepted and means no session: BuildGame creates the script object for a count above
  // 0.
  app.add_option("--ad-session", cl.adSessionRaces, "Play this many scripted races of ad placements (headless runs of the ad layer)")->check(Whole(0));
  app.add_option("--ad-screenshots", cl.adScreenshots, "Window screenshots at seconds of real time, \"33:a.png,59:b.png\", then quit");
  auto* printAdsOption =
      app.add_option("--print-ads", cl.printAds, "Print the last N ad decision records (default 20), then exit")->expected(0, 1)->check(Whole(1));
  // The balance simulator: many headless races with the bot, a table and a report.
  app.add_flag("--simulate", cl.simulate, "Run headless races with the bot and write DIR/races.csv and a balance report");
  app.add_option("--levels", cl.simLevels, "Levels to simulate, e.g. 1-20 or 1,3,5-7 (default 1-20)");
  app.add_option("--skills", cl.simSkills, "Bot skills to simulate: perfect, average, weak (default all three)");
  app.add_option("--seeds", cl.simSeeds, "Races per level and skill, seeds 1..N (default 10)")->check(Whole(1));
  app.add_option("--jobs", cl.simJobs, "Races simulated side by side, each in a process (default: the cores)")
      ->check(Whole(1));
  app.add_option("--out", cl.simOut, "Folder of the simulation's table and report (default ./simulation)");
  // CLI11 reports --help and --version through the same exception as real errors, with the exit
  // code Success. Those print their text through app.exit and end with 0; the rest becomes the
  // one-line message with exit 2.
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) return app.exit(e);  // --help, --version
    return UsageError(e.what());
  }
  // The counts are meaningful only after the parse, and the options belong to `app`, which is gone
  // when this function returns. So what later steps need is copied into plain flags here.
  cl.seedGiven = seedOption->count() > 0;
  cl.widthGiven = widthOption->count() > 0;
  cl.heightGiven = heightOption->count() > 0;
  cl.qualityGiven = qualityOption->count() > 0;
  cl.screenshotGiven = screenshotOption->count() > 0;
  // One flag covers the three options that make sense only with --screenshot, so ValidateOptions
  // can refuse them with a single test.
  cl.screenshotTimingGiven = screenshotAtOption->count() || exitAfterOption->count() || screenshotAfterOption->count();
  cl.screenshotAfterGiven = screenshotAfterOption->count() > 0;
  cl.audioDeviceGiven = audioDeviceOption->count() > 0;
  cl.printEventsGiven = printEventsOption->count() > 0;
  cl.printAdsGiven = printAdsOption->count() > 0;
  cl.profileAfterGiven = profileAfterOption->count() > 0;
  return std::nullopt;
}

// Options that are each fine but do not go together.
std::optional<int> ValidateOptions(const CommandLine& cl) {
  if (cl.headless && cl.screenshotGiven) return UsageError("--screenshot needs a window: a headless run draws no picture");
  if (cl.screenshotTimingGiven && !cl.screenshotGiven)
    return UsageError("--screenshot-at, --screenshot-after and --exit-after-screenshot need --screenshot");
  // An empty text has to be refused here, since BuildGame and RunFrames read an empty string as
  // "option not given" and would quietly drop the request.
  if (cl.screenshotAfterGiven && cl.screenshotAfter.empty())
    return UsageError("--screenshot-after needs the text of a log line");
  if (cl.profileAfterGiven && cl.profileSeconds <= 0) return UsageError("--profile-after needs --profile-time");
  if (cl.profileAfterGiven && cl.profileAfter.empty()) return UsageError("--profile-after needs the text of a log line");
  // This can be checked only when the count starts with the run; after a log line the moment is
  // not known yet. With --seconds 10 a shot at 12 is refused and one at exactly 10 passes. A run
  // without a time limit has no end to compare with.
  if (cl.screenshotGiven && !cl.screenshotAfterGiven && cl.timed() && cl.present.screenshotAtSeconds > cl.runSeconds())
    return UsageError(fmt::format("--screenshot-at {} is after the end of the run ({} s)", cl.present.screenshotAtSeconds,
                                  cl.runSeconds()));
  return std::nullopt;
}

// Runs without building an engine here and without the player's settings: main calls it before
// PrepareRun, which is why it configures the log itself. The console then shows errors alone, so
// that the progress of many races does not drown in log lines.
int Simulate(const CommandLine& cl) {
  auto levels = RaceSimulator::ParseLevels(cl.simLevels);
  if (!levels) return UsageError("--" + levels.error());
  auto skills = RaceSimulator::ParseSkills(cl.simSkills);
  if (!skills) return UsageError("--" + skills.error());
  fw::LogSettings quiet;
  quiet.consoleLevel = fw::LogLevel::Error;
  fw::Log::Configure(quiet);
  // The report script is looked for beside the assets folder: with assets in /src/assets it is
  // /src/tools/balance_report.py.
  SimulationRequest request{cl.assetsDir, levels.value(), skills.value(), cl.simSeeds, cl.simOut, 300,
                            (fs::path(cl.assetsDir).parent_path() / "tools" / "balance_report.py").string()};
  request.jobs = cl.simJobs;
  return RaceSimulator::Run(request);
}

// Files named on the command line: a missing one is a failure, not a silent fallback.
std::optional<int> ValidateFiles(const CommandLine& cl) {
  // The error-code overloads keep a failed lookup, such as a folder without permission, from
  // throwing. It then counts as a missing file.
  std::error_code ec;
  const fw::InputSettings& input = cl.inputSettings;
  if (!input.replayPath.empty() && !fs::is_regular_file(input.replayPath, ec))
    return Failure(fmt::format("--replay-input {}: no such file", input.replayPath));
  if (!input.recordPath.empty()) {
    // A bare file name like "run.jsonl" has an empty parent and means the working folder, so there
    // is nothing to check. The recording file itself need not exist yet.
    fs::path folder = fs::path(input.recordPath).parent_path();
    if (!folder.empty() && !fs::is_directory(folder, ec))
      return Failure(fmt::format("--record-input {}: the folder {} does not exist", input.recordPath, folder.string()));
  }
  if (!cl.serviceOptions.settingsPath.empty() && !fs::is_regular_file(cl.serviceOptions.settingsPath, ec))
    return Failure(fmt::format("--settings {}: no such file", cl.serviceOptions.settingsPath));
  // The profile is loaded here to test it and the result is thrown away; the engine's device stage
  // gets the option as typed. This way a broken profile ends the run before logs, window or
  // services exist.
  if (!cl.deviceOptions.profile.empty()) {
    std::string path = fw::ResolveDeviceProfilePath(cl.deviceOptions.profile, cl.assetsDir);
    // Exit 2 and not 1, because the cure is to type another name, and the message lists the names
    // that can be typed.
    if (!fs::is_regular_file(path, ec))
      return UsageError(fmt::format("--device-profile {}: no such profile file or name (profiles: {})",
                                    cl.deviceOptions.profile, ListDeviceProfiles(cl.assetsDir)));
    if (auto profile = fw::DeviceProfile::Load(path); !profile)
      return Failure(fmt::format("--device-profile: {}", profile.error()));
  }
  return std::nullopt;
}

// The log, the player's settings under the command line, and the seed: what the run is built from.
void PrepareRun(CommandLine& cl, PlayerSettings& player, std::string& playerSettingsPath) {
  // The log is configured before the settings and the seed are read, so that messages about them
  // already follow the chosen levels and reach the log file.
  std::error_code ec;
  fs::create_directories(cl.stateDir, ec);
  fw::LogSettings logSettings;
  // If the state folder cannot be made the run goes on, and the log gets an empty path instead of
  // one that cannot be opened.
  logSettings.filePath = ec ? std::string() : cl.stateDir + "/freewheel.log";
  // The option's check admits three words, so whatever is neither "error" nor "warning" is "debug"
  // here.
  logSettings.consoleLevel = cl.logLevel == "error"     ? fw::LogLevel::Error
                             : cl.logLevel == "warning" ? fw::LogLevel::Warning
                                                        : fw::LogLevel::Debug;
  // A release build's debug lines stay off the console from the first one; the boot scene's
  // gate (and a tester's long press) decide from then on.
  logSettings.debugEnabled = cl.development;
  fw::Log::Configure(logSettings);

  playerSettingsPath = PlayerSettings::UserPath();
  player = PlayerSettings::Load(cl.assetsDir + "/config/player_settings.json", playerSettingsPath);
  fw::PresentationSettings& present = cl.present;
  // Width and height fall back one by one: with --width 800 and a remembered 1280 by 720 the
  // window is 800 by 720.
  if (!cl.widthGiven) present.window.width = player.windowWidth;
  if (!cl.heightGiven) present.window.height = player.windowHeight;
  present.window.fullscreen = cl.fullscreen ? true : cl.windowed ? false : player.fullscreen;
  // Only a remembered size is fitted to the display; one asked for on the command line is kept.
  present.window.fitToDisplay = !cl.sizeFromCommandLine();
  if (!cl.qualityGiven) present.qualityLevel = player.quality;
  if (!cl.audioDeviceGiven) cl.audioSettings.deviceName = player.audioDevice;
  // The player's switch can turn sound off but not on: --no-sound holds even when the player's
  // settings have sound. BuildGame turns this flag into the null audio device.
  if (!player.sound) cl.noSound = true;

  // A replay runs on the recorded seed unless told otherwise.
  const std::string& replay = cl.inputSettings.replayPath;
  // A seed typed on the command line wins over the recorded one, with a warning when they differ.
  // Otherwise the recorded seed is taken, since random choices must fall the same way for the
  // recorded input to fit them.
  if (!replay.empty())
    if (auto recorded = fw::InputReplay::ReadSeed(replay)) {
      if (!cl.seedGiven) cl.seed = *recorded;
      else if (cl.seed != *recorded)
        fw::Log::Warning("--seed {} is not the recording's seed {}: the replay will not repeat the recorded run", cl.seed,
                         *recorded);
    }
  // A replay gets no fresh seed even when none could be read from its file; the seed then stays at
  // its default of 0, so repeated runs still agree with each other.
  if (!cl.seedGiven && replay.empty()) cl.seed = fw::Random::FreshSeed();
  fw::Log::Debug("freewheel {} starting, seed {}, assets from {}", FW_VERSION, cl.seed, cl.assetsDir);
  if (cl.headless && !cl.timed()) fw::Log::Debug("headless with no --seconds: running until Ctrl-C");
}

// Call it after PrepareRun, which settles the seed. With the manual clock a frame advances by 1/60
// second, so at normal time scale --seconds 2 takes 120 frames however fast the machine is.
fw::EngineSettings EngineSettingsOf(const CommandLine& cl) {
  fw::EngineSettings settings;
  settings.assetsDir = cl.assetsDir;
  settings.dataDir = cl.dataDir;
  settings.stateDir = cl.stateDir;
  settings.seed = cl.seed;
  settings.headless = cl.headless;
  // The clock is manual in two cases: without a window, and in a replay. Otherwise the 0.0 leaves
  // the frame time to the real clock.
  settings.developmentBuild = cl.development;
  // A replay runs on the manual clock, which the recording steps frame by frame, in a window too.
  settings.manualFrameSeconds = cl.headless || !cl.inputSettings.replayPath.empty() ? 1.0 / 60.0 : 0.0;
  // Index 0 is the boot scene, index 1 the game scene (restart and home reload it).
  settings.buildScenes = {"Scenes/Boot", "Scenes/Game", "Scenes/Demo", "Scenes/FreeRide"};
  return settings;
}

// The device classifier's verdict and the reduction it would run, from the boot scene's own
// classifier, without a frame: nothing of the game starts.
std::string DescribeClassification(fw::Engine& engine) {
  // The memory watchdog as the boot scene has it, asked once, so the verdict sees the memory now.
  if (CheckMemoryState* watchdog = StartMemoryWatchdog(engine)) watchdog->CheckMemory();
  // Failures from here on become a line of the returned text, so --print-device still prints the
  // device values and ends with 0.
  auto spawned = engine.scenes().loader().InstantiatePrefab(kDeviceClassifierPrefab);
  if (!spawned) return fmt::format("classification: {}\n", spawned.error());
  QualityKiller* killer = spawned.value()->GetComponent<QualityKiller>();
  if (!killer) return fmt::format("classification: {} has no QualityKiller\n", kDeviceClassifierPrefab);
  // The verdict, the line and the planned chain below are read from the classifier after this
  // call, so it has to come first.
  killer->Classify();
  std::string out = fmt::format("classification: {}\nverdict: {}\n", killer->ClassificationLine(),
                                killer->IsWeak() ? "weak device" : "capable device");
  for (const std::string& step : killer->PlannedChain()) out += "chain: " + step + "\n";
  return out;
}

// Builds the device stage alone: no window, renderer, audio or physics. It relies on PrepareRun
// for the quality level, which may come from the player's settings.
int PrintDevice(const CommandLine& cl) {
  fw::Engine engine(EngineSettingsOf(cl));
  fw::DeviceOptions options = cl.deviceOptions;
  options.info.requestedQualityLevel = cl.present.qualityLevel;
  auto systems = fw::EngineBuilder().Device(options).Build(engine);
  fmt::print("{}", fw::DescribeDevice(*systems.value().device.info, *systems.value().device.bridge));
  fmt::print("{}", DescribeClassification(engine));
  fw::Log::Flush();
  return 0;
}

// One game run: the engine with its systems and the game's services, and what the frame loop
// and the report read.
struct GameRun {
  // Declared first, so it is destroyed last, after the other members. The log listeners of
  // RunFrames keep a reference to this struct, so it must stay in place while they are registered.
  std::unique_ptr<fw::Engine> engine;
  fw::EngineSystems systems;
  PlayerSettings player;
  std::string playerSettingsPath;
  std::chrono::steady_clock::time_point wallStart;
  // Write time of the screenshot file before the run, or the smallest file time when there was
  // none.
  fs::file_time_type screenshotBefore;
  // A moment of the race (a hit, a finish) comes at no fixed time: its log line starts the count.
  std::string deferredShot;
  // Atomic because a log listener sets it and the frame loop reads it, and a log line may be
  // written from a thread other than the loop's.
  std::atomic<bool> shotLineSeen{false};
  // -1 means no listener is registered. RunFrames sets it back after removing the listener, which
  // also keeps the request from being carried out twice.
  int shotListener = -1;
  std::atomic<bool> profileLineSeen{false};
  int profileListener = -1;
};

// The engine's systems in frame order, then the game's services and the first scene.
std::optional<int> BuildGame(CommandLine& cl, GameRun& run) {
  // A reference, not a copy: the changes below are made in the command line itself, and RunFrames
  // and Report read them there.
  fw::PresentationSettings& present = cl.present;
  present.headless = cl.headless;
  // Headless, only --profile-time reads the draw statistics; without it a frame culls nothing.
  present.headlessStatistics = cl.profileSeconds > 0;
  present.screenshotFolder = cl.stateDir + "/screenshots";
  // Has to come before the next line, which may empty the path; the time of an empty path would
  // say nothing about the old file.
  run.screenshotBefore = WriteTimeOf(present.screenshotPath);
  // With --screenshot-after the path is taken out of the presentation settings, so no shot is
  // planned from the start of the run. RunFrames hands it to the renderer once the log line has
  // been seen.
  if (!cl.screenshotAfter.empty()) run.deferredShot = std::exchange(present.screenshotPath, std::string());
  cl.audioSettings.nullDevice = cl.headless || cl.noSound;

  // Taken before the engine is made, so the wall time in the summary includes start-up and
  // loading, not just the frames.
  run.wallStart = std::chrono::steady_clock::now();
  run.engine = std::make_unique<fw::Engine>(EngineSettingsOf(cl));
  fw::Engine& engine = *run.engine;
  fw::EngineBuilder builder;
  builder.Device(cl.deviceOptions).Physics().Presentation(present).Input(cl.inputSettings).Ui().Tweens().Audio(
      cl.audioSettings);
  auto built = builder.Build(engine);
  if (!built) {
    // The failed stage is set when the build fails, so it can be read here. It decides which
    // option the message names; the exit code is 1 in these cases alike.
    switch (*builder.failedStage()) {
      case fw::EngineBuildStage::Window:
        fw::Log::Error("no window: {} (run with --headless to play without a display)", built.error());
        return 1;
      case fw::EngineBuildStage::InputReplay: return Failure(fmt::format("--replay-input: {}", built.error()));
      case fw::EngineBuildStage::InputRecording: return Failure(fmt::format("--record-input: {}", built.error()));
      case fw::EngineBuildStage::Renderer: fw::Log::Error("no renderer: {}", built.error()); return 1;
    }
  }
  run.systems = built.value();
  // There is no window in a headless run. The listener holds its own copy of the player's settings
  // as loaded, so later changes to run.player do not reach it. Input sees an event before the
  // focus handling does.
  if (fw::Window* window = run.systems.window)
    window->AddEventListener([input = run.systems.input, &engine, player = run.player](const SDL_Event& e) {
      input->HandleEvent(e);
      player.ApplyFocusEvent(engine, e);
    });

  // The game's services, the race session and the advertising are set up before the first scene
  // loads, so its objects find them in place. The shutdown in Report goes the other way round,
  // advertising first.
  SetUpGameServices(engine, cl.serviceOptions);
  RaceSession::Install(engine, cl.raceOptions);
  // A headless run prints the result to standard output, where a script can read it even when the
  // console log is restricted. The log gets it in both cases, and AfterWin then decides how the
  // run goes on.
  RaceSession::SetFinishListener([&engine, headless = cl.headless](const RaceResult& r) {
    if (headless) fmt::print("{}\n", r.ToLine());
    fw::Log::Debug("{}", r.ToLine());
    RaceSession::AfterWin(engine);
  });
  SetUpAdServices(engine, cl.adOptions);

  int startIndex = engine.scenes().BuildIndexOf(cl.startScene);
  // The boot scene carries the device classifier and its splash applies the player's level;
  // any other first scene gets both here, before its first frame.
  if (startIndex != 0) {
    // A negative index, for a scene outside the build list, takes this path too. The quality is
    // chosen before LoadSceneNow below, so the scene loads with it.
    ChooseStartQuality();
    StartDeviceClassifier(engine);
  }
  if (startIndex < 0) {  // a scene outside the build list (tools, experiments)
    // This works on a copy of the list and sets it back whole. Appending leaves the boot and game
    // scenes at 0 and 1; with the four scenes of EngineSettingsOf the extra one gets index 4.
    auto scenes = engine.scenes().buildScenes();
    scenes.push_back(cl.startScene);
    engine.scenes().SetBuildScenes(scenes);
    startIndex = static_cast<int>(scenes.size()) - 1;
  }
  // Loads at once, so the objects made below join a world that already holds the first scene. On
  // failure the services are shut down here, because main returns without calling Report.
  if (fw::Status s = engine.scenes().LoadSceneNow(startIndex); !s) {
    fw::Log::Error("the first scene could not be loaded: {}", s.error());
    ShutDownAdServices();
    ShutDownGameServices();
    return 1;
  }
  if (cl.adSessionRaces > 0) {
    auto* script = engine.world().CreateObject("Ad Session")->AddComponent<AdSessionScript>();
    script->races = cl.adSessionRaces;
  }
  if (!cl.adScreenshots.empty())
    engine.world().CreateObject("Ad Screenshots")->AddComponent<AdScreenshots>()->shots = AdScreenshots::Parse(cl.adScreenshots);
  // A console that will not open costs a warning and not the run.
  if (cl.openConsole)
    if (auto console = fw::LogConsole::Open(engine); !console) fw::Log::Warning("log console: {}", console.error());
  return std::nullopt;
}

// The frame loop, until the run's time is up, the game quits or a signal arrives.
void RunFrames(const CommandLine& cl, GameRun& run) {
  fw::Engine& engine = *run.engine;
  // Registered after BuildGame, so a matching line written while the first scene loads does not
  // count. The message must equal the text exactly, and debug lines held back from the console
  // count as well. The listener just raises a flag; the loop does the work after the frame.
  if (!run.deferredShot.empty())
    run.shotListener = fw::Log::AddListener([&run, &cl](const fw::LogRecord& r) {
      if (r.message == cl.screenshotAfter) run.shotLineSeen.store(true, std::memory_order_relaxed);
    }, /*includeGatedDebug=*/true);

  if (!cl.profileAfter.empty())
    run.profileListener = fw::Log::AddListener([&run, &cl](const fw::LogRecord& r) {
      if (r.message == cl.profileAfter) run.profileLineSeen.store(true, std::memory_order_relaxed);
    }, /*includeGatedDebug=*/true);

  // While waiting for the profile's line the limit is wide: --profile-time 30 allows 10 * 30 + 120
  // = 420 seconds of game time. In a run without a time limit this is 0 and goes unused.
  double runSeconds = cl.runSeconds();
  // Waiting for the profile's line, the run is bounded all the same: it may never come.
  double end = engine.time().time + (run.profileListener >= 0 ? 10 * runSeconds + 120 : runSeconds);
  // A frozen time scale would never reach the end: bound by real frames as well.
  uint64_t frameGuard = engine.time().frameCount + static_cast<uint64_t>((end - engine.time().time) * 1000.0) + 1000;
  while (!engine.quitRequested() && !g_interrupted) {
    // The tiny margin absorbs the rounding of many added 1/60 steps, which could otherwise cost
    // one frame more. The guard allows 1000 frames per game second plus 1000: --seconds 10 stops
    // after 11000 frames at the latest, where 60 frames per second need 600.
    if (cl.timed() && (engine.time().time + 1e-9 >= end || engine.time().frameCount >= frameGuard)) break;
    engine.Frame();
    // Tested after the frame, so the frame that wrote the line is not part of the profile.
    if (run.profileListener >= 0 && run.profileLineSeen.load(std::memory_order_relaxed)) {
      fw::Log::RemoveListener(run.profileListener);
      run.profileListener = -1;
      fw::Log::Debug("profile: \"{}\" seen at {:.2f} s; profiling the next {:.2f} s", cl.profileAfter, engine.time().time,
                     runSeconds);
      // The frame times and the renderer's draw totals are cleared together, so both parts of the
      // report cover the same stretch.
      fw::GetFrameProfiler(engine)->Reset();
      run.systems.renderer->ResetTotals();
      // The wide waiting limit is replaced by the real one, counted from now: a line seen at 40 s
      // with --profile-time 30 ends the run at 70 s. The frame guard below moves with it.
      end = engine.time().time + runSeconds;
      frameGuard = engine.time().frameCount + static_cast<uint64_t>(runSeconds * 1000.0) + 1000;
    }
    if (run.shotListener >= 0 && run.shotLineSeen.load(std::memory_order_relaxed)) {
      fw::Log::RemoveListener(run.shotListener);
      run.shotListener = -1;
      fw::Log::Debug("screenshot: \"{}\" seen at {:.2f} s; the screenshot follows {:.2f} s later", cl.screenshotAfter,
                     engine.time().time, cl.present.screenshotAtSeconds);
      // The count starts at the current game time: a line seen at 12.5 s with --screenshot-at 2
      // gives a picture at 14.5 s.
      run.systems.renderer->ScheduleScreenshot(run.deferredShot, engine.time().time + cl.present.screenshotAtSeconds,
                                               cl.present.exitAfterScreenshot);
    }
  }
  // A listener whose line did not come is still registered. It refers to `run` and `cl`, which end
  // with main, so it has to go before they do.
  if (run.shotListener >= 0) fw::Log::RemoveListener(run.shotListener);
  // Still registered means the line was not seen, so the profiler was not reset and its figures
  // reach back to the start.
  if (run.profileListener >= 0) {
    fw::Log::RemoveListener(run.profileListener);
    fw::Log::Warning("--profile-after: no log line read \"{}\"; the profile covers the whole run", cl.profileAfter);
  }
  if (g_interrupted) fw::Log::Debug("interrupted: ending the run");
}

// The summary line, the window remembered, the services shut down; 1 if an asked-for
// screenshot was never written.
int Report(const CommandLine& cl, GameRun& run) {
  fw::Engine& engine = *run.engine;
  if (cl.profileSeconds > 0) fmt::print("{}", fw::GetFrameProfiler(engine)->FormatReport());

  // Measured before the shutdown below, so time spent settling and closing services does not count
  // as game time on the wall clock.
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - run.wallStart).count();
  const fw::Time& t = engine.time();
  // Ten seconds of game in half a second of wall time print as 20.0x; the test on `wall` avoids a
  // division by zero. The state hash lets two runs be compared by one number, for instance a
  // recording and its replay.
  fmt::print("frames {} | fixed steps {} | scenes loaded {} | wall {:.3f} s | game {:.2f} s | game/wall {:.1f}x | state {:016x}\n",
             t.frameCount, t.fixedStepCount, engine.scenes().scenesLoaded(), wall, t.time, wall > 0 ? t.time / wall : 0.0,
             fw::StateHash(engine));
  if (fw::Window* window = run.systems.window) {
    int w = 0, h = 0;
    SDL_GetWindowSize(window->handle(), &w, &h);
    // A size asked for once on the command line is not the player's window for the next run.
    if (cl.sizeFromCommandLine()) w = run.player.windowWidth, h = run.player.windowHeight;
    // Full screen is remembered as the window is now, even when it came from --fullscreen or F11;
    // just the size has the exception above. A file that cannot be written gives a warning and
    // leaves the exit code alone.
    if (fw::Status s = PlayerSettings::RememberWindow(run.playerSettingsPath, w, h, window->fullscreen()); !s)
      fw::Log::Warning("player settings: {}", s.error());
  }
  // Runs while the game's services are still up, ahead of both shutdowns.
  FirebaseManager::SettleBeforeQuit();
  int adStatus = ShutDownAdServices();
  ShutDownGameServices();
  fw::Log::Flush();
  // Checked when the run was meant to end with its screenshot. A run stopped by a signal may have
  // ended before that moment, so it is not called a failure.
  if (cl.present.exitAfterScreenshot && !g_interrupted) {
    // With --screenshot-after the path was moved out of the presentation settings, so it is read
    // from where BuildGame put it.
    const std::string& shot = run.deferredShot.empty() ? cl.present.screenshotPath : run.deferredShot;
    // No file now, or the same write time as before the run, both mean that nothing new was
    // written. Without the second test an old picture at the same path would pass as success.
    fs::file_time_type after = WriteTimeOf(shot);
    if (after == fs::file_time_type::min() || after == run.screenshotBefore)
      return Failure(fmt::format("--screenshot {}: the screenshot was not written{}", shot,
                                 run.deferredShot.empty() || run.shotLineSeen
                                     ? " (see the log above)"
                                     : fmt::format(" (no log line read \"{}\")", cl.screenshotAfter)));
  }
  // The advertising layer's status is the exit code of a run that otherwise went well.
  return adStatus;
}

}  // namespace

int main(int argc, char** argv) {
  CommandLine cl;
  if (auto exit = ParseCommandLine(argc, argv, cl)) return *exit;
  if (auto exit = ValidateOptions(cl)) return *exit;
  // The printing modes and the simulator need no engine here, so they leave before PrepareRun
  // creates the state folder and opens the log, and before files meant for a game run are checked.
  if (cl.printEventsGiven) return PrintEvents(cl.stateDir, cl.printEvents);
  if (cl.printAdsGiven) return PrintAdDecisions(cl.stateDir, cl.printAds);
  if (cl.simulate) return Simulate(cl);
  if (auto exit = ValidateFiles(cl)) return *exit;

  GameRun run;
  PrepareRun(cl, run.player, run.playerSettingsPath);
  // Ctrl-C and a polite kill end the run as closing the window does: summary line, exit 0.
  // Installed before SDL starts, so SDL leaves these signals to us in a window as well.
  struct sigaction onInterrupt {};
  // The handler stands before the game is built, so a signal during loading is kept in the flag
  // and RunFrames then leaves without running a frame. The summary is still printed.
  onInterrupt.sa_handler = OnInterrupt;
  sigemptyset(&onInterrupt.sa_mask);
  sigaction(SIGINT, &onInterrupt, nullptr);
  sigaction(SIGTERM, &onInterrupt, nullptr);
  // Offline means no request leaves the machine at all, not only a reachability flag.
  if (cl.deviceOptions.offline) fw::Network::SetOfflineOverride(true);
  // Comes after PrepareRun, so the player's quality setting is included, and after the offline
  // switch, so that applies here too.
  if (cl.printDevice) return PrintDevice(cl);

  // A failed build ends here without a summary: RunFrames and Report both need the engine and the
  // loaded scene.
  if (auto exit = BuildGame(cl, run)) return *exit;
  RunFrames(cl, run);
  return Report(cl, run);
}
