#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <SDL2/SDL_scancode.h>
#include <glm/glm.hpp>

#include "engine/core/engine_system.h"
#include "engine/core/result.h"
#include "engine/core/simulation_settings.h"
#include "engine/input/game_controller.h"
#include "engine/input/input_axis.h"
#include "engine/input/input_event.h"
#include "engine/input/input_source.h"
#include "engine/input/touch.h"

union SDL_Event;

namespace fw {

class Engine;
class InputRecorder;
class InputReplay;

/// The kind of device the player used last: what on-screen hints should name.
enum class InputDevice : uint8_t { Pointer, Keyboard, Gamepad };

/// Touches, mouse, keys, axes and game controllers as the game reads them during a frame.
///
/// Events arrive between frames (HandleEvent from the window, Inject and sources from scripts,
/// or a replayed file) and are applied all at once in BeginFrame, so every component of a frame
/// sees the same state. Positions are pixels with the origin at the bottom left. The mouse
/// stands in for one finger when no real touch is down, and the first real touch drives mouse
/// button 0, so code written for either works with both. While a replay runs, live events and
/// scripted sources are ignored. Main thread only.
///
/// Add it before the UI system (which routes its touches) and after whatever pumps SDL events
/// (events that arrive later in a frame are applied on the next one).
class Input final : public EngineSystem {
 public:
  explicit Input(Engine& engine);
  ~Input() override;

  const char* name() const override { return "Input"; }
  void BeginFrame() override;
  /// Records the simulation settings of this frame's physics steps, or holds the recorded ones
  /// while a replay runs.
  void BeforeFixedSteps() override;

  /// A live SDL event from the window: touch, mouse, keyboard, game controller, focus.
  void HandleEvent(const SDL_Event& event);
  /// A ready-made event, applied at the next BeginFrame like a live one.
  void Inject(const InputEvent& event);
  /// Adds a scripted source, polled every frame from the next one on (a finished script may
  /// be given more steps later).
  void AddSource(std::shared_ptr<InputSource> source);

  /// Writes every frame's events to a JSON-lines file (see InputRecorder).
  Status StartRecording(const std::string& path);
  /// Replaces live input with a recorded file until it ends. A file with the recorded clock
  /// also drives the engine's manual clock frame by frame (and gives the step back at its end);
  /// on a real clock only the input is replayed, with a warning. A file with the recorded
  /// simulation settings holds them for every frame's physics steps until it ends, over what
  /// this machine picked (a line in the log when the two differ).
  Status StartReplay(const std::string& path);
  bool replaying() const;
  bool recording() const { return m_recorder != nullptr; }

  // Touch.
  int touchCount() const { return static_cast<int>(m_touches.size()); }
  /// i in [0, touchCount()).
  const Touch& GetTouch(int i) const;
  const std::vector<Touch>& touches() const { return m_touches; }
  /// The touch with this fingerId, or null.
  const Touch* FindTouch(int fingerId) const;

  // Mouse (button 0 left, 1 right, 2 middle).
  bool GetMouseButton(int button) const;
  bool GetMouseButtonDown(int button) const;
  bool GetMouseButtonUp(int button) const;
  /// Pixels, bottom-left origin.
  glm::vec2 mousePosition() const { return m_mousePosition; }
  glm::vec2 mouseDelta() const { return m_mousePosition - m_prevMousePosition; }
  glm::vec2 mouseScrollDelta() const { return m_scroll; }

  // Keys, by SDL scancode or by SDL key name ("Left", "Space", "A"; any case).
  bool GetKey(SDL_Scancode key) const;
  bool GetKeyDown(SDL_Scancode key) const;
  bool GetKeyUp(SDL_Scancode key) const;
  bool GetKey(std::string_view name) const;
  bool GetKeyDown(std::string_view name) const;
  bool GetKeyUp(std::string_view name) const;
  bool anyKey() const;
  bool anyKeyDown() const;
  /// The device of the last press (a touch or mouse button, a key, a pad button or a stick or
  /// trigger pushed past half way); Pointer until anything was pressed.
  InputDevice lastDevice() const { return m_lastDevice; }

  // Axes: "Horizontal" (Left/Right, A/D, the d-pad, the left stick) and "Vertical" (Down/Up,
  // S/W, the d-pad, the left stick pushed up for positive) exist from the start.
  /// Smoothed value -1..1; 0 for an unknown axis (logged once).
  float GetAxis(std::string_view axis) const;
  /// -1, 0 or 1 from the keys and buttons held now, or the stick's travel.
  float GetAxisRaw(std::string_view axis) const;
  /// Adds or replaces an axis.
  void SetAxis(InputAxis axis);
  InputAxis* FindAxis(std::string_view axis);

  // Buttons: "Jump" (Space, the controller's A) exists from the start.
  /// Held now; false for an unknown button (logged once).
  bool GetButton(std::string_view button) const;
  bool GetButtonDown(std::string_view button) const;
  bool GetButtonUp(std::string_view button) const;
  /// Adds or replaces a button.
  void SetButton(InputButton button);

  // Game controllers, in the order they were connected.
  const std::vector<GameController>& controllers() const { return m_pads; }
  const GameController* FindController(int64_t instanceId) const;

  /// Events applied in the current frame, in order (tests, tools).
  const std::vector<InputEvent>& frameEvents() const { return m_applied; }

 private:
  static constexpr int kMouseButtons = 5;
  static constexpr int kKeys = SDL_NUM_SCANCODES;
  static constexpr int64_t kSimulatedFinger = INT64_MIN;

  void Apply(const InputEvent& e, std::vector<InputEvent>& carry, std::vector<int64_t>& deferred);
  void ApplyTouch(const InputEvent& e, std::vector<InputEvent>& carry, std::vector<int64_t>& deferred);
  void UpdateSimulatedTouch();
  void UpdateMouseFromTouch();
  int FreeFingerId() const;
  Touch* FindByDevice(int64_t deviceId);
  int ScancodeOf(std::string_view name) const;
  const InputButton* FindButton(std::string_view name) const;
  float AxisTarget(const InputAxis& a) const;
  glm::vec2 WindowToScreen(uint32_t windowId, float x, float y) const;

  Engine& m_engine;
  std::vector<InputEvent> m_live;
  std::vector<InputEvent> m_carried;
  std::vector<InputEvent> m_applied;
  std::vector<std::shared_ptr<InputSource>> m_sources;
  std::vector<uint64_t> m_sourceStart;  // frame each source was first polled, or 0 before
  std::vector<double> m_sourceStartTime;
  std::shared_ptr<InputReplay> m_replay;
  uint64_t m_replayStart = 0;
  std::unique_ptr<InputRecorder> m_recorder;
  uint64_t m_recordStart = 0;
  double m_recordClock = 0;     // the clock reading of the last recorded frame
  double m_clockStepBefore = 0;  // the manual clock's step before a replay took it over
  bool m_recordStarted = false;
  bool m_replayStarted = false;
  bool m_replayDone = false;
  SimulationSettings::Values m_recordedSimulation;  // as last written
  std::map<std::string, double, std::less<>> m_heldSimulation;  // as the replay last set them

  std::vector<Touch> m_touches;

  // The physical mouse, and the view the game reads (with the first touch folded in).
  std::array<bool, kMouseButtons> m_physHeld{}, m_physDown{}, m_physUp{};
  std::array<bool, kMouseButtons> m_held{}, m_down{}, m_up{};
  glm::vec2 m_physMouse{0.0f};
  glm::vec2 m_mousePosition{0.0f}, m_prevMousePosition{0.0f};
  glm::vec2 m_scroll{0.0f};
  InputDevice m_lastDevice = InputDevice::Pointer;
  bool m_simEndPending = false;
  int64_t m_primaryTouch = 0;
  bool m_hasPrimaryTouch = false;

  std::array<bool, kKeys> m_keyHeld{}, m_keyDown{}, m_keyUp{};
  std::vector<InputAxis> m_axes;
  std::vector<InputButton> m_buttons;
  mutable std::map<std::string, int, std::less<>> m_keyNames;
  mutable std::vector<std::string> m_warnedAxes;
  mutable std::vector<std::string> m_warnedButtons;

  std::vector<GameController> m_pads;
  std::map<int64_t, void*> m_padHandles;  // SDL_GameController*, live devices only
};

/// What main() hands to AddInput: empty paths switch the feature off.
struct InputSettings {
  std::string recordPath;  ///< --record-input F
  std::string replayPath;  ///< --replay-input F
};

/// Adds the Input system to the engine and starts recording and replay as asked. A file that
/// cannot be opened is logged and the run goes on with live input.
Input* AddInput(Engine& engine, const InputSettings& settings = {});

}  // namespace fw
