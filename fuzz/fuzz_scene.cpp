// Scene and prefab files: read as the asset store reads them, built into a world with the
// systems the game runs, two frames run, destroyed again; then the same document as a prefab
// instantiated under a parent.
#include "engine/assets/asset_store.h"
#include "engine/audio/audio_system.h"
#include "engine/core/engine.h"
#include "engine/device/device_setup.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/render/presentation.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene_loader.h"
#include "engine/tween/tween_manager.h"
#include "engine/ui/ui_system.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietLog();
  fuzz::WriteScratch("assets/Scenes/Fuzz.json", data, size);
  fw::EngineSettings settings;
  settings.assetsDir = fuzz::ScratchDir() + "/assets";
  settings.buildScenes = {"Scenes/Fuzz"};
  fw::Engine engine(settings);
  // The headless game's systems, in the executable's order.
  fw::AddDeviceSystems(engine, fw::DeviceOptions{});
  fw::AddPhysics(engine);
  fw::PresentationSettings present;
  (void)fw::AddWindowSystem(engine, present);
  fw::AddInput(engine);
  fw::UiSystem* ui = fw::AddUi(engine);
  fw::AddTweenSystem(engine);
  (void)fw::AddRendererSystem(engine, present);
  fw::GetRenderer(engine)->SetUiDrawList(&ui->drawList());
  fw::AudioSettings audio;
  audio.nullDevice = true;
  fw::AddAudio(engine, audio);

  auto doc = engine.assets().LoadJson("Scenes/Fuzz");
  if (!doc) return 0;
  fw::SceneLoader loader(engine);
  if (auto built = loader.LoadScene(*doc.value(), "Scenes/Fuzz.json", 0)) engine.RunFrames(2);
  fw::GameObject* parent = engine.world().CreateObject("FuzzParent");
  if (auto prefab = loader.Instantiate(*doc.value(), "Scenes/Fuzz.json", &parent->transform())) engine.RunFrames(1);
  return 0;
}
