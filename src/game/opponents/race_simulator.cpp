/*
 * Turns a request for levels, skills and seeds into a table of race results and, where possible, a
 * report. Run expands the request into a task list whose index fixes the row order, then either
 * races the tasks one by one here or deals them out to forked workers. Each worker sends its
 * results back through its own pipe as text lines, and the parent puts them into slots by index.
 * Both ways go through RunRace, which builds an engine, steps it frame by frame and samples the
 * rank. The table is written only when every task has a result.
 */
#include "game/opponents/race_simulator.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <sstream>
#include <thread>

#include <fmt/format.h>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/device/device_profile.h"
#include "engine/io/file_io.h"
#include "engine/prefs/preference_store.h"
#include "engine/scene/scene_manager.h"
#include "engine/setup/engine_builder.h"
#include "game/opponents/ai_brain.h"
#include "game/opponents/route_switch.h"
#include "game/race/boosters_manager.h"
#include "game/race/level_session_manager.h"
#include "game/race/pref_keys.h"
#include "game/race/race_session.h"
#include "game/riding/autoplay_rider.h"

namespace {

// Trims spaces around each item but keeps empty ones in the middle: "1, 2,,3" gives "1", "2", ""
// and "3". A separator at the very end adds no item, and empty text gives an empty list.
std::vector<std::string> Split(const std::string& text, char sep) {
  std::vector<std::string> out;
  std::stringstream ss(text);
  std::string item;
  while (std::getline(ss, item, sep)) {
    size_t b = item.find_first_not_of(' '), e = item.find_last_not_of(' ');
    out.push_back(b == std::string::npos ? std::string() : item.substr(b, e - b + 1));
  }
  return out;
}

bool ParsePositive(const std::string& s, int& out) {
  // Six digits at most keeps the value at 999999 or below, so stoi cannot overflow or throw; signs
  // and inner spaces are refused too.
  if (s.empty() || s.size() > 6 || s.find_first_not_of("0123456789") != std::string::npos) return false;
  out = std::stoi(s);
  return out > 0;
}

// Doubles inner quotes, the CSV way of escaping them.
std::string Quote(const std::string& s) {
  std::string out = "\"";
  for (char c : s) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

}  // namespace

const std::vector<SkillPreset>& SkillPreset::All() {
  // The static vector lives until the process ends, so pointers handed out by Find can be kept, as
  // the task list does.
  static const std::vector<SkillPreset> presets = {
      {"perfect", 1.0f, 5.0},
      {"average", 0.6f, 25.0},
      {"weak", 0.2f, -1.0},
  };
  return presets;
}

const SkillPreset* SkillPreset::Find(const std::string& name) {
  for (const SkillPreset& p : All())
    if (p.name == name) return &p;
  return nullptr;
}

std::string SimulatedRace::CsvHeader() {
  return "level,seed,skill,finished,finish_time,final_rank,rank_changes,overtakes,hits,booster,ranks_per_second,"
         "branch_choices";
}

// The field order must match CsvHeader. Ranks are joined with spaces and branches with semicolons,
// so neither list brings in a comma of its own, and both are quoted as well.
std::string SimulatedRace::CsvRow() const {
  std::string ranksText = fmt::format("{}", fmt::join(ranks, " "));
  std::string branchText = fmt::format("{}", fmt::join(branches, ";"));
  return fmt::format("{},{},{},{},{:.2f},{},{},{},{},{},{},{}", level, seed, skill, finished ? 1 : 0, finishTime, finalRank,
                     rankChanges, overtakes, hits, boosters, Quote(ranksText), Quote(branchText));
}

fw::Result<std::vector<int>> RaceSimulator::ParseLevels(const std::string& text) {
  std::vector<int> levels;
  // Order and repeats are kept: "3,1-2" gives 3, 1, 2. A single number is treated as a range from
  // itself to itself.
  for (const std::string& part : Split(text, ',')) {
    size_t dash = part.find('-');
    int a = 0, b = 0;
    bool ok = dash == std::string::npos ? ParsePositive(part, a) && ((b = a), true)
                                        : ParsePositive(part.substr(0, dash), a) && ParsePositive(part.substr(dash + 1), b);
    // A backward range such as 5-3 is an error, and the width limit stops a typing slip from
    // filling the list with hundreds of thousands of levels.
    if (!ok || b < a || b - a > 10000)
      return fw::MakeError(fmt::format("levels: \"{}\" is not a level or a range such as 1-20", part));
    for (int l = a; l <= b; ++l) levels.push_back(l);
  }
  if (levels.empty()) return fw::MakeError("levels: none given");
  return levels;
}

fw::Result<std::vector<std::string>> RaceSimulator::ParseSkills(const std::string& text) {
  std::vector<std::string> skills;
  for (const std::string& name : Split(text, ',')) {
    // One unknown name fails the whole list, and the message lists the names that would work.
    if (!SkillPreset::Find(name)) {
      std::vector<std::string> known;
      for (const auto& p : SkillPreset::All()) known.push_back(p.name);
      return fw::MakeError(fmt::format("skills: unknown skill \"{}\" (known: {})", name, fmt::join(known, ", ")));
    }
    skills.push_back(name);
  }
  if (skills.empty()) return fw::MakeError("skills: none given");
  return skills;
}

SimulatedRace RaceSimulator::RunRace(const std::string& assetsDir, int level, const SkillPreset& preset, uint64_t seed,
                                     double limitSeconds) {
  SimulatedRace race;
  race.level = level;
  race.seed = seed;
  race.skill = preset.name;

  fw::EngineSettings settings;
  settings.assetsDir = assetsDir;
  settings.seed = seed;
  settings.headless = true;
  // Every frame advances the game by the same amount, however long it takes to compute, so machine
  // speed does not change the race. It has to agree with framesPerSecond below.
  settings.manualFrameSeconds = 1.0 / 60.0;
  settings.buildScenes = {"Scenes/Game"};
  fw::Engine engine(settings);
  // Straight into the race: no fly-over of the level first.
  LevelSessionManager::hasLevelStarted = true;
  // The same phone for every race: nothing of this machine leaks into the results.
  fw::DeviceProfile phone;
  phone.name = "simulator phone";
  phone.values.systemMemoryMB = 4096;
  phone.values.graphicsMemoryMB = 2048;
  phone.screenWidth = 1280;
  phone.screenHeight = 720;
  // Nothing here opens a window or a file, so the build cannot fail.
  (void)fw::EngineBuilder().Device(phone).Physics().Input().Tweens().Build(engine);
  (void)engine.prefs().SetInt(PrefKeys::Level, level);

  bool won = false;
  // The listener holds a reference to a local variable, so both ways out of this function after
  // this point clear it; a later call would otherwise write to a dead stack frame.
  RaceSession::SetFinishListener([&won](const RaceResult&) { won = true; });
  if (fw::Status s = engine.scenes().LoadSceneNow(0); !s) {
    fw::Log::Error("simulator: level {}: the game scene could not be loaded: {}", level, s.error());
    RaceSession::SetFinishListener(nullptr);
    return race;
  }
  auto* bot = engine.world().CreateObject("Autoplay")->AddComponent<AutoplayRider>();
  bot->skill = preset.skill;

  const int framesPerSecond = 60;
  // 0 means no rank seen yet, which keeps the first rank from counting as a change.
  int lastRank = 0;
  bool boosted = false;
  uint64_t frames = 0;
  // Counts frames from the scene load, including those before the race starts: 300 s gives 18000
  // frames.
  const uint64_t frameLimit = static_cast<uint64_t>(limitSeconds * framesPerSecond);
  while (!won && frames < frameLimit) {
    engine.Frame();
    ++frames;
    double start = RaceSession::startTime();
    // A negative start time means the race has not begun, so there is nothing to sample.
    if (start < 0) continue;
    double raceTime = engine.time().time - start;
    AiBrain* brain = AiBrain::instance.Get();
    if (brain && !brain->hasRank()) continue;  // the field has not refreshed the place yet
    int rank = brain ? brain->rank() : 1;
    // The list's size is the next whole second due: the first sample comes at 0 s or just after,
    // the second on the first frame at or past 1 s. At most one is added per frame.
    if (raceTime >= static_cast<double>(race.ranks.size())) race.ranks.push_back(rank);
    // A lower number is a better place: going 5, 3, 4 counts two changes but one overtake.
    if (lastRank != 0 && rank != lastRank) {
      ++race.rankChanges;
      if (rank < lastRank) ++race.overtakes;
    }
    lastRank = rank;
    // The flag limits the grant to one try per race, on the first sampled frame at or after the
    // preset's time; a negative time turns it off.
    if (!boosted && preset.boosterAt >= 0 && raceTime >= preset.boosterAt) {
      boosted = true;
      // As if the rewarded ad had granted it.
      if (BoostersManager* boosters = engine.world().FindObjectOfType<BoostersManager>()) boosters->GrantBooster();
    }
  }
  RaceSession::SetFinishListener(nullptr);
  const RaceResult& result = RaceSession::Current();
  race.finished = won;
  race.finishTime = won ? result.finishTime : limitSeconds;
  AiBrain* brain = AiBrain::instance.Get();
  // An unfinished race takes the place held when time ran out, or the last one sampled if there is
  // no brain.
  race.finalRank = won ? result.rank : (brain ? brain->rank() : lastRank);
  race.hits = result.hits;
  race.boosters = brain ? brain->boostersTaken() : 0;
  if (brain)
    for (auto& ref : brain->splineFollowers) {
      RouteSwitch* rs = ref ? ref->gameObject()->GetComponent<RouteSwitch>() : nullptr;
      // An opponent without a route switch still adds an empty entry, so positions in the list
      // keep matching the followers.
      race.branches.push_back(rs ? fmt::format("{}", fmt::join(rs->choices(), ">")) : std::string());
    }
  return race;
}

namespace {

// Debian's python3-matplotlib belongs to the system's interpreter; a python3 earlier on the
// PATH (a virtual environment, pyenv) may not have it.
const char* Python3() { return ::access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3"; }

bool Python3HasMatplotlib() {
  pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    const char* argv[] = {Python3(), "-c", "import matplotlib", nullptr};
    int devnull = ::open("/dev/null", 0);
    if (devnull >= 0) {
      dup2(devnull, 1);
      dup2(devnull, 2);
    }
    execvp(argv[0], const_cast<char* const*>(argv));
    // Reached only when exec fails. _exit skips the exit handlers and stdio buffers copied from
    // the parent, and the non-zero code makes the check answer no.
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Returns the script's own exit code, 127 when python could not be started, or -1 when the fork
// failed or the child was ended by a signal.
int RunScript(const std::string& script, const std::string& dir) {
  // No shell: the folder name goes to the script as it is.
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    const char* argv[] = {Python3(), script.c_str(), dir.c_str(), nullptr};
    execvp(argv[0], const_cast<char* const*>(argv));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

namespace {

struct Task {
  int level = 0;
  const SkillPreset* preset = nullptr;
  uint64_t seed = 0;
};

struct RaceOutcome {
  std::string row;
  int rank = 0;
  double time = 0;
};

// A pipe may accept only part of the text, so writing goes on from where the last call stopped; a
// call interrupted by a signal is repeated.
bool WriteAll(int fd, const std::string& text) {
  size_t at = 0;
  while (at < text.size()) {
    ssize_t n = ::write(fd, text.data() + at, text.size() - at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += static_cast<size_t>(n);
  }
  return true;
}

/// Races the tasks whose index is `worker` modulo `workers` and writes each result to `fd` as
/// one line: index, rank, time, row.
[[noreturn]] void RunWorker(const SimulationRequest& request, const std::vector<Task>& tasks, int worker, int workers,
                            int fd) {
  // Striding deals the tasks out like cards: with 5 tasks and 2 workers, worker 0 races 0, 2 and 4
  // and worker 1 races 1 and 3. No task is shared and no coordination is needed.
  for (size_t i = static_cast<size_t>(worker); i < tasks.size(); i += static_cast<size_t>(workers)) {
    const Task& t = tasks[i];
    SimulatedRace race = RaceSimulator::RunRace(request.assetsDir, t.level, *t.preset, t.seed, request.raceLimit);
    // The row goes last because the reader splits at the first three tabs only and takes the rest
    // whole. A newline ends the record, so a row must not contain one.
    if (!WriteAll(fd, fmt::format("{}\t{}\t{}\t{}\n", i, race.finalRank, race.finishTime, race.CsvRow()))) _exit(1);
  }
  ::close(fd);
  _exit(0);
}

/// Races every task in `workers` child processes (each a fresh process with its own engines, so
/// nothing a race leaves behind in the process can reach another worker's races) and returns
/// the results in task order, whatever order they finished in. `progress` is called as each
/// one comes in. False when a worker could not be started or did not finish its share.
bool RunInProcesses(const SimulationRequest& request, const std::vector<Task>& tasks, int workers,
                    std::vector<RaceOutcome>& results, const std::function<void(size_t, const RaceOutcome&)>& progress) {
  std::fflush(stdout);  // a child must not write the parent's buffered output again
  std::vector<pid_t> pids;
  std::vector<pollfd> pipes;
  std::vector<std::string> pending;
  bool ok = true;
  for (int w = 0; w < workers; ++w) {
    int fds[2];
    if (::pipe(fds) != 0) {
      // The workers already started are still read to the end and waited for below; only the
      // return value turns false.
      ok = false;
      break;
    }
    pid_t pid = fork();
    if (pid < 0) {
      ::close(fds[0]);
      ::close(fds[1]);
      ok = false;
      break;
    }
    if (pid == 0) {
      ::close(fds[0]);
      // Read ends inherited from earlier workers' pipes are of no use here. Left open, they would
      // keep those pipes readable even after the parent had gone.
      for (const pollfd& p : pipes) ::close(p.fd);
      RunWorker(request, tasks, w, workers, fds[1]);
    }
    ::close(fds[1]);
    // The parent's copy of the write end is closed just above, before the next fork. If it stayed
    // open here or in a later child, read would never report the end and the loop below would not
    // finish.
    pids.push_back(pid);
    pipes.push_back({fds[0], POLLIN, 0});
    pending.emplace_back();
  }
  std::vector<bool> got(tasks.size(), false);
  size_t open = pipes.size();
  char buffer[1 << 14];
  while (open > 0) {
    if (::poll(pipes.data(), pipes.size(), -1) < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    for (size_t k = 0; k < pipes.size(); ++k) {
      // Tests for any event, not just POLLIN, because a closed pipe may report only a hang-up; the
      // read then returns 0 and retires it.
      if (pipes[k].fd < 0 || pipes[k].revents == 0) continue;
      ssize_t n = ::read(pipes[k].fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        ::close(pipes[k].fd);
        // poll ignores negative descriptors, so the slot can stay and the indices shared with
        // pending still match.
        pipes[k].fd = -1;
        --open;
        continue;
      }
      // A read can end in the middle of a line or hold several, so bytes wait here per worker
      // until a newline completes them.
      pending[k].append(buffer, static_cast<size_t>(n));
      size_t eol;
      while ((eol = pending[k].find('\n')) != std::string::npos) {
        std::string line = pending[k].substr(0, eol);
        pending[k].erase(0, eol + 1);
        std::vector<std::string> parts;
        // "3\t2\t61.5\t7,1,..." becomes "3", "2", "61.5" and the untouched row. With fewer than
        // three tabs the count falls short of 4 and the line is rejected.
        for (size_t at = 0, i = 0; i < 3; ++i) {
          size_t tab = line.find('\t', at);
          if (tab == std::string::npos) break;
          parts.push_back(line.substr(at, tab - at));
          at = tab + 1;
          if (i == 2) parts.push_back(line.substr(at));
        }
        if (parts.size() != 4) {
          ok = false;
          continue;
        }
        size_t index = std::stoul(parts[0]);
        // An index out of range would write past the results, and a repeated one would overwrite a
        // finished race; either makes the whole run fail. The caller must have sized results to
        // match tasks.
        if (index >= tasks.size() || got[index]) {
          ok = false;
          continue;
        }
        got[index] = true;
        results[index] = {parts[3], std::stoi(parts[1]), std::stod(parts[2])};
        progress(index, results[index]);
      }
    }
  }
  // Every started child is waited for, which leaves no zombies and catches a worker that crashed
  // after sending some of its lines.
  for (pid_t pid : pids) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ok = false;
  }
  return ok && std::all_of(got.begin(), got.end(), [](bool g) { return g; });
}

}  // namespace

// hardware_concurrency may return 0 when the count is unknown, hence the floor of 1.
int RaceSimulator::DefaultJobs() { return std::max(1, static_cast<int>(std::thread::hardware_concurrency())); }

int RaceSimulator::Run(const SimulationRequest& request) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::create_directories(request.outDir, ec);
  if (ec || !fs::is_directory(request.outDir, ec)) {
    fmt::print(stderr, "freewheel: --out {}: the folder cannot be created\n", request.outDir);
    return 1;
  }
  auto wallStart = std::chrono::steady_clock::now();
  std::string csv;
  csv.reserve(1 << 16);
  csv.append(SimulatedRace::CsvHeader());
  csv.push_back('\n');
  std::vector<Task> tasks;
  for (int level : request.levels)
    for (const std::string& skill : request.skills)
      if (const SkillPreset* preset = SkillPreset::Find(skill))
        for (int seed = 1; seed <= request.seeds; ++seed) tasks.push_back({level, preset, static_cast<uint64_t>(seed)});
  size_t done = 0;
  // Runs in the parent only, so done needs no locking; with several workers the lines appear in
  // order of arrival, not task order.
  auto report = [&](size_t index, const RaceOutcome& r) {
    const Task& t = tasks[index];
    ++done;
    fmt::print("simulated {}/{}: level {} {} seed {}: rank {} in {:.1f} s\n", done, tasks.size(), t.level,
               t.preset->name, t.seed, r.rank, r.time);
    std::fflush(stdout);  // progress shows as it goes, also into a file or a pipe
  };
  std::vector<RaceOutcome> results(tasks.size());
  // More workers than tasks would have nothing to race: 16 jobs for 6 tasks become 6. With no
  // tasks this is 1, and the table holds just its header.
  int jobs = std::clamp(request.jobs, 1, std::max(1, static_cast<int>(tasks.size())));
  if (jobs == 1) {
    for (size_t i = 0; i < tasks.size(); ++i) {
      const Task& t = tasks[i];
      SimulatedRace race = RunRace(request.assetsDir, t.level, *t.preset, t.seed, request.raceLimit);
      results[i] = {race.CsvRow(), race.finalRank, race.finishTime};
      report(i, results[i]);
    }
  } else if (!RunInProcesses(request, tasks, jobs, results, report)) {
    fmt::print(stderr, "freewheel: --jobs {}: a simulation worker failed; no table written\n", jobs);
    return 1;
  }
  // Walks the slots in task order, which is why the table does not depend on the number of jobs.
  for (const RaceOutcome& r : results) {
    csv.append(r.row);
    csv.push_back('\n');
  }
  std::string csvPath = (fs::path(request.outDir) / "races.csv").string();
  if (fw::Status s = fw::WriteFileAtomically(csvPath, csv); !s) {
    fmt::print(stderr, "freewheel: {}: {}\n", csvPath, s.error());
    return 1;
  }
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  fmt::print("simulation: {} races in {:.1f} s of wall time on {} process{}, {:.1f} races/s, table in {}\n", done, wall,
             jobs, jobs == 1 ? "" : "es", wall > 0 ? static_cast<double>(done) / wall : 0.0, csvPath);
  if (request.reportScript.empty()) return 0;
  // From here on the table is already on disk, so a missing script or missing matplotlib still
  // counts as success; only a report that was started and failed returns 1.
  if (!fs::is_regular_file(request.reportScript, ec)) {
    fmt::print("simulation: no report script at {}; the table is all\n", request.reportScript);
    return 0;
  }
  if (!Python3HasMatplotlib()) {
    fmt::print("simulation: python3 with matplotlib is not installed (tools/install_deps.sh); no report\n");
    return 0;
  }
  int rc = RunScript(request.reportScript, request.outDir);
  if (rc != 0) {
    fmt::print(stderr, "freewheel: the balance report failed (exit {})\n", rc);
    return 1;
  }
  fmt::print("simulation: report in {}\n", (fs::path(request.outDir) / "report.html").string());
  return 0;
}
