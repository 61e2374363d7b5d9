#pragma once
#include <optional>
#include <string>

#include "engine/audio/audio_system.h"
#include "engine/device/device_setup.h"
#include "engine/input/input.h"
#include "engine/render/presentation.h"

namespace fw {

class Engine;
class Renderer;
class TweenManager;
class UiSystem;
class Window;

/// The engine's systems that a build added; null for those it was not asked for.
struct EngineSystems {
  DeviceSystems device;
  Window* window = nullptr;  ///< null when headless
  Input* input = nullptr;
  UiSystem* ui = nullptr;
  TweenManager* tweens = nullptr;
  Renderer* renderer = nullptr;
  AudioSystem* audio = nullptr;
};

/// The system a build stopped at.
enum class EngineBuildStage { Window, InputReplay, InputRecording, Renderer };

/// Puts an engine's systems together in frame order, whoever runs it (the game, the balance
/// simulator, benchmarks, tests): the device first (others read it at start-up), physics, the
/// window (it pumps events) before input, the UI (builds its draw list in Render) and tweens
/// before the renderer, audio last. It also wires what only makes sense between systems: the
/// renderer draws the UI's list, the device reports the renderer's GPU and the quality asked
/// for, and a headless renderer that counts nothing leaves the UI without a draw list.
/// Main thread, before the first scene loads.
class EngineBuilder {
 public:
  /// The device of the command line: a profile file or name, or this machine.
  EngineBuilder& Device(DeviceOptions options);
  /// A device built in code (tests, the simulator): the same phone on every machine.
  EngineBuilder& Device(DeviceProfile profile, SystemInfoSettings info = {});
  EngineBuilder& Physics(bool on = true);
  /// Input, replaying and recording as asked; a file that cannot be opened fails the build.
  EngineBuilder& Input(InputSettings settings = {});
  EngineBuilder& Ui(bool on = true);
  EngineBuilder& Tweens(bool on = true);
  /// The window (unless headless), the frame profiler and the renderer.
  EngineBuilder& Presentation(PresentationSettings settings);
  EngineBuilder& Audio(AudioSettings settings = {});

  /// Adds the systems asked for to `engine`. On an error the systems before the failing one
  /// stay in the engine; the caller gives up on it.
  Result<EngineSystems> Build(Engine& engine);
  /// Where the last Build failed; empty after one that succeeded.
  std::optional<EngineBuildStage> failedStage() const { return m_failedStage; }

 private:
  std::optional<DeviceOptions> m_deviceOptions;
  std::optional<DeviceProfile> m_deviceProfile;
  SystemInfoSettings m_deviceInfo;
  bool m_physics = false;
  std::optional<InputSettings> m_input;
  bool m_ui = false;
  bool m_tweens = false;
  std::optional<PresentationSettings> m_presentation;
  std::optional<AudioSettings> m_audio;
  std::optional<EngineBuildStage> m_failedStage;
};

}  // namespace fw
