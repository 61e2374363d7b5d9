// Scene and prefab files: read as the asset store reads them, built into a world with the
// systems the game runs, two frames run; then the same document as a prefab instantiated under
// a parent; then everything destroyed again. One engine serves every input (building the
// systems costs ten times what an input does); each input starts from an empty world.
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

namespace {

// The game's assets seen through links, with the input as one more scene: what a scene refers
// to (materials, prefabs, sounds) resolves as in the game.
void LinkGameAssets() {
  namespace fs = std::filesystem;
  fs::path assets = fs::path(fuzz::ScratchDir()) / "assets";
  fs::create_directories(assets / "Scenes");
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(FW_ASSETS_DIR, ec))
    if (e.path().filename() != "Scenes") fs::create_directory_symlink(e.path(), assets / e.path().filename(), ec);
  for (const auto& e : fs::directory_iterator(fs::path(FW_ASSETS_DIR) / "Scenes", ec))
    fs::create_symlink(e.path(), assets / "Scenes" / e.path().filename(), ec);
}

fw::Engine& GameEngine() {
  static fw::Engine* engine = [] {
    LinkGameAssets();
    fw::EngineSettings settings;
    settings.assetsDir = fuzz::ScratchDir() + "/assets";
    settings.buildScenes = {"Scenes/Fuzz"};
    auto* e = new fw::Engine(settings);  // never destroyed: exit is the end of the run
    // The headless game's systems, in the executable's order. A phone profile in code: this
    // machine's /proc files need not be read.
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

void Clear(fw::Engine& engine) {
  for (fw::GameObject* root : engine.world().Roots()) engine.world().Destroy(root);
  engine.RunFrames(1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietLog();
  fw::Engine& engine = GameEngine();
  fuzz::WriteScratch("assets/Scenes/Fuzz.json", data, size);
  engine.assets().ClearCache();
  auto doc = engine.assets().LoadJson("Scenes/Fuzz");
  if (!doc) return 0;
  fw::SceneLoader loader(engine);
  if (auto built = loader.LoadScene(*doc.value(), "Scenes/Fuzz.json", 0)) engine.RunFrames(2);
  fw::GameObject* parent = engine.world().CreateObject("FuzzParent");
  if (auto prefab = loader.Instantiate(*doc.value(), "Scenes/Fuzz.json", &parent->transform())) engine.RunFrames(1);
  Clear(engine);
  return 0;
}
