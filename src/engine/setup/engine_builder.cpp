/*
 * Collects settings through chained setters, then adds the chosen systems to an engine in one
 * fixed order, whatever order the setters were called in. A system whose setter was not called is
 * skipped and its pointer stays null. Build stops at the first window, replay, recording or
 * renderer error and keeps the stage for failedStage().
 */
#include "engine/setup/engine_builder.h"

#include <utility>

#include "engine/core/engine.h"
#include "engine/physics/physics.h"
#include "engine/platform/window.h"
#include "engine/render/renderer.h"
#include "engine/tween/tween_manager.h"
#include "engine/ui/ui_system.h"

namespace fw {

EngineBuilder& EngineBuilder::Device(DeviceOptions options) {
  m_deviceOptions = std::move(options);
  // The two Device overloads exclude each other: each drops the other's choice, so the last call
  // decides.
  m_deviceProfile.reset();
  return *this;
}

EngineBuilder& EngineBuilder::Device(DeviceProfile profile, SystemInfoSettings info) {
  m_deviceProfile = std::move(profile);
  m_deviceInfo = std::move(info);
  m_deviceOptions.reset();
  return *this;
}

EngineBuilder& EngineBuilder::Physics(bool on) {
  m_physics = on;
  return *this;
}

EngineBuilder& EngineBuilder::Input(InputSettings settings) {
  m_input = std::move(settings);
  return *this;
}

EngineBuilder& EngineBuilder::Ui(bool on) {
  m_ui = on;
  return *this;
}

EngineBuilder& EngineBuilder::Tweens(bool on) {
  m_tweens = on;
  return *this;
}

EngineBuilder& EngineBuilder::Presentation(PresentationSettings settings) {
  m_presentation = std::move(settings);
  return *this;
}

EngineBuilder& EngineBuilder::Audio(AudioSettings settings) {
  m_audio = std::move(settings);
  return *this;
}

Result<EngineSystems> EngineBuilder::Build(Engine& engine) {
  // Forgets the stage of an earlier Build, so a success leaves it empty.
  m_failedStage.reset();
  auto fail = [this](EngineBuildStage stage, const std::string& message) -> Result<EngineSystems> {
    m_failedStage = stage;
    return MakeError(message);
  };
  EngineSystems out;
  // The game picks its quality from the device unless the player asked for one.
  int requestedQuality = m_presentation ? m_presentation->qualityLevel : -1;
  if (m_deviceOptions) {
    // Works on a copy, so the requested quality does not change the stored options.
    DeviceOptions options = *m_deviceOptions;
    // With a presentation its level replaces the one in the device info, even when it is -1;
    // without one the info's own value stands.
    if (m_presentation) options.info.requestedQualityLevel = requestedQuality;
    out.device = AddDeviceSystems(engine, options);
  } else if (m_deviceProfile) {
    SystemInfoSettings info = m_deviceInfo;
    if (m_presentation) info.requestedQualityLevel = requestedQuality;
    out.device = AddDeviceSystems(engine, *m_deviceProfile, std::move(info));
  }
  if (m_physics) AddPhysics(engine);
  if (m_presentation) {
    if (Status s = AddWindowSystem(engine, *m_presentation); !s) return fail(EngineBuildStage::Window, s.error());
    out.window = GetWindow(engine);
  }
  if (m_input) {
    out.input = AddInput(engine);
    // Replay starts before recording, so if both files fail to open, InputReplay is the stage
    // reported.
    if (!m_input->replayPath.empty())
      if (Status s = out.input->StartReplay(m_input->replayPath); !s)
        return fail(EngineBuildStage::InputReplay, s.error());
    if (!m_input->recordPath.empty())
      if (Status s = out.input->StartRecording(m_input->recordPath); !s)
        return fail(EngineBuildStage::InputRecording, s.error());
  }
  if (m_ui) out.ui = AddUi(engine);
  if (m_tweens) out.tweens = &AddTweenSystem(engine);
  if (m_presentation) {
    if (Status s = AddRendererSystem(engine, *m_presentation); !s) return fail(EngineBuildStage::Renderer, s.error());
    out.renderer = GetRenderer(engine);
    if (out.ui) {
      // The renderer gets a pointer to the UI's own list, so the UI has to exist by now and its
      // list must outlive the renderer's use of it.
      out.renderer->SetUiDrawList(&out.ui->drawList());
      // Nothing draws a headless frame; only counting its triangles needs the UI's list.
      if (m_presentation->headless && !m_presentation->headlessStatistics) out.ui->SetBuildsDrawList(false);
    }
    // Needs the renderer, which is why the device, added first, learns its GPU name and video
    // memory only here.
    if (out.device.info && !m_presentation->headless)
      out.device.info->SetGraphicsDevice({out.renderer->deviceName(), {}, "OpenGLCore", out.renderer->videoMemoryMB()});
  }
  if (m_audio) out.audio = AddAudio(engine, *m_audio);
  return out;
}

}  // namespace fw
