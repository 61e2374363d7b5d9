#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "engine/input/input.h"
#include "engine/input/input_replay.h"
#include "engine/input/scripted_input.h"
#include "support/temp_cleanup.h"
#include "support/test_context.h"

namespace {

// In a folder of the test's own, removed when the test ends however it ends.
std::string TempPath(const std::string& name) { return (fw::testing::TestScratchDir() / (name + ".jsonl")).string(); }

// What the game could read from Input in one frame.
std::string Snapshot(const fw::Input& in) {
  std::string s = fmt::format("m({},{}) {}{}{} k{}{} h{:.4f} v{:.4f} |", in.mousePosition().x, in.mousePosition().y,
                              in.GetMouseButtonDown(0), in.GetMouseButton(0), in.GetMouseButtonUp(0),
                              in.GetKey(SDL_SCANCODE_LEFT), in.GetKeyDown(SDL_SCANCODE_W), in.GetAxis("Horizontal"),
                              in.GetAxis("Vertical"));
  for (const auto& t : in.touches())
    s += fmt::format(" {}:{}:{},{}:{},{}", t.fingerId, static_cast<int>(t.phase), t.position.x, t.position.y,
                     t.deltaPosition.x, t.deltaPosition.y);
  return s;
}

std::vector<std::string> RunFrames(const fw::InputSettings& settings, std::shared_ptr<fw::ScriptedInput> script, int frames) {
  fw::testing::TestContext ctx;
  fw::Input* input = fw::AddInput(ctx.engine(), settings);
  if (script) input->AddSource(script);
  std::vector<std::string> out;
  for (int i = 0; i < frames; ++i) {
    ctx.Frame();
    out.push_back(Snapshot(*input));
  }
  return out;
}

TEST(InputRecording, ReplayReproducesTheRecordedRun) {
  std::string path = TempPath("record");
  auto script = std::make_shared<fw::ScriptedInput>();
  script->AtFrame(2).TouchDown({100.25f, 300.5f}).KeyDown(SDL_SCANCODE_LEFT);
  script->AtFrame(5).TouchMove({180.75f, 290.0f}).TouchDown({600, 400}, 9);
  script->AtFrame(6).TouchUp(9).KeyUp(SDL_SCANCODE_LEFT).KeyDown(SDL_SCANCODE_W);
  script->AtFrame(9).TouchUp().MouseDown({20, 30}).MouseUp({20, 30});
  script->AtFrame(12).KeyUp(SDL_SCANCODE_W);
  std::vector<std::string> recorded = RunFrames({path, ""}, script, 20);
  std::vector<std::string> replayed = RunFrames({"", path}, nullptr, 20);
  EXPECT_EQ(replayed, recorded);
  EXPECT_NE(recorded[3], recorded[0]);  // the run did see input
  std::remove(path.c_str());
}

TEST(InputRecording, BadLinesAreSkippedWithTheirLineNumber) {
  std::string path = TempPath("bad");
  {
    std::ofstream f(path);
    f << "{\"version\":1,\"screen\":[1280,720]}\n"
      << "not json at all\n"
      << "{\"frame\":1,\"events\":[{\"t\":\"teleport\"},{\"t\":\"touchDown\",\"id\":0,\"p\":[10,20]}]}\n"
      << "{\"events\":[]}\n";
  }
  fw::testing::TestContext ctx;
  fw::Input* input = fw::AddInput(ctx.engine(), {"", path});
  EXPECT_TRUE(ctx.log().Contains(path + ":2: not a JSON object"));
  EXPECT_TRUE(ctx.log().Contains(path + ":3: event 0: unknown event type \"teleport\""));
  EXPECT_TRUE(ctx.log().Contains(path + ":4: a line needs \"frame\""));
  ctx.Frames(2);
  ASSERT_EQ(input->touchCount(), 1);
  EXPECT_EQ(input->GetTouch(0).position, glm::vec2(10, 20));
  std::remove(path.c_str());
}

TEST(InputRecording, AScreenSizeNoScreenHasIsIgnoredAndPositionsStayAsRecorded) {
  for (const char* screen : {"[1e10,720]", "[1280,-1e10]", "[0.5,720]", "[70000,720]", "[1280,\"720\"]"}) {
    SCOPED_TRACE(screen);
    std::string path = TempPath("screen");
    {
      std::ofstream f(path);
      f << "{\"version\":1,\"screen\":" << screen << "}\n"
        << "{\"frame\":1,\"events\":[{\"t\":\"touchDown\",\"id\":0,\"p\":[10,20]}]}\n";
    }
    fw::testing::TestContext ctx;
    fw::Input* input = fw::AddInput(ctx.engine(), {"", path});
    EXPECT_TRUE(ctx.log().Contains(path + ":1: /screen must be [width, height] in pixels from 1 to 65536"));
    ctx.Frames(2);
    ASSERT_EQ(input->touchCount(), 1);
    EXPECT_EQ(input->GetTouch(0).position, glm::vec2(10, 20));
    std::remove(path.c_str());
  }
}

TEST(InputRecording, MissingReplayFileFallsBackToLiveInput) {
  fw::testing::TestContext ctx;
  fw::Input* input = fw::AddInput(ctx.engine(), {"", "/nonexistent/run.jsonl"});
  EXPECT_TRUE(ctx.log().Contains("/nonexistent/run.jsonl: cannot open"));
  EXPECT_FALSE(input->replaying());
  fw::InputEvent e = fw::InputEvent::Key(fw::InputEventType::KeyDown, SDL_SCANCODE_LEFT);
  input->Inject(e);
  ctx.Frame();
  EXPECT_TRUE(input->GetKey(SDL_SCANCODE_LEFT));
}

}  // namespace

#include "engine/core/type_info.h"
#include "engine/profiling/state_hash.h"

namespace {

// Rides along x: holding Right speeds up, and every frame a random gust pushes it. Both read
// the frame's deltaTime, so the state depends on the frame times as well as on the input.
class ReplayRider : public fw::Component {
  FW_COMPONENT(ReplayRider)
 public:
  void Update() override {
    float dt = engine().time().deltaTime;
    fw::Input* input = engine().GetSystem<fw::Input>();
    if (input && input->GetKey(SDL_SCANCODE_RIGHT)) speed += 4.0f * dt;
    speed += engine().random().Range(-0.5f, 0.5f) * dt;
    glm::vec3 p = transform().localPosition();
    transform().SetLocalPosition(p + glm::vec3(speed * dt, 0, 0));
  }
  float speed = 1.0f;
};
FW_REGISTER_COMPONENT(ReplayRider)

// A window's frames are uneven: the recorded run steps its clock by these, cycling.
constexpr double kWindowFrames[] = {0.0167, 0.0213, 0.0091, 0.0339, 0.0162, 0.0417, 0.0143};

struct RunResult {
  uint64_t hash = 0;
  double time = 0;
};

RunResult Ride(const fw::InputSettings& settings, double headlessStep, bool windowClock, uint64_t seed, int frames) {
  fw::EngineSettings es = fw::testing::TestContext::Defaults();
  es.seed = seed;
  es.manualFrameSeconds = headlessStep;
  fw::testing::TestContext ctx(es);
  fw::Input* input = fw::AddInput(ctx.engine(), settings);
  auto script = std::make_shared<fw::ScriptedInput>();
  script->AtFrame(10).KeyDown(SDL_SCANCODE_RIGHT);
  script->AtFrame(40).KeyUp(SDL_SCANCODE_RIGHT);
  input->AddSource(script);
  ctx.Spawn("rider")->AddComponent<ReplayRider>();
  for (int i = 0; i < frames; ++i) {
    if (windowClock) ctx.engine().manualClock()->SetStep(kWindowFrames[i % std::size(kWindowFrames)]);
    ctx.Frame();
  }
  return {fw::StateHash(ctx.engine()), ctx.time().time};
}

// Recorded on an uneven clock (as in a window), replayed twice on other paces (the fixed
// headless one and a slower one): both replays must end in the recorded state.
TEST(InputRecording, ReplayOnTheRecordedClockReachesTheRecordedState) {
  std::string path = TempPath("clock");
  RunResult recorded = Ride({path, ""}, 1.0 / 60, /*windowClock=*/true, 77, 90);
  RunResult headless = Ride({"", path}, 1.0 / 60, false, 77, 90);
  RunResult slower = Ride({"", path}, 1.0 / 24, false, 77, 90);
  EXPECT_DOUBLE_EQ(headless.time, recorded.time);
  EXPECT_EQ(headless.hash, recorded.hash);
  EXPECT_EQ(slower.hash, recorded.hash);
  // Without the recorded clock the same input leads elsewhere: the hash does see the timing.
  RunResult unpaced = Ride({"", ""}, 1.0 / 60, false, 77, 90);
  EXPECT_NE(unpaced.hash, recorded.hash);

  // Once the recording ends the clock goes back to the engine's own step.
  {
    fw::EngineSettings es = fw::testing::TestContext::Defaults();
    es.manualFrameSeconds = 0.05;
    fw::testing::TestContext ctx(es);
    fw::Input* input = fw::AddInput(ctx.engine(), {"", path});
    ctx.Frames(95);
    EXPECT_FALSE(input->replaying());
    EXPECT_DOUBLE_EQ(ctx.engine().manualClock()->step(), 0.05);
  }
  std::remove(path.c_str());
}

TEST(InputRecording, RecordingKeepsTheSeedAndEveryFramesClock) {
  std::string path = TempPath("seed");
  Ride({path, ""}, 1.0 / 60, true, 4242, 12);
  auto replay = fw::InputReplay::Open(path, {1280, 720});
  ASSERT_TRUE(replay);
  EXPECT_EQ(replay.value()->seed(), std::optional<uint64_t>(4242));
  for (uint64_t f = 1; f < 12; ++f) EXPECT_NEAR(replay.value()->FrameSeconds(f), kWindowFrames[f % 7], 1e-12) << f;
  EXPECT_LT(replay.value()->FrameSeconds(12), 0.0);
  std::remove(path.c_str());
}

}  // namespace

#include "engine/physics/physics.h"

namespace {

// Picks the physics step and the solver's passes for this machine on its first frame, as a
// device classifier does; a late pick (lateStep > 0, at lateFrame) is a reaction to memory
// pressure later in the run.
class StepPicker : public fw::Component {
  FW_COMPONENT(StepPicker)
 public:
  float step = 0.02f;
  int iterations = 6;
  float lateStep = 0;
  uint64_t lateFrame = 40;
  void Start() override { Pick(step); }
  void Update() override {
    if (lateStep > 0 && engine().time().frameCount == lateFrame) Pick(lateStep);
  }

 private:
  void Pick(float s) {
    engine().time().fixedDeltaTime = s;
    fw::Physics::SetDefaultSolverIterations(iterations);
  }
};
FW_REGISTER_COMPONENT(StepPicker)

struct Machine {
  float step;
  int iterations;
  float lateStep = 0;
};

struct Simulated {
  uint64_t fixedSteps = 0;
  int iterations = 0;
  std::vector<std::string> log;
  bool Logged(std::string_view text) const {
    return std::any_of(log.begin(), log.end(), [&](const std::string& m) { return m.find(text) != std::string::npos; });
  }
};

Simulated RunOn(const Machine& machine, const fw::InputSettings& settings, int frames = 90) {
  fw::testing::TestContext ctx(fw::testing::TestContextOptions{.physics = true});
  fw::AddInput(ctx.engine(), settings);
  auto* picker = ctx.SpawnWith<StepPicker>("classifier");
  picker->step = machine.step;
  picker->iterations = machine.iterations;
  picker->lateStep = machine.lateStep;
  ctx.Frames(frames);
  return {ctx.time().fixedStepCount, fw::Physics::defaultSolverIterations(), ctx.log().Messages()};
}

constexpr const char* kOverruled = "as recorded, where this machine chose";

// A recording made where the classifier picked one physics step is replayed where it picks
// another: the replay simulates with the recorded settings, and says so when this machine's
// own pick is overruled (not when only the recording changed its settings).
TEST(InputRecording, AReplayHoldsTheRecordedSimulationSettings) {
  struct Case {
    const char* name;
    Machine recorder, replayer;
    bool overruled;
  } cases[] = {
      {"weak recorder, capable replayer", {0.05f, 2}, {0.02f, 6}, true},
      {"capable recorder, weak replayer", {0.02f, 6}, {0.05f, 2}, true},
      {"late reaction while recording", {0.02f, 6, 0.05f}, {0.02f, 6}, false},
      {"late reaction while replaying", {0.02f, 6}, {0.02f, 6, 0.05f}, true},
      {"both pick alike", {0.05f, 2}, {0.05f, 2}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = TempPath("simulation");
    Simulated recorded = RunOn(c.recorder, {path, ""});
    Simulated replayed = RunOn(c.replayer, {"", path});
    EXPECT_EQ(replayed.fixedSteps, recorded.fixedSteps);
    EXPECT_EQ(replayed.iterations, recorded.iterations);
    EXPECT_EQ(replayed.Logged(kOverruled), c.overruled);
    std::remove(path.c_str());
  }
}

// A file recorded before the settings were kept replays with this machine's own, as it did.
TEST(InputRecording, ARecordingWithoutSimulationSettingsReplaysWithThisMachines) {
  std::string path = TempPath("nosimulation");
  Simulated recorded = RunOn({0.05f, 2}, {path, ""});
  std::vector<std::string> lines;
  {
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
      if (line.find("\"simulation\"") == std::string::npos) lines.push_back(line);
  }
  {
    std::ofstream out(path, std::ios::trunc);
    for (const std::string& line : lines) out << line << '\n';
  }
  Simulated own = RunOn({0.02f, 6}, {"", ""});
  Simulated replayed = RunOn({0.02f, 6}, {"", path});
  EXPECT_NE(own.fixedSteps, recorded.fixedSteps);
  EXPECT_EQ(replayed.fixedSteps, own.fixedSteps);
  EXPECT_EQ(replayed.iterations, 6);
  EXPECT_FALSE(replayed.Logged(kOverruled));
  std::remove(path.c_str());
}

TEST(InputRecording, DamagedSimulationSettingsLeaveThisMachinesOwn) {
  std::string path = TempPath("badsimulation");
  {
    std::ofstream f(path);
    f << R"({"version":3,"screen":[1280,720],"seed":7})" << '\n'
      << R"({"frame":0,"dt":0.016666666666666666,"simulation":{"fixedDeltaTime":-1,"solverIterations":"six","windSpeed":3}})" << '\n'
      << R"({"frame":1,"simulation":[0.05]})" << '\n'
      << R"({"frame":2,"simulation":{"solverIterations":2.5}})" << '\n'
      << R"({"frame":9,"dt":0.016666666666666666})" << '\n';
  }
  Simulated replayed = RunOn({0.02f, 6}, {"", path}, 12);
  for (const char* line : {":2: /simulation/solverIterations must be a number", ":3: \"simulation\" must be an object",
                           "the recorded fixedDeltaTime -1 is out of range", "the recorded solverIterations 2.5 is out of range",
                           "no simulation setting \"windSpeed\""})
    EXPECT_TRUE(replayed.Logged(line)) << line;
  EXPECT_EQ(replayed.iterations, 6);
  EXPECT_EQ(replayed.fixedSteps, RunOn({0.02f, 6}, {"", ""}, 12).fixedSteps);
  std::remove(path.c_str());
}

}  // namespace
