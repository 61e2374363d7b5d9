/*
 * Turns SDL events, injected events, scripted sources or a replayed file into one consistent
 * picture of touches, mouse, keys, pads, axes and buttons per frame. HandleEvent and Inject only
 * queue into m_live; BeginFrame clears last frame's edges, picks the event source, records it, and
 * runs each event through Apply. The order after that matters: the mouse is first turned into a
 * simulated touch, then the first real touch is folded into the mouse, and axes and buttons are
 * computed last from the held state. BeforeFixedSteps runs later in the frame and writes or
 * enforces simulation settings, using the frame origins that BeginFrame set. The queries only read
 * the result.
 */
#include "engine/input/input.h"

#include <algorithm>
#include <cmath>

#include <SDL2/SDL.h>
#include <fmt/format.h>

#include "engine/core/assert.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/input/input_recorder.h"
#include "engine/input/input_replay.h"

namespace fw {
namespace {

// SDL's button and axis codes are used directly as indices into each controller's arrays, so the
// counts must match SDL's enums. A mismatch stops the build here.
static_assert(GameController::kButtonCount == SDL_CONTROLLER_BUTTON_MAX, "controller layout changed");
static_assert(GameController::kAxisCount == SDL_CONTROLLER_AXIS_MAX, "controller layout changed");

// Translates SDL's numbering (left 1, middle 2, right 3) to the engine's, where right is 1 and
// middle is 2. The result indexes the mouse arrays; -1 means the button has no slot and the caller
// drops the event.
int MouseButtonOf(uint8_t sdlButton) {
  switch (sdlButton) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    case SDL_BUTTON_X1: return 3;
    case SDL_BUTTON_X2: return 4;
    default: return -1;
  }
}

InputAxis KeyAxis(std::string name, std::vector<int> negative, std::vector<int> positive) {
  InputAxis a;
  a.name = std::move(name);
  a.negativeKeys = std::move(negative);
  a.positiveKeys = std::move(positive);
  return a;
}

}  // namespace

Input::Input(Engine& engine) : m_engine(engine) {
  // This reference points into m_axes, and the next emplace_back may move the elements. The
  // horizontal axis must therefore be filled in completely before the vertical one is added.
  InputAxis& h =
      m_axes.emplace_back(KeyAxis("Horizontal", {SDL_SCANCODE_LEFT, SDL_SCANCODE_A}, {SDL_SCANCODE_RIGHT, SDL_SCANCODE_D}));
  h.negativePadButtons = {SDL_CONTROLLER_BUTTON_DPAD_LEFT};
  h.positivePadButtons = {SDL_CONTROLLER_BUTTON_DPAD_RIGHT};
  h.padAxis = SDL_CONTROLLER_AXIS_LEFTX;
  InputAxis& v = m_axes.emplace_back(KeyAxis("Vertical", {SDL_SCANCODE_DOWN, SDL_SCANCODE_S}, {SDL_SCANCODE_UP, SDL_SCANCODE_W}));
  v.negativePadButtons = {SDL_CONTROLLER_BUTTON_DPAD_DOWN};
  v.positivePadButtons = {SDL_CONTROLLER_BUTTON_DPAD_UP};
  v.padAxis = SDL_CONTROLLER_AXIS_LEFTY;
  // SDL reports a stick pushed up as a negative Y value, while this axis counts up as positive.
  // Without the flip the stick would work against the Up and W keys.
  v.invertPadAxis = true;
  m_buttons.push_back({.name = "Jump", .keys = {SDL_SCANCODE_SPACE}, .padButtons = {SDL_CONTROLLER_BUTTON_A}});
}

Input::~Input() {
  // m_padHandles owns the open SDL controllers. A pad unplugged earlier was closed and erased in
  // HandleEvent, so it is not closed a second time here.
  for (auto& [id, handle] : m_padHandles)
    if (handle) SDL_GameControllerClose(static_cast<SDL_GameController*>(handle));
}

// ---------------------------------------------------------------------------------------------
// Event intake

glm::vec2 Input::WindowToScreen(uint32_t windowId, float x, float y) const {
  const Screen& screen = m_engine.screen();
  float sx = 1.0f, sy = 1.0f;
  // The window reports mouse positions in its own units, which differ from pixels on high
  // density displays; without a window (tests) they are taken as pixels.
  if (SDL_WasInit(SDL_INIT_VIDEO)) {
    // An unknown window id or a zero-sized window leaves the scale at 1, which also avoids a
    // division by zero.
    if (SDL_Window* w = SDL_GetWindowFromID(windowId)) {
      int ww = 0, wh = 0;
      SDL_GetWindowSize(w, &ww, &wh);
      if (ww > 0 && wh > 0) {
        sx = static_cast<float>(screen.width) / static_cast<float>(ww);
        sy = static_cast<float>(screen.height) / static_cast<float>(wh);
      }
    }
  }
  // SDL counts y from the top, the engine from the bottom, so the scaled y is subtracted from the
  // height. With an 800x600 window on a 1600x1200 screen, (100, 50) becomes (200, 1200 - 100) =
  // (200, 1100).
  return {x * sx, static_cast<float>(screen.height) - y * sy};
}

void Input::HandleEvent(const SDL_Event& ev) {
  const Screen& screen = m_engine.screen();
  // SDL gives finger positions as fractions of the window with y downwards, so no window scale is
  // needed. On a 1000x500 screen, (0.25, 0.1) becomes (250, 450).
  auto fingerPos = [&](float nx, float ny) {
    return glm::vec2(nx * static_cast<float>(screen.width), (1.0f - ny) * static_cast<float>(screen.height));
  };
  switch (ev.type) {
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      InputEventType t = ev.type == SDL_FINGERDOWN   ? InputEventType::TouchDown
                         : ev.type == SDL_FINGERUP   ? InputEventType::TouchUp
                                                     : InputEventType::TouchMove;
      m_live.push_back(InputEvent::Touch(t, static_cast<int64_t>(ev.tfinger.fingerId), fingerPos(ev.tfinger.x, ev.tfinger.y)));
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      // Mouse events SDL makes up from touches would count the finger twice.
      if (ev.button.which == SDL_TOUCH_MOUSEID) break;
      int b = MouseButtonOf(ev.button.button);
      // The early break keeps buttons without a slot out of the queue, and so out of recordings
      // too.
      if (b < 0) break;
      m_live.push_back(InputEvent::Mouse(ev.type == SDL_MOUSEBUTTONDOWN ? InputEventType::MouseDown : InputEventType::MouseUp,
                                         b, WindowToScreen(ev.button.windowID, static_cast<float>(ev.button.x),
                                                           static_cast<float>(ev.button.y))));
      break;
    }
    case SDL_MOUSEMOTION:
      if (ev.motion.which == SDL_TOUCH_MOUSEID) break;
      m_live.push_back(InputEvent::Mouse(InputEventType::MouseMove, 0,
                                         WindowToScreen(ev.motion.windowID, static_cast<float>(ev.motion.x),
                                                        static_cast<float>(ev.motion.y))));
      break;
    case SDL_MOUSEWHEEL: {
      if (ev.wheel.which == SDL_TOUCH_MOUSEID) break;
      InputEvent e;
      e.type = InputEventType::MouseWheel;
      // A flipped wheel reports its deltas with the opposite sign; multiplying by -1 gives scripts
      // the same direction on either setting.
      float dir = ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
      e.position = {static_cast<float>(ev.wheel.x) * dir, static_cast<float>(ev.wheel.y) * dir};
      m_live.push_back(e);
      break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      // Apply would ignore repeats anyway because the key is already held, but dropping them here
      // keeps them out of m_live, recordings and frameEvents.
      if (ev.key.repeat) break;
      m_live.push_back(InputEvent::Key(ev.type == SDL_KEYDOWN ? InputEventType::KeyDown : InputEventType::KeyUp,
                                       static_cast<int>(ev.key.keysym.scancode)));
      break;
    case SDL_CONTROLLERDEVICEADDED: {
      // For the added event, which is a device index that can change as devices come and go.
      // Everything after this uses the stable instance id instead, which is also what the removed,
      // button and axis events carry.
      SDL_GameController* pad = SDL_GameControllerOpen(ev.cdevice.which);
      if (!pad) {
        Log::Warning("game controller {} could not be opened: {}", ev.cdevice.which, SDL_GetError());
        break;
      }
      int64_t id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
      // SDL can announce the same device more than once. SDL counts opens per controller, so this
      // close only undoes the extra open, and the handle already stored stays valid.
      if (m_padHandles.count(id)) {
        SDL_GameControllerClose(pad);
        break;
      }
      m_padHandles[id] = pad;
      InputEvent e;
      e.type = InputEventType::PadAdded;
      e.id = id;
      const char* name = SDL_GameControllerName(pad);
      e.name = name ? name : "controller";
      m_live.push_back(e);
      break;
    }
    case SDL_CONTROLLERDEVICEREMOVED: {
      int64_t id = ev.cdevice.which;
      if (auto it = m_padHandles.find(id); it != m_padHandles.end()) {
        SDL_GameControllerClose(static_cast<SDL_GameController*>(it->second));
        m_padHandles.erase(it);
      }
      // The removal is queued rather than applied at once, so the controller stays visible to the
      // game until the next BeginFrame even though its handle is already closed.
      InputEvent e;
      e.type = InputEventType::PadRemoved;
      e.id = id;
      m_live.push_back(e);
      break;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      InputEvent e;
      e.type = ev.type == SDL_CONTROLLERBUTTONDOWN ? InputEventType::PadButtonDown : InputEventType::PadButtonUp;
      e.id = ev.cbutton.which;
      e.code = ev.cbutton.button;
      m_live.push_back(e);
      break;
    }
    case SDL_CONTROLLERAXISMOTION: {
      InputEvent e;
      e.type = InputEventType::PadAxis;
      e.id = ev.caxis.which;
      e.code = ev.caxis.axis;
      // SDL's range is -32768 to 32767, so full negative travel divides to slightly less than -1.
      // The clamp brings it back to exactly -1.
      e.value = std::clamp(static_cast<float>(ev.caxis.value) / 32767.0f, -1.0f, 1.0f);
      m_live.push_back(e);
      break;
    }
    case SDL_WINDOWEVENT:
      if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        InputEvent e;
        e.type = InputEventType::FocusLost;
        m_live.push_back(e);
      }
      break;
    default:
      break;
  }
}

// The event skips the conversions of HandleEvent, so its position must already be in screen pixels
// with a bottom-left origin. During a replay it is discarded with the rest of m_live.
void Input::Inject(const InputEvent& event) { m_live.push_back(event); }

// The three vectors run in parallel and must grow together. A start time of -1 marks a source not
// yet polled; BeginFrame fills in both starts on the first poll, so a source added during a replay
// begins its script only when the replay is over. Null is ignored.
void Input::AddSource(std::shared_ptr<InputSource> source) {
  if (!source) return;
  m_sources.push_back(std::move(source));
  m_sourceStart.push_back(0);
  m_sourceStartTime.push_back(-1);
}

Status Input::StartRecording(const std::string& path) {
  // The screen size and random seed go to the recorder along with the path. If opening fails, the
  // function returns before touching any member, so a recording already running carries on.
  auto r = InputRecorder::Open(path, {m_engine.screen().width, m_engine.screen().height}, m_engine.random().seed());
  if (!r) return MakeError(r.error());
  m_recorder = std::move(r).value();
  m_recordStarted = false;
  // Each recorded frame stores the time since the previous reading. Taking the first reading here
  // gives the first frame a starting point to measure from.
  m_recordClock = m_engine.time().unscaledTime;
  Log::Debug("recording input to {}", path);
  return {};
}

Status Input::StartReplay(const std::string& path) {
  auto r = InputReplay::Open(path, {m_engine.screen().width, m_engine.screen().height});
  if (!r) return MakeError(r.error());
  m_replay = std::move(r).value();
  m_replayStarted = false;
  m_replayDone = false;
  Log::Debug("replaying input from {} ({} frames with events)", path, m_replay->frameCount());
  if (m_replay->hasClock()) {
    // The step for frame 0 has to be set now, because the clock advances before BeginFrame gets to
    // run. A negative FrameSeconds means there is no recorded step, and the clock keeps its own.
    // The old step is saved first so that it can be restored at the end.
    if (ManualClock* clock = m_engine.manualClock()) {
      m_clockStepBefore = clock->step();
      if (double dt = m_replay->FrameSeconds(0); dt >= 0) clock->SetStep(dt);
    } else {
      Log::Warning("{}: the engine runs on the real clock, so the replay follows the recorded input but not its "
                   "timing; the run may differ from the recorded one",
                   path);
    }
  }
  return {};
}

// m_replay stays set after the replay ends, because BeforeFixedSteps still needs it for the
// settings of the last frame. That is why the separate done flag decides here.
bool Input::replaying() const { return m_replay && !m_replayDone; }

// ---------------------------------------------------------------------------------------------
// The frame

void Input::BeginFrame() {
  // Frame numbers handed to replays, recorders and sources are relative to the frame each one
  // first ran in, so a recording does not depend on how many frames passed before it started.
  const Time& time = m_engine.time();
  uint64_t frame = time.frameCount;

  // What was transient last frame is over.
  m_touches.erase(std::remove_if(m_touches.begin(), m_touches.end(),
                                 [](const Touch& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled; }),
                  m_touches.end());
  // Turning Began into Stationary is also what allows a release carried over from last frame to be
  // accepted by ApplyTouch now.
  for (Touch& t : m_touches) {
    t.phase = TouchPhase::Stationary;
    t.deltaPosition = glm::vec2(0.0f);
  }
  m_physDown.fill(false);
  m_physUp.fill(false);
  m_keyDown.fill(false);
  m_keyUp.fill(false);
  for (auto& p : m_pads) {
    p.pressed.fill(false);
    p.released.fill(false);
  }
  m_scroll = glm::vec2(0.0f);
  // Taken before any event is applied, so mouseDelta covers the movement of this frame only.
  m_prevMousePosition = m_mousePosition;

  // This frame's new events: a replay replaces live and scripted input.
  std::vector<InputEvent> fresh;
  if (replaying()) {
    if (!m_replayStarted) {
      m_replayStarted = true;
      m_replayStart = frame;
    }
    uint64_t replayFrame = frame - m_replayStart;
    m_replay->Poll(replayFrame, time.realtimeSinceStartup, fresh);
    // Live and injected events are thrown away each replayed frame; left in place, they would all
    // arrive at once on the first frame after the replay.
    m_live.clear();
    // The clock has already stepped into this frame: set the step into the next one.
    ManualClock* clock = m_replay->hasClock() ? m_engine.manualClock() : nullptr;
    if (clock)
      if (double dt = m_replay->FrameSeconds(replayFrame + 1); dt >= 0) clock->SetStep(dt);
    // This runs after the next step was set, so the saved step wins on the final frame. From the
    // next frame on, replaying() is false and live input takes over.
    if (m_replay->finished()) {
      m_replayDone = true;
      if (clock) clock->SetStep(m_clockStepBefore);
      Log::Debug("input replay of {} finished at frame {}", m_replay->path(), replayFrame);
    }
  } else {
    fresh = std::move(m_live);
    m_live.clear();
    for (size_t i = 0; i < m_sources.size(); ++i) {
      // The origin is fixed on the first poll, so each source sees frame 0 and time 0 first,
      // whenever it was added.
      if (m_sourceStartTime[i] < 0) {
        m_sourceStart[i] = frame;
        m_sourceStartTime[i] = time.realtimeSinceStartup;
      }
      m_sources[i]->Poll(frame - m_sourceStart[i], time.realtimeSinceStartup - m_sourceStartTime[i], fresh);
    }
  }
  if (m_recorder) {
    if (!m_recordStarted) {
      m_recordStarted = true;
      m_recordStart = frame;
    }
    // Only the fresh events are written, since carried ones were already recorded in the frame
    // they arrived; a replay defers them again by the same rules. A replay's own events are
    // written too when both features are on.
    m_recorder->Write(frame - m_recordStart, time.unscaledTime - m_recordClock, fresh);
    m_recordClock = time.unscaledTime;
  }

  // Carried events first: they happened before this frame's.
  std::vector<InputEvent> batch = std::move(m_carried);
  m_carried.clear();
  batch.insert(batch.end(), std::make_move_iterator(fresh.begin()), std::make_move_iterator(fresh.end()));
  m_applied.clear();
  std::vector<int64_t> deferred;
  for (const InputEvent& e : batch) Apply(e, m_carried, deferred);

  // The simulated touch must be updated first: UpdateMouseFromTouch then builds the view that
  // GetMouseButton reads from the physical state and the real touches.
  UpdateSimulatedTouch();
  UpdateMouseFromTouch();

  // A long stall, such as a loading pause, counts as at most a quarter of a second of axis
  // smoothing.
  float dt = std::min(time.unscaledDeltaTime, 0.25f);
  for (InputAxis& a : m_axes) a.Step(AxisTarget(a), dt);
  for (InputButton& b : m_buttons) {
    bool held = false;
    for (int k : b.keys) held = held || (k >= 0 && k < kKeys && m_keyHeld[static_cast<size_t>(k)]);
    for (const GameController& pad : m_pads)
      for (int code : b.padButtons) held = held || pad.GetButton(code);
    // Edges compare the combined state with last frame's. Pressing a second key of a button
    // already held gives no new press, and the release comes only when the last of its keys and
    // pad buttons is up.
    b.pressed = held && !b.held;
    b.released = !held && b.held;
    b.held = held;
  }
}

void Input::BeforeFixedSteps() {
  uint64_t frame = m_engine.time().frameCount;
  SimulationSettings& simulation = m_engine.simulation();
  // Settings are written only when they differ from the last ones written, so the file holds
  // changes rather than one entry per frame.
  if (m_recorder && m_recordStarted) {
    SimulationSettings::Values now = simulation.Snapshot();
    if (now != m_recordedSimulation) {
      m_recorder->WriteSimulation(frame - m_recordStart, now);
      m_recordedSimulation = std::move(now);
    }
  }
  // Tests m_replay rather than replaying(), because BeginFrame has already set the done flag on
  // the final frame, whose physics steps still need the recorded settings.
  if (!m_replay || !m_replayStarted) return;
  uint64_t replayFrame = frame - m_replayStart;
  // Past its last frame the run is this machine's again.
  if (replayFrame > m_replay->lastFrame()) return;
  const SimulationSettings::Values* recorded = m_replay->SimulationAt(replayFrame);
  if (!recorded) return;
  for (const auto& [name, value] : *recorded) {
    std::optional<double> mine = simulation.Get(name);
    // A matching value is still noted as held. If both sides have 8 and the recording later moves
    // to 10, the 8 found then counts as the replay's own and no warning is given.
    if (mine && *mine == value) {
      m_heldSimulation[name] = value;
      continue;
    }
    // A value other than the one this replay set last is this machine's own choice.
    auto held = m_heldSimulation.find(name);
    // Suppose the machine has 4 and the recording 8: nothing is held yet, so the change is logged.
    // When the recording later goes to 10, the current 8 equals the held value and the change is
    // silent. If something sets the value to 5 in between, it is logged again.
    bool machineChose = mine && (held == m_heldSimulation.end() || held->second != *mine);
    switch (simulation.Set(name, value)) {
      case SimulationSettings::SetResult::Set:
        m_heldSimulation[name] = value;
        if (machineChose)
          Log::Warning("{}: {} {:g} as recorded, where this machine chose {:g}", m_replay->path(), name, value, *mine);
        break;
      case SimulationSettings::SetResult::Unknown:
        if (m_engine.FirstTime("input replay: unknown simulation setting " + name))
          Log::Warning("{}: this engine has no simulation setting \"{}\"; the recorded value is ignored", m_replay->path(),
                       name);
        break;
      case SimulationSettings::SetResult::OutOfRange:
        if (m_engine.FirstTime(fmt::format("input replay: {} out of range {}", name, value)))
          Log::Warning("{}: the recorded {} {:g} is out of range; this machine's {:g} stays", m_replay->path(), name, value,
                       *mine);
        break;
    }
  }
}

void Input::Apply(const InputEvent& e, std::vector<InputEvent>& carry, std::vector<int64_t>& deferred) {
  switch (e.type) {
    case InputEventType::TouchDown:
    case InputEventType::MouseDown:
      m_lastDevice = InputDevice::Pointer;
      break;
    case InputEventType::KeyDown:
      m_lastDevice = InputDevice::Keyboard;
      break;
    case InputEventType::PadButtonDown:
      m_lastDevice = InputDevice::Gamepad;
      break;
    case InputEventType::PadAxis:
      // Small stick values must not switch the on-screen hints to the gamepad, so only travel past
      // half way counts.
      if (std::abs(e.value) > 0.5f) m_lastDevice = InputDevice::Gamepad;
      break;
    default:
      break;
  }
  switch (e.type) {
    case InputEventType::TouchDown:
    case InputEventType::TouchMove:
    case InputEventType::TouchUp:
    case InputEventType::TouchCancel:
      // ApplyTouch adds the event to m_applied itself, since it may carry or drop the event
      // instead; returning here avoids listing it twice.
      ApplyTouch(e, carry, deferred);
      return;
    case InputEventType::MouseDown:
    case InputEventType::MouseUp: {
      if (e.id < 0 || e.id >= kMouseButtons) return;
      size_t b = static_cast<size_t>(e.id);
      m_physMouse = e.position;
      m_mousePosition = e.position;
      // Edges are set only on a real change of state, so a duplicate down or a stray up does
      // nothing. A click pressed and released within one frame leaves both edges true and held
      // false.
      if (e.type == InputEventType::MouseDown && !m_physHeld[b]) {
        m_physHeld[b] = true;
        m_physDown[b] = true;
      } else if (e.type == InputEventType::MouseUp && m_physHeld[b]) {
        m_physHeld[b] = false;
        m_physUp[b] = true;
      }
      break;
    }
    case InputEventType::MouseMove:
      m_physMouse = e.position;
      m_mousePosition = e.position;
      break;
    case InputEventType::MouseWheel:
      m_scroll += e.position;
      break;
    case InputEventType::KeyDown:
    case InputEventType::KeyUp: {
      if (e.id < 0 || e.id >= kKeys) return;
      size_t k = static_cast<size_t>(e.id);
      if (e.type == InputEventType::KeyDown && !m_keyHeld[k]) {
        m_keyHeld[k] = true;
        m_keyDown[k] = true;
      } else if (e.type == InputEventType::KeyUp && m_keyHeld[k]) {
        m_keyHeld[k] = false;
        m_keyUp[k] = true;
      }
      break;
    }
    case InputEventType::PadAdded:
      // A second announcement of a known controller is ignored, which keeps its held buttons and
      // its place in the list.
      if (!FindController(e.id)) {
        GameController pad;
        pad.instanceId = e.id;
        pad.name = e.name;
        m_pads.push_back(pad);
        Log::Debug("game controller connected: {}", e.name);
      }
      break;
    case InputEventType::PadRemoved:
      m_pads.erase(std::remove_if(m_pads.begin(), m_pads.end(), [&](const GameController& p) { return p.instanceId == e.id; }),
                   m_pads.end());
      break;
    case InputEventType::PadButtonDown:
    case InputEventType::PadButtonUp:
    case InputEventType::PadAxis:
      // Events for an id that is not in m_pads change no state, and codes outside the arrays are
      // skipped before they are used as an index.
      for (auto& p : m_pads) {
        if (p.instanceId != e.id) continue;
        if (e.type == InputEventType::PadAxis) {
          if (e.code >= 0 && e.code < GameController::kAxisCount) p.axes[static_cast<size_t>(e.code)] = e.value;
        } else if (e.code >= 0 && e.code < GameController::kButtonCount) {
          size_t b = static_cast<size_t>(e.code);
          bool down = e.type == InputEventType::PadButtonDown;
          if (down && !p.held[b]) p.pressed[b] = true;
          if (!down && p.held[b]) p.released[b] = true;
          p.held[b] = down;
        }
      }
      break;
    case InputEventType::FocusLost:
      // Whatever was held when the window lost focus will never report its release.
      for (size_t k = 0; k < m_keyHeld.size(); ++k)
        if (m_keyHeld[k]) {
          m_keyHeld[k] = false;
          m_keyUp[k] = true;
        }
      for (size_t b = 0; b < m_physHeld.size(); ++b)
        if (m_physHeld[b]) {
          m_physHeld[b] = false;
          m_physUp[b] = true;
        }
      // The simulated touch is left out because clearing the held mouse button above already ends
      // it in UpdateSimulatedTouch. A touch that began this frame must still be seen as Began, so
      // its cancel is carried over, and its id is deferred to keep later events of that finger
      // behind the cancel.
      for (Touch& t : m_touches)
        if (!t.simulated && t.phase != TouchPhase::Ended) {
          if (t.phase == TouchPhase::Began) {
            InputEvent c = InputEvent::Touch(InputEventType::TouchCancel, t.deviceId, t.position);
            carry.push_back(c);
            deferred.push_back(t.deviceId);
          } else {
            t.phase = TouchPhase::Canceled;
          }
        }
      break;
  }
  // m_applied lists an event in the frame it takes effect, not the frame it arrived; the early
  // returns above keep events with an invalid button or key out of it.
  m_applied.push_back(e);
}

void Input::ApplyTouch(const InputEvent& e, std::vector<InputEvent>& carry, std::vector<int64_t>& deferred) {
  // A finger whose begin is still being shown this frame gets the rest of its events next
  // frame, so that a tap quicker than a frame is seen as Began and then Ended.
  if (std::find(deferred.begin(), deferred.end(), e.id) != deferred.end()) {
    carry.push_back(e);
    return;
  }
  Touch* t = FindByDevice(e.id);
  switch (e.type) {
    case InputEventType::TouchDown: {
      // The finished touch must stay visible as ended for this frame. It is erased at the start of
      // the next one, and the carried down then creates a new touch.
      if (t && (t->phase == TouchPhase::Ended || t->phase == TouchPhase::Canceled)) {
        carry.push_back(e);
        deferred.push_back(e.id);
        return;
      }
      if (t) {  // a second down for a finger we already track: take it as a move
        t->deltaPosition += e.position - t->position;
        t->position = e.position;
        if (t->phase != TouchPhase::Began) t->phase = TouchPhase::Moved;
        break;
      }
      Touch n;
      n.fingerId = FreeFingerId();
      n.phase = TouchPhase::Began;
      n.position = n.startPosition = e.position;
      n.deviceId = e.id;
      m_touches.push_back(n);
      break;
    }
    case InputEventType::TouchMove:
      if (!t || t->phase == TouchPhase::Ended || t->phase == TouchPhase::Canceled) return;
      // During its first frame a touch follows the finger but keeps Began and a zero delta, so the
      // game does not miss the beginning. Later moves add up, so several events in a frame give
      // one total delta.
      if (t->phase != TouchPhase::Began) {
        t->deltaPosition += e.position - t->position;
        if (t->deltaPosition != glm::vec2(0.0f)) t->phase = TouchPhase::Moved;
      }
      t->position = e.position;
      break;
    case InputEventType::TouchUp:
    case InputEventType::TouchCancel:
      // A release for an unknown or already finished finger is dropped and does not appear in
      // m_applied.
      if (!t || t->phase == TouchPhase::Ended || t->phase == TouchPhase::Canceled) return;
      if (t->phase == TouchPhase::Began) {
        carry.push_back(e);
        deferred.push_back(e.id);
        return;
      }
      t->deltaPosition += e.position - t->position;
      t->position = e.position;
      t->phase = e.type == InputEventType::TouchUp ? TouchPhase::Ended : TouchPhase::Canceled;
      break;
    default:
      break;
  }
  m_applied.push_back(e);
}

void Input::UpdateSimulatedTouch() {
  auto sim = std::find_if(m_touches.begin(), m_touches.end(), [](const Touch& t) { return t.simulated; });
  bool realTouch = std::any_of(m_touches.begin(), m_touches.end(), [](const Touch& t) { return !t.simulated; });
  if (sim == m_touches.end()) {
    // A click starts a simulated touch only when no real one is listed, including one that ended
    // this frame. The test uses the press edge, so holding the button while a real finger lifts
    // does not start one.
    if (m_physDown[0] && !realTouch) {
      Touch n;
      n.fingerId = FreeFingerId();
      n.phase = TouchPhase::Began;
      n.position = n.startPosition = m_physMouse;
      n.simulated = true;
      n.deviceId = kSimulatedFinger;
      m_touches.push_back(n);
      // If the button went down and up within this frame, the touch still shows as Began now. The
      // flag makes it end next frame, even if the button is pressed again by then.
      m_simEndPending = !m_physHeld[0];
    }
    return;
  }
  if (sim->phase == TouchPhase::Began) return;
  sim->deltaPosition = m_physMouse - sim->position;
  sim->position = m_physMouse;
  if (m_simEndPending || !m_physHeld[0]) {
    sim->phase = TouchPhase::Ended;
    m_simEndPending = false;
  } else if (sim->deltaPosition != glm::vec2(0.0f)) {
    sim->phase = TouchPhase::Moved;
  }
}

void Input::UpdateMouseFromTouch() {
  // The view the game reads is rebuilt from the physical mouse each frame, so nothing a touch
  // added last frame lingers. The physical arrays stay untouched, since folding touches into them
  // would start a simulated touch from a real one.
  m_held = m_physHeld;
  m_down = m_physDown;
  m_up = m_physUp;
  if (!m_hasPrimaryTouch) {
    // Only a touch that begins this frame can become the primary one. When the primary finger
    // lifts while another is still down, that other finger does not take over the mouse.
    for (const Touch& t : m_touches)
      if (!t.simulated && t.phase == TouchPhase::Began) {
        m_hasPrimaryTouch = true;
        m_primaryTouch = t.deviceId;
        // If the physical left button is already held, button 0 is down from the game's point of
        // view, so a second press edge is suppressed. The release below follows the same rule.
        if (!m_physHeld[0]) m_down[0] = true;
        break;
      }
  }
  if (!m_hasPrimaryTouch) return;
  const Touch* t = FindByDevice(m_primaryTouch);
  if (!t) {
    m_hasPrimaryTouch = false;
    return;
  }
  m_mousePosition = t->position;
  if (t->phase == TouchPhase::Ended || t->phase == TouchPhase::Canceled) {
    if (!m_physHeld[0]) m_up[0] = true;
    m_hasPrimaryTouch = false;
  } else {
    m_held[0] = true;
  }
}

// Returns the lowest id not in use, so ids stay small and are reused: with 0, 1 and 2 down,
// lifting 1 frees that id for the next finger. A touch that ended this frame keeps its id until
// BeginFrame erases it.
int Input::FreeFingerId() const {
  for (int id = 0;; ++id) {
    bool used = std::any_of(m_touches.begin(), m_touches.end(), [&](const Touch& t) { return t.fingerId == id; });
    if (!used) return id;
  }
}

// The pointer leads into m_touches, so adding or erasing a touch may invalidate it. The device id
// is the sender's own and is separate from the fingerId the game sees.
Touch* Input::FindByDevice(int64_t deviceId) {
  for (Touch& t : m_touches)
    if (t.deviceId == deviceId) return &t;
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Queries

const Touch& Input::GetTouch(int i) const {
  FW_ASSERT(i >= 0 && i < touchCount(), "touch index out of range");
  return m_touches[static_cast<size_t>(i)];
}

// The pointer is good only until the next BeginFrame, which erases and adds touches.
const Touch* Input::FindTouch(int fingerId) const {
  for (const Touch& t : m_touches)
    if (t.fingerId == fingerId) return &t;
  return nullptr;
}

bool Input::GetMouseButton(int b) const { return b >= 0 && b < kMouseButtons && m_held[static_cast<size_t>(b)]; }
bool Input::GetMouseButtonDown(int b) const { return b >= 0 && b < kMouseButtons && m_down[static_cast<size_t>(b)]; }
bool Input::GetMouseButtonUp(int b) const { return b >= 0 && b < kMouseButtons && m_up[static_cast<size_t>(b)]; }

bool Input::GetKey(SDL_Scancode key) const { return key >= 0 && key < kKeys && m_keyHeld[key]; }
bool Input::GetKeyDown(SDL_Scancode key) const { return key >= 0 && key < kKeys && m_keyDown[key]; }
bool Input::GetKeyUp(SDL_Scancode key) const { return key >= 0 && key < kKeys && m_keyUp[key]; }

// Results are cached by the exact spelling given, unknown names included, so a bad name is logged
// once instead of every frame. The map compares string views directly, so a repeated lookup builds
// no string.
int Input::ScancodeOf(std::string_view name) const {
  auto it = m_keyNames.find(name);
  if (it != m_keyNames.end()) return it->second;
  std::string key(name);
  int code = SDL_GetScancodeFromName(key.c_str());
  if (code == SDL_SCANCODE_UNKNOWN) Log::Warning("input: unknown key name \"{}\"", key);
  m_keyNames.emplace(key, code);
  return code;
}

bool Input::GetKey(std::string_view name) const { return GetKey(static_cast<SDL_Scancode>(ScancodeOf(name))); }
bool Input::GetKeyDown(std::string_view name) const { return GetKeyDown(static_cast<SDL_Scancode>(ScancodeOf(name))); }
bool Input::GetKeyUp(std::string_view name) const { return GetKeyUp(static_cast<SDL_Scancode>(ScancodeOf(name))); }

// Mouse buttons count as keys here, and since m_held includes the primary touch, a finger on the
// screen counts as well.
bool Input::anyKey() const {
  return std::any_of(m_keyHeld.begin(), m_keyHeld.end(), [](bool b) { return b; }) ||
         std::any_of(m_held.begin(), m_held.end(), [](bool b) { return b; });
}

bool Input::anyKeyDown() const {
  return std::any_of(m_keyDown.begin(), m_keyDown.end(), [](bool b) { return b; }) ||
         std::any_of(m_down.begin(), m_down.end(), [](bool b) { return b; });
}

float Input::GetAxis(std::string_view axis) const {
  for (const InputAxis& a : m_axes)
    if (a.name == axis) return a.value;
  if (std::find(m_warnedAxes.begin(), m_warnedAxes.end(), axis) == m_warnedAxes.end()) {
    m_warnedAxes.emplace_back(axis);
    Log::Warning("input: no axis named \"{}\"", axis);
  }
  return 0.0f;
}

float Input::GetAxisRaw(std::string_view axis) const {
  for (const InputAxis& a : m_axes)
    if (a.name == axis) return a.raw;
  // No axis matched, so GetAxis does the one-time warning and returns 0.
  return GetAxis(axis);
}

// Replacing happens in place, so a pointer from FindAxis then refers to the new axis. Adding a new
// name may move the vector's elements and invalidate such pointers.
void Input::SetAxis(InputAxis axis) {
  for (InputAxis& a : m_axes)
    if (a.name == axis.name) {
      a = std::move(axis);
      return;
    }
  m_axes.push_back(std::move(axis));
}

InputAxis* Input::FindAxis(std::string_view axis) {
  for (InputAxis& a : m_axes)
    if (a.name == axis) return &a;
  return nullptr;
}

float Input::AxisTarget(const InputAxis& a) const {
  auto anyKey = [&](const std::vector<int>& keys) {
    return std::any_of(keys.begin(), keys.end(),
                       [&](int k) { return k >= 0 && k < kKeys && m_keyHeld[static_cast<size_t>(k)]; });
  };
  // Opposite keys held together cancel to 0, which leaves the decision to the pad buttons and
  // sticks.
  float digital = (anyKey(a.positiveKeys) ? 1.0f : 0.0f) - (anyKey(a.negativeKeys) ? 1.0f : 0.0f);
  float stick = 0;
  for (const GameController& pad : m_pads) {
    auto anyButton = [&](const std::vector<int>& codes) {
      return std::any_of(codes.begin(), codes.end(), [&](int c) { return pad.GetButton(c); });
    };
    float buttons = (anyButton(a.positivePadButtons) ? 1.0f : 0.0f) - (anyButton(a.negativePadButtons) ? 1.0f : 0.0f);
    // Keys win over pad buttons, and among several pads the first one with a non-zero button
    // direction decides.
    if (digital == 0) digital = buttons;
    float travel = pad.GetAxis(a.padAxis) * (a.invertPadAxis ? -1.0f : 1.0f);
    float dead = std::clamp(a.padDeadZone, 0.0f, 0.99f);
    if (std::abs(travel) > dead) {
      // Travel is rescaled so that the output starts at 0 at the edge of the dead zone instead of
      // jumping. With a dead zone of 0.2, a travel of 0.6 gives (0.6 - 0.2) / 0.8 = 0.5. The clamp
      // to 0.99 above keeps the divisor from reaching zero.
      float scaled = std::copysign(std::min(1.0f, (std::abs(travel) - dead) / (1 - dead)), travel);
      if (std::abs(scaled) > std::abs(stick)) stick = scaled;
    }
  }
  // The stronger input wins, and a tie goes to the keys and buttons. A held key gives full 1 or
  // -1, so no stick can override it.
  return std::abs(stick) > std::abs(digital) ? stick : digital;
}

const InputButton* Input::FindButton(std::string_view name) const {
  for (const InputButton& b : m_buttons)
    if (b.name == name) return &b;
  if (std::find(m_warnedButtons.begin(), m_warnedButtons.end(), name) == m_warnedButtons.end()) {
    m_warnedButtons.emplace_back(name);
    Log::Warning("input: no button named \"{}\"", name);
  }
  return nullptr;
}

bool Input::GetButton(std::string_view button) const {
  const InputButton* b = FindButton(button);
  return b && b->held;
}

bool Input::GetButtonDown(std::string_view button) const {
  const InputButton* b = FindButton(button);
  return b && b->pressed;
}

bool Input::GetButtonUp(std::string_view button) const {
  const InputButton* b = FindButton(button);
  return b && b->released;
}

void Input::SetButton(InputButton button) {
  for (InputButton& b : m_buttons)
    if (b.name == button.name) {
      b = std::move(button);
      return;
    }
  m_buttons.push_back(std::move(button));
}

const GameController* Input::FindController(int64_t instanceId) const {
  for (const auto& p : m_pads)
    if (p.instanceId == instanceId) return &p;
  return nullptr;
}

// ---------------------------------------------------------------------------------------------

Input* AddInput(Engine& engine, const InputSettings& settings) {
  // The engine takes ownership and the returned pointer is for use only. Both files are opened
  // here, before the new system has run a frame, so the replay's first clock step can still take
  // effect.
  Input* input = engine.AddSystem(std::make_unique<Input>(engine));
  if (!settings.replayPath.empty())
    if (Status s = input->StartReplay(settings.replayPath); !s)
      Log::Error("input replay: {}; running with live input", s.error());
  if (!settings.recordPath.empty())
    if (Status s = input->StartRecording(settings.recordPath); !s)
      Log::Error("input recording: {}; not recording", s.error());
  return input;
}

}  // namespace fw
