// Ride files: what is written reads back exactly, and a ride that does not hold together is
// refused whole with a reason.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/bike_rig/way_point_system.h"
#include "support/temp_cleanup.h"

namespace {

TEST(WayPointSystem, ARideReadsBackAsItWasRecordedWithPositionsRoundedHalfToEven) {
  WayPointSystem w;
  w.frameIncrement = 3;
  // 0.125 and 0.375 are exact in binary, so they are true ties: 12.5 hundredths goes down to 12
  // and 37.5 goes up to 38. It takes both to tell half-to-even from always rounding up or always
  // down.
  w.Append({0.125f, 1.0f, -2.5f}, glm::quat(1, 0, 0, 0), {1, -1}, true, -1);
  w.Append({0.375f, 1.004f, 10.0f}, glm::normalize(glm::quat(0.9f, 0, 0.1f, 0)), {0, 1}, false, 1);
  EXPECT_EQ(w.bicyclePositionTransform[0].x, 0.12f) << "0.125 is a tie: to the even 0.12";
  EXPECT_EQ(w.bicyclePositionTransform[1].x, 0.38f) << "0.375 is a tie: to the even 0.38";
  EXPECT_EQ(w.bicyclePositionTransform[1].y, 1.0f);
  const auto path = fw::testing::TestScratchDir() / "ride.json";
  ASSERT_TRUE(w.Save(path.string()));
  // Loading into a second object means no compared value can be left over from the recording.
  WayPointSystem back;
  ASSERT_TRUE(back.Load(path.string()));
  std::filesystem::remove(path);
  EXPECT_EQ(back.frameIncrement, 3);
  EXPECT_EQ(back.bicyclePositionTransform, w.bicyclePositionTransform);
  EXPECT_EQ(back.movementInstructionSet, w.movementInstructionSet);
  EXPECT_EQ(back.sprintInstructionSet, w.sprintInstructionSet);
  EXPECT_EQ(back.bHopInstructionSet, w.bHopInstructionSet);
  // Rotations get a tolerance instead of exact equality. For unit quaternions a dot product of 1
  // means the same rotation with the same sign.
  for (size_t i = 0; i < 2; ++i)
    EXPECT_NEAR(glm::dot(back.bicycleRotationTransform[i], w.bicycleRotationTransform[i]), 1.0f, 1e-6f);
}

TEST(WayPointSystem, ABadRideIsRefusedWholeWithItsReason) {
  const std::string good =
      R"({"frameIncrement":2,"positions":[[0,0,0],[1,0,0]],"rotations":[[0,0,0,1],[0,0,0,1]],)"
      R"("movements":[[0,1],[1,1]],"sprints":[false,true],"hops":[0,0]})";
  struct Case {
    std::string text;
    const char* reason;
  };
  // Replaces the first match only, and text that is not found makes replace() throw. Hence the
  // closing brackets in some patterns: "[0,0,0,1]]," matches the second rotation, not the first.
  auto with = [&good](const std::string& from, const std::string& to) {
    std::string s = good;
    s.replace(s.find(from), from.size(), to);
    return s;
  };
  // Each case breaks one thing in the good ride, and indices count from zero. 92233720368547758080
  // is about 9.2e19, whose square of about 8.5e39 no longer fits a float; 1e39 does not fit one
  // even unsquared.
  const Case cases[] = {
      {good.substr(0, good.size() / 2), "not a ride"},                                  // truncated
      {with(R"("hops":[0,0])", R"("hops":[0])"), "\"hops\" has 1 samples"},            // lists disagree
      {with(R"("sprints":[false,true],)", ""), "no \"sprints\""},
      {with(R"([1,0,0]],"rot)", R"([1,0]],"rot)"), "position 1"},
      {with(R"([0,0,0,1]],)", R"([0,0,0,0]],)"), "rotation 1 is not a rotation"},
      {with(R"([0,0,0,1]],)", R"([92233720368547758080,0,0,1]],)"), "rotation 1 is not a rotation"},  // past a float
      {with(R"([1,0,0]],"rot)", R"([1,0,1e39]],"rot)"), "position 1 is off the world"},
      {with(R"([1,1]])", R"([1,7]])"), "movement 1"},
      {with(R"("frameIncrement":2)", R"("frameIncrement":0)"), "frameIncrement"},
  };
  for (const Case& k : cases) {
    WayPointSystem w;
    // One sample beforehand tells the outcomes apart: a cleared ride would count 0, the bad file's
    // own lists 2, an untouched ride 1.
    w.Append({5, 5, 5}, glm::quat(1, 0, 0, 0), {0, 0}, false, 0);
    fw::Status s = w.FromJson(k.text);
    ASSERT_FALSE(s) << k.text;
    EXPECT_NE(s.error().find(k.reason), std::string::npos) << s.error();
    EXPECT_EQ(w.sampleCount(), 1u) << "nothing taken from a bad ride";
  }
  // The unedited text must load, or the refusals above would prove nothing about the edits.
  WayPointSystem w;
  EXPECT_TRUE(w.FromJson(good));
  EXPECT_EQ(w.sampleCount(), 2u);
}

// The files around a ride: one too long to be a ride is refused unread, and a save that cannot
// land leaves nothing half-written beside it.
TEST(WayPointSystem, AnOversizedFileIsRefusedAndAFailedSaveLeavesNoStrayFile) {
  const auto dir = fw::testing::TestScratchDir();
  const auto huge = dir / "huge.ride";
  { std::ofstream(huge).put('{'); }
  // resize_file needs an existing file, hence the single byte written first. One byte over the
  // limit is the smallest size that must be refused.
  std::filesystem::resize_file(huge, WayPointSystem::kMaxFileBytes + 1);
  WayPointSystem w;
  w.Append({1, 2, 3}, glm::quat(1, 0, 0, 0), {0, 1}, false, 0);
  w.Append({1, 2, 4}, glm::quat(1, 0, 0, 0), {0, 1}, false, 0);
  const fw::Status s = w.Load(huge.string());
  ASSERT_FALSE(s);
  EXPECT_NE(s.error().find("larger than"), std::string::npos) << s.error();
  EXPECT_EQ(w.sampleCount(), 2u) << "nothing taken";
  // Has to go before the folder is listed below, or its name would show up there.
  std::filesystem::remove(huge);

  // A folder where the ride should go: the write aside works, the move in cannot.
  const auto taken = dir / "taken.ride";
  // The inner folder keeps the target from being empty, so a plain remove cannot clear it out of
  // the way.
  std::filesystem::create_directories(taken / "inside");
  EXPECT_FALSE(w.Save(taken.string()));
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  // The listing does not descend, so "inside" is not in it.
  EXPECT_EQ(names, std::vector<std::string>{"taken.ride"}) << "no half-written file beside it";
}

}  // namespace
