// Level files as the race loads them: the race's own load step (spawn, then the checks that a
// race can be ridden on it) in a world with the systems the game runs, two frames run (the
// splines and road meshes build), the main track walked as the start line and the field use
// it, then everything destroyed again. One engine serves every input.
#include "engine/assets/asset_store.h"
#include "engine/audio/audio_system.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/device/device_setup.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/render/presentation.h"
#include "engine/render/renderer.h"
#include "engine/spline/spline_computer.h"
#include "engine/tween/tween_manager.h"
#include "engine/ui/ui_system.h"
#include "fuzz_support.h"
#include "game/race/level_data.h"

namespace {

// The game's assets seen through links, the input as one more level: the props, materials and
// weather a level refers to resolve as in the game.
void LinkGameAssets() {
  namespace fs = std::filesystem;
  fs::path assets = fs::path(fuzz::ScratchDir()) / "assets";
  fs::create_directories(assets / "Levels");
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(FW_ASSETS_DIR, ec))
    if (e.path().filename() != "Levels") fs::create_directory_symlink(e.path(), assets / e.path().filename(), ec);
}

fw::Engine& GameEngine() {
  static fw::Engine* engine = [] {
    LinkGameAssets();
    fw::EngineSettings settings;
    settings.assetsDir = fuzz::ScratchDir() + "/assets";
    auto* e = new fw::Engine(settings);  // never destroyed: exit is the end of the run
    fw::DeviceProfile phone;
    phone.name = "fuzz phone";
    fw::AddDeviceSystems(*e, phone);
    fw::AddPhysics(*e);
    fw::PresentationSettings present;
    present.watchdogSeconds = 0;
    (void)fw::AddWindowSystem(*e, present);
    fw::AddInput(*e);
    fw::UiSystem* ui = fw::AddUi(*e);
    fw::AddTweenSystem(*e);
    (void)fw::AddRendererSystem(*e, present);
    fw::GetRenderer(*e)->SetUiDrawList(&ui->drawList());
    fw::AudioSettings audio;
    audio.nullDevice = true;
    fw::AddAudio(*e, audio);
    return e;
  }();
  return *engine;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietLog();
  fw::Engine& engine = GameEngine();
  fuzz::WriteScratch("assets/Levels/lvl1.json", data, size);
  engine.assets().ClearCache();
  if (LevelData* level = LevelData::Spawn(engine, "Levels/lvl1")) {
    engine.RunFrames(2);
    if (fw::SplineComputer* track = level->splineComputer.Get()) {
      // What the start line, the field and the progress bar ask of the main track.
      double length = track->CalculateLength();
      (void)track->Evaluate(0.0);
      (void)track->EvaluatePosition(track->Travel(0.0, 2.0));
      (void)track->Evaluate(track->Travel(0.0, length * 0.5));
      (void)track->Project(glm::vec3(0.0f, 0.0f, 10.0f));
    }
  }
  for (fw::GameObject* root : engine.world().Roots()) engine.world().Destroy(root);
  engine.RunFrames(1);
  return 0;
}
