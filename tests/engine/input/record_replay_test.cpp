#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "engine/input/input.h"
#include "engine/input/scripted_input.h"
#include "support/test_context.h"

namespace {

std::string TempPath(const std::string& name) {
  return (std::filesystem::temp_directory_path() / fmt::format("fw_{}_{}.jsonl", name, ::getpid())).string();
}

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
