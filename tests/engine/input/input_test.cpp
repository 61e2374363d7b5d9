/*
 * Drives Input with hand-made SDL events and checks what a game would read from it. Events enter
 * through HandleEvent, through Inject for the engine's own event type, or from a ScriptedInput
 * source. They take effect when a frame runs, so the tests send first, call Frame and then read.
 * Press and release edges and touch phases last for one frame, which makes the number of frames
 * between checks part of each test.
 */
#include <functional>

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "engine/input/input.h"
#include "engine/input/scripted_input.h"
#include "support/test_context.h"

namespace {

using fw::Input;
using fw::TouchPhase;

// Coordinates are SDL window pixels with y counted from the top. The id in which tells a real
// mouse from SDL_TOUCH_MOUSEID, the mark of mouse events that SDL makes from touches.
SDL_Event MouseButton(Uint32 type, int x, int y, Uint32 which = 0) {
  SDL_Event e{};
  e.type = type;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.which = which;
  e.button.x = x;
  e.button.y = y;
  return e;
}

SDL_Event MouseMotion(int x, int y) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = x;
  e.motion.y = y;
  return e;
}

// SDL gives finger positions as fractions of the window, 0 to 1, with y from the top, not as
// pixels.
SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.fingerId = id;
  e.tfinger.x = x;
  e.tfinger.y = y;
  return e;
}

// Only the scancode is set; the layout-dependent key symbol stays zero, so Input has to work from
// scancodes.
SDL_Event Key(Uint32 type, SDL_Scancode code) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.scancode = code;
  return e;
}

class InputTest : public ::testing::Test {
 protected:
  // Must be declared before input: members are initialised in order, and AddInput needs the engine
  // inside ctx.
  fw::testing::TestContext ctx;
  Input* input = fw::AddInput(ctx.engine());
  void Send(const SDL_Event& e) { input->HandleEvent(e); }
};

TEST_F(InputTest, MouseStandsInForOneFingerWithBottomLeftOrigin) {
  const float h = static_cast<float>(ctx.engine().screen().height);
  Send(MouseButton(SDL_MOUSEBUTTONDOWN, 100, 10));
  ctx.Frame();
  EXPECT_EQ(input->mousePosition(), glm::vec2(100, h - 10));
  EXPECT_TRUE(input->GetMouseButtonDown(0));
  EXPECT_TRUE(input->GetMouseButton(0));
  ASSERT_EQ(input->touchCount(), 1);
  EXPECT_EQ(input->GetTouch(0).phase, TouchPhase::Began);
  EXPECT_TRUE(input->GetTouch(0).simulated);
  EXPECT_EQ(input->GetTouch(0).position, glm::vec2(100, h - 10));

  Send(MouseMotion(130, 50));
  ctx.Frame();
  EXPECT_FALSE(input->GetMouseButtonDown(0));
  ASSERT_EQ(input->touchCount(), 1);
  EXPECT_EQ(input->GetTouch(0).phase, TouchPhase::Moved);
  // Moving from y 10 to y 50 goes down the screen, and with y counted from the bottom that is (h -
  // 50) - (h - 10) = -40.
  EXPECT_EQ(input->GetTouch(0).deltaPosition, glm::vec2(30, -40));

  ctx.Frame();
  // A held touch with no event in the frame stays listed, but its phase falls back to Stationary.
  EXPECT_EQ(input->GetTouch(0).phase, TouchPhase::Stationary);

  Send(MouseButton(SDL_MOUSEBUTTONUP, 130, 50));
  ctx.Frame();
  EXPECT_TRUE(input->GetMouseButtonUp(0));
  EXPECT_FALSE(input->GetMouseButton(0));
  // A lifted touch stays in the list for one more frame so the game can see Ended; the next frame
  // drops it.
  ASSERT_EQ(input->touchCount(), 1);
  EXPECT_EQ(input->GetTouch(0).phase, TouchPhase::Ended);

  ctx.Frame();
  EXPECT_EQ(input->touchCount(), 0);
  EXPECT_FALSE(input->GetMouseButtonUp(0));
}

TEST_F(InputTest, RealTouchesMapToPixelsAndDriveMouseButtonZero) {
  const auto& screen = ctx.engine().screen();
  Send(Finger(SDL_FINGERDOWN, 9001, 0.25f, 0.1f));
  Send(Finger(SDL_FINGERDOWN, 42, 0.5f, 0.5f));
  ctx.Frame();
  ASSERT_EQ(input->touchCount(), 2);
  // SDL's ids 9001 and 42 become small ids, the lowest free one first, in order of arrival.
  EXPECT_EQ(input->GetTouch(0).fingerId, 0);
  EXPECT_EQ(input->GetTouch(1).fingerId, 1);
  // SDL's y of 0.1 from the top is 0.9 of the height from the bottom.
  EXPECT_EQ(input->GetTouch(0).position, glm::vec2(0.25f * static_cast<float>(screen.width), 0.9f * static_cast<float>(screen.height)));
  EXPECT_FALSE(input->GetTouch(0).simulated);
  EXPECT_TRUE(input->GetMouseButtonDown(0));
  EXPECT_EQ(input->mousePosition(), input->GetTouch(0).position);

  // The first finger lifts; the second keeps its id, and a new finger takes the free id 0.
  Send(Finger(SDL_FINGERUP, 9001, 0.25f, 0.1f));
  ctx.Frame();
  // Button 0 follows the first finger alone: it is released although the second finger is still
  // down.
  EXPECT_TRUE(input->GetMouseButtonUp(0));
  Send(Finger(SDL_FINGERDOWN, 7, 0.1f, 0.1f));
  ctx.Frame();
  ASSERT_EQ(input->touchCount(), 2);
  // FindTouch looks up by finger id, GetTouch by place in the list. Once id 0 has been reused the
  // two need not agree, so the id is used here.
  EXPECT_EQ(input->FindTouch(1)->phase, TouchPhase::Stationary);
  EXPECT_EQ(input->FindTouch(0)->phase, TouchPhase::Began);
}

// Both finger events arrive before one frame, but a touch has a single phase per frame. The lift
// is held back to the next frame, or the game would never see Began.
TEST_F(InputTest, TapShorterThanAFrameIsSeenAsBeganThenEnded) {
  Send(Finger(SDL_FINGERDOWN, 5, 0.5f, 0.5f));
  Send(Finger(SDL_FINGERUP, 5, 0.5f, 0.5f));
  ctx.Frame();
  ASSERT_EQ(input->touchCount(), 1);
  EXPECT_EQ(input->GetTouch(0).phase, TouchPhase::Began);
  ctx.Frame();
  ASSERT_EQ(input->touchCount(), 1);
  EXPECT_EQ(input->GetTouch(0).phase, TouchPhase::Ended);
  ctx.Frame();
  EXPECT_EQ(input->touchCount(), 0);

  // The mouse keeps both edges in the one frame, as a click reads them.
  Send(MouseButton(SDL_MOUSEBUTTONDOWN, 10, 10));
  Send(MouseButton(SDL_MOUSEBUTTONUP, 10, 10));
  ctx.Frame();
  EXPECT_TRUE(input->GetMouseButtonDown(0));
  EXPECT_TRUE(input->GetMouseButtonUp(0));
  // The button is already up again, yet both edges are reported; the touch made from the mouse
  // still spreads over two frames.
  EXPECT_FALSE(input->GetMouseButton(0));
  EXPECT_EQ(input->GetTouch(0).phase, TouchPhase::Began);
  ctx.Frame();
  EXPECT_EQ(input->GetTouch(0).phase, TouchPhase::Ended);
}

// SDL reports a finger also as mouse events. Taking both would count one finger twice.
TEST_F(InputTest, MouseEventsMadeUpFromTouchesAreIgnored) {
  Send(MouseButton(SDL_MOUSEBUTTONDOWN, 10, 10, SDL_TOUCH_MOUSEID));
  ctx.Frame();
  EXPECT_EQ(input->touchCount(), 0);
  EXPECT_FALSE(input->GetMouseButton(0));
}

TEST_F(InputTest, KeysByScancodeAndByName) {
  Send(Key(SDL_KEYDOWN, SDL_SCANCODE_SPACE));
  ctx.Frame();
  EXPECT_TRUE(input->GetKeyDown(SDL_SCANCODE_SPACE));
  EXPECT_TRUE(input->GetKey("space"));
  // Names match whatever their case.
  EXPECT_TRUE(input->GetKey("Space"));
  EXPECT_TRUE(input->anyKeyDown());
  SDL_Event repeat = Key(SDL_KEYDOWN, SDL_SCANCODE_SPACE);
  // The system repeats a held key; a repeat must not raise GetKeyDown a second time.
  repeat.key.repeat = 1;
  Send(repeat);
  ctx.Frame();
  EXPECT_FALSE(input->GetKeyDown(SDL_SCANCODE_SPACE));
  EXPECT_TRUE(input->GetKey(SDL_SCANCODE_SPACE));
  Send(Key(SDL_KEYUP, SDL_SCANCODE_SPACE));
  ctx.Frame();
  EXPECT_TRUE(input->GetKeyUp("Space"));
  EXPECT_FALSE(input->GetKey(SDL_SCANCODE_SPACE));

  // An unknown name reads as not held and is logged, so a typing error in a key name can be found.
  EXPECT_FALSE(input->GetKey("NoSuchKey"));
  EXPECT_TRUE(ctx.log().Contains("unknown key name \"NoSuchKey\""));
}

TEST_F(InputTest, AxesMoveAtSensitivityFallAtGravityAndSnapOnReversal) {
  // Defaults: sensitivity 3 and gravity 3 units per second; 60 frames per second.
  struct Step {
    SDL_Scancode press;  // held during the frames (SDL_SCANCODE_UNKNOWN: nothing)
    int frames;
    // The value carries over from row to row, so their order matters. 30 more frames from 0.5
    // would give 0.5 + 30 x 0.05 = 2.0 without the cap; 5 frames of release then take 1.0 down to
    // 0.75.
    float expected;
  };
  const Step steps[] = {
      {SDL_SCANCODE_RIGHT, 10, 0.5f},  // 10 frames x 3/60
      {SDL_SCANCODE_RIGHT, 30, 1.0f},  // capped
      {SDL_SCANCODE_UNKNOWN, 5, 0.75f},
      {SDL_SCANCODE_A, 1, -0.05f},      // snapped to 0, then one step the other way
      {SDL_SCANCODE_UNKNOWN, 1, 0.0f},
      {SDL_SCANCODE_UNKNOWN, 3, 0.0f},  // stays at rest
  };
  SDL_Scancode held = SDL_SCANCODE_UNKNOWN;
  for (const Step& s : steps) {
    // Key events are sent only when the held key changes, the old key's release before the new
    // press, so two directions are never held together.
    if (held != s.press) {
      if (held != SDL_SCANCODE_UNKNOWN) Send(Key(SDL_KEYUP, held));
      if (s.press != SDL_SCANCODE_UNKNOWN) Send(Key(SDL_KEYDOWN, s.press));
      held = s.press;
    }
    ctx.Frames(s.frames);
    EXPECT_NEAR(input->GetAxis("Horizontal"), s.expected, 1e-4f) << "after " << s.frames << " frames";
    // The raw value jumps straight to -1, 0 or 1, with no smoothing.
    EXPECT_EQ(input->GetAxisRaw("Horizontal"), held == SDL_SCANCODE_RIGHT ? 1.0f : held == SDL_SCANCODE_A ? -1.0f : 0.0f);
  }
  EXPECT_EQ(input->GetAxis("Vertical"), 0.0f);

  // Tuning is per axis.
  input->FindAxis("Vertical")->sensitivity = 6.0f;
  Send(Key(SDL_KEYDOWN, SDL_SCANCODE_W));
  ctx.Frames(5);
  // 5 frames x 6/60 = 0.5; the default sensitivity would give 0.25.
  EXPECT_NEAR(input->GetAxis("Vertical"), 0.5f, 1e-4f);
}

// Once the window has lost focus the releases may never arrive, so Input makes them itself. Keys
// get a normal release edge, while touches end as Canceled, so that a game does not take the loss
// for a finished tap.
TEST_F(InputTest, LosingFocusReleasesEverythingHeld) {
  Send(Key(SDL_KEYDOWN, SDL_SCANCODE_LEFT));
  Send(Finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f));
  ctx.Frame();
  SDL_Event focus{};
  focus.type = SDL_WINDOWEVENT;
  focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  Send(focus);
  ctx.Frame();
  EXPECT_TRUE(input->GetKeyUp(SDL_SCANCODE_LEFT));
  EXPECT_FALSE(input->GetKey(SDL_SCANCODE_LEFT));
  ASSERT_EQ(input->touchCount(), 1);
  EXPECT_EQ(input->GetTouch(0).phase, TouchPhase::Canceled);
}

TEST_F(InputTest, GameControllerButtonsAndAxes) {
  // A pad has to be announced before its events count. Injecting the engine's own event does that
  // without a real device; its id must equal the which of the later SDL events.
  fw::InputEvent added;
  added.type = fw::InputEventType::PadAdded;
  added.id = 3;
  added.name = "Test Pad";
  input->Inject(added);
  SDL_Event b{};
  b.type = SDL_CONTROLLERBUTTONDOWN;
  b.cbutton.which = 3;
  b.cbutton.button = SDL_CONTROLLER_BUTTON_A;
  Send(b);
  SDL_Event a{};
  a.type = SDL_CONTROLLERAXISMOTION;
  a.caxis.which = 3;
  a.caxis.axis = SDL_CONTROLLER_AXIS_LEFTX;
  a.caxis.value = -32768;
  Send(a);
  ctx.Frame();
  ASSERT_EQ(input->controllers().size(), 1u);
  const fw::GameController& pad = input->controllers()[0];
  EXPECT_EQ(pad.name, "Test Pad");
  EXPECT_TRUE(pad.GetButtonDown(SDL_CONTROLLER_BUTTON_A));
  EXPECT_TRUE(pad.GetButton(SDL_CONTROLLER_BUTTON_A));
  // The range is lopsided, -32768 to 32767, but full left must still read as exactly -1.
  EXPECT_FLOAT_EQ(pad.GetAxis(SDL_CONTROLLER_AXIS_LEFTX), -1.0f);
  ctx.Frame();
  EXPECT_FALSE(input->controllers()[0].GetButtonDown(SDL_CONTROLLER_BUTTON_A));
  EXPECT_TRUE(input->controllers()[0].GetButton(SDL_CONTROLLER_BUTTON_A));
}

// The cases build on each other, since a key, button or stick keeps its state until a later case
// changes it. The source with the largest magnitude wins: A at -1 beats the stick at 0.5. The
// stick's y is turned round because SDL counts up as negative, and the last case centres it first
// so that it does not compete with the d-pad.
TEST_F(InputTest, AxesFollowTheDpadAndTheStickAndTheStrongestSourceWins) {
  fw::InputEvent added;
  added.type = fw::InputEventType::PadAdded;
  added.id = 7;
  input->Inject(added);
  auto stick = [&](SDL_GameControllerAxis axis, Sint16 value) {
    SDL_Event a{};
    a.type = SDL_CONTROLLERAXISMOTION;
    a.caxis.which = 7;
    a.caxis.axis = static_cast<Uint8>(axis);
    a.caxis.value = value;
    Send(a);
  };
  auto button = [&](SDL_GameControllerButton b, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
    e.cbutton.which = 7;
    e.cbutton.button = static_cast<Uint8>(b);
    Send(e);
  };
  struct Case {
    const char* what;
    std::function<void()> apply;
    const char* axis;
    // 5000 of 32767 is about 0.15 and reads as 0. The 0.5 for a stick at 0.6 fits a dead zone of
    // 0.2 with the rest stretched over the full range: (0.6 - 0.2) / (1 - 0.2) = 0.5.
    float raw;
  };
  const Case cases[] = {
      {"d-pad left", [&] { button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true); }, "Horizontal", -1},
      {"released", [&] { button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, false); }, "Horizontal", 0},
      {"stick inside the dead zone", [&] { stick(SDL_CONTROLLER_AXIS_LEFTX, 5000); }, "Horizontal", 0},
      {"stick at 60 %", [&] { stick(SDL_CONTROLLER_AXIS_LEFTX, static_cast<Sint16>(0.6 * 32767)); }, "Horizontal", 0.5f},
      {"a key beats a half-pushed stick", [&] { Send(Key(SDL_KEYDOWN, SDL_SCANCODE_A)); }, "Horizontal", -1},
      {"stick pushed up is forward", [&] { stick(SDL_CONTROLLER_AXIS_LEFTY, -32768); }, "Vertical", 1},
      {"d-pad down", [&] { stick(SDL_CONTROLLER_AXIS_LEFTY, 0); button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, true); },
       "Vertical", -1},
  };
  for (const Case& c : cases) {
    c.apply();
    ctx.Frame();
    // The tolerance is needed because 0.6 x 32767 is cut to a whole number, 19660, so the result
    // falls just short of 0.5.
    EXPECT_NEAR(input->GetAxisRaw(c.axis), c.raw, 1e-3f) << c.what;
  }
  // The stick's aim goes through the same smoothing as the keys.
  Send(Key(SDL_KEYUP, SDL_SCANCODE_A));
  stick(SDL_CONTROLLER_AXIS_LEFTX, 32767);
  ctx.Frames(10);
  // A was held for three frames, which left the smoothed value at -0.15. Reversal snaps it to 0
  // and ten steps of 0.05 give 0.5; without the snap it would be 0.35.
  EXPECT_NEAR(input->GetAxis("Horizontal"), 0.5f, 1e-3f);
}

TEST_F(InputTest, JumpIsSpaceOrThePadsAButtonWithItsPressAndReleaseFrames) {
  Send(Key(SDL_KEYDOWN, SDL_SCANCODE_SPACE));
  ctx.Frame();
  EXPECT_TRUE(input->GetButton("Jump"));
  // The edge lasts one frame while GetButton stays true for as long as the key is held.
  EXPECT_TRUE(input->GetButtonDown("Jump"));
  ctx.Frame();
  EXPECT_TRUE(input->GetButton("Jump"));
  EXPECT_FALSE(input->GetButtonDown("Jump"));
  Send(Key(SDL_KEYUP, SDL_SCANCODE_SPACE));
  ctx.Frame();
  EXPECT_FALSE(input->GetButton("Jump"));
  EXPECT_TRUE(input->GetButtonUp("Jump"));
  fw::InputEvent added;
  added.type = fw::InputEventType::PadAdded;
  added.id = 2;
  input->Inject(added);
  SDL_Event b{};
  b.type = SDL_CONTROLLERBUTTONDOWN;
  b.cbutton.which = 2;
  b.cbutton.button = SDL_CONTROLLER_BUTTON_A;
  Send(b);
  ctx.Frame();
  // The pad's A button alone sets off the same named button, with the key already released.
  EXPECT_TRUE(input->GetButtonDown("Jump"));
  EXPECT_FALSE(input->GetButton("Fly")) << "unknown buttons are never held";
}

TEST_F(InputTest, ScriptedTapAndDragCountFramesFromWhenAdded) {
  ctx.Frames(3);  // frames before the script do not count
  auto script = std::make_shared<fw::ScriptedInput>();
  // Frames count from 0 at AddSource. The tap begins in frame 1 and ends in frame 2; the drag
  // begins in frame 4, covers 60 pixels in 3 moves of 20, and lifts in the frame after the last
  // move.
  script->AtFrame(1).Tap({50, 60}).AtFrame(4).Drag({100, 100}, {160, 100}, 3);
  input->AddSource(script);
  std::vector<std::string> seen;
  for (int i = 0; i < 10; ++i) {
    ctx.Frame();
    std::string s;
    // Each touch becomes a phase letter and its x. The letter is picked from "BMSEC" by the
    // numeric value of the phase, so reordering TouchPhase would break the expected strings.
    for (const auto& t : input->touches())
      s += std::string("BMSEC").substr(static_cast<size_t>(t.phase), 1) + std::to_string(static_cast<int>(t.position.x));
    seen.push_back(s);
  }
  const std::vector<std::string> expected = {"", "B50", "E50", "", "B100", "M120", "M140", "M160", "E160", ""};
  EXPECT_EQ(seen, expected);
  EXPECT_TRUE(script->finished());
}

}  // namespace
