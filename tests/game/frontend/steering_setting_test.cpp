// The settings card's steering sensitivity: stepped with a finger or with the keys' focus,
// saved at once, and shown again from the store by the next game.
#include <string>

#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/ui/event_system.h"
#include "engine/ui/text.h"
#include "game/riding/steering_sensitivity.h"
#include "walk_support.h"

using frontend_test::WalkRun;

namespace {

std::string Shown(WalkRun& run) {
  fw::GameObject* value = run.Find("Steering Value");
  auto* text = value ? value->GetComponent<fw::ui::Text>() : nullptr;
  return text ? text->text : "(no value)";
}

void Press(WalkRun& run, SDL_Scancode key) {
  fw::Input* input = run.engine().GetSystem<fw::Input>();
  input->Inject(fw::InputEvent::Key(fw::InputEventType::KeyDown, key));
  run.Frames(1);
  input->Inject(fw::InputEvent::Key(fw::InputEventType::KeyUp, key));
  run.Frames(1);
}

}  // namespace

TEST(SteeringSetting, FingerAndKeysStepItTheStoreKeepsItAndTheNextGameShowsIt) {
  int saved = 0;
  {
    WalkRun run;
    ASSERT_TRUE(run.Tap("Settings Button"));
    run.Frames(20);
    EXPECT_EQ(Shown(run), "1.0x");
    ASSERT_TRUE(run.Tap("Steering Raise"));
    ASSERT_TRUE(run.Tap("Steering Raise"));
    run.Frames(1);
    EXPECT_EQ(run.Pref(SteeringSensitivity::Key), 150);
    EXPECT_EQ(Shown(run), "1.5x");
    // Keys: down the column of switches to the steering row, left to its lower button, Return
    // presses it.
    fw::ui::EventSystem* events = fw::ui::EventSystem::current();
    ASSERT_NE(events, nullptr);
    events->SetFocus(run.VisibleButton("Music Switch"));
    for (int i = 0; i < 6 && events->focused() && events->focused()->name.rfind("Steering", 0) != 0; ++i)
      Press(run, SDL_SCANCODE_DOWN);
    ASSERT_NE(events->focused(), nullptr);
    EXPECT_EQ(events->focused()->name, "Steering Raise");
    Press(run, SDL_SCANCODE_LEFT);
    ASSERT_NE(events->focused(), nullptr);
    ASSERT_EQ(events->focused()->name, "Steering Lower");
    Press(run, SDL_SCANCODE_RETURN);
    EXPECT_EQ(run.Pref(SteeringSensitivity::Key), 125);
    EXPECT_EQ(Shown(run), "1.25x");
    saved = run.Pref(SteeringSensitivity::Key);
  }
  WalkRun next({.prefs = {{SteeringSensitivity::Key, saved}}});
  ASSERT_TRUE(next.Tap("Settings Button"));
  next.Frames(20);
  EXPECT_EQ(Shown(next), "1.25x");
}

TEST(SteeringSetting, StepsStayOnTheGridAndInRange) {
  struct Case {
    int from, direction, to;
  };
  const Case cases[] = {{100, +1, 125}, {100, -1, 75}, {200, +1, 200}, {50, -1, 50},
                        // between steps (an older build's value): to the neighbour that way
                        {110, +1, 125}, {110, -1, 100},
                        // out of range: steps from the default
                        {0, +1, 125}, {9000, -1, 75}};
  for (const Case& c : cases)
    EXPECT_EQ(SteeringSensitivity::Stepped(c.from, c.direction), c.to) << c.from << " " << c.direction;
}

TEST(SteeringSetting, ADamagedStoredValueReadsAsOneWithALogLineNamingTheKey) {
  const std::pair<int, float> cases[] = {{50, 0.5f}, {125, 1.25f}, {200, 2.0f}, {0, 1.0f}, {-75, 1.0f}, {49, 1.0f}, {201, 1.0f}, {1 << 30, 1.0f}};
  for (auto [stored, factor] : cases) {
    SCOPED_TRACE(stored);
    fw::LogCapture logs;
    EXPECT_FLOAT_EQ(SteeringSensitivity::FromPercent(stored), factor);
    EXPECT_EQ(logs.Contains(SteeringSensitivity::Key), factor == 1.0f);
  }
}
