/*
 * Runs one race from scene load to finish. Start pays any win still owed, loads the saved level
 * and finds the selected rider; SetCamera then starts the routine that puts the hands on the
 * bicycle and gives the player control. FinishLine or Finish commits the win once, guarded by
 * levelWin, and Finish pays it and reports time and place, guarded by gameStart. The level number
 * lives in the preferences, so Level() returns a higher value as soon as a win is committed.
 */
#include "game/race/game_manager.h"

#include <algorithm>

#include <fmt/format.h>

#include "engine/camera/virtual_camera.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/run_statics.h"
#include "engine/core/world.h"
#include "engine/device/system_info.h"
#include "engine/prefs/preference_store.h"
#include "engine/render/animator.h"
#include "engine/render/camera.h"
#include "engine/render/render_settings.h"
#include "engine/scene/scene_manager.h"
#include "engine/spline/spline_computer.h"
#include "engine/tween/tweens.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/frontend/shop_manager.h"
#include "game/opponents/ai_brain.h"
#include "game/race/boosters_manager.h"
#include "game/race/ghost_race.h"
#include "game/race/item_tag.h"
#include "game/race/level_data.h"
#include "game/race/player_data.h"
#include "game/race/player_other_data.h"
#include "game/race/pref_keys.h"
#include "game/race/race_session.h"
#include "game/race/scene_calls.h"
#include "game/race/win_ledger.h"
#include "game/riding/cycle_loader.h"
#include "game/riding/forward_character_mover.h"
#include "game/telemetry/firebase_manager.h"

void GameManager::Describe(fw::TypeBuilder<GameManager>& t) {
  t.Field("levelData", &GameManager::levelData)
      .Field("directiontionalLight", &GameManager::directiontionalLight)
      .Field("cameraMain", &GameManager::cameraMain)
      .Field("imageFillBar", &GameManager::imageFillBar)
      .Field("levelBarImg", &GameManager::levelBarImg)
      .Field("levelBarText", &GameManager::levelBarText)
      .Field("levelOn", &GameManager::levelOn)
      .Field("virtualCamera", &GameManager::virtualCamera)
      .Field("menuCam", &GameManager::menuCam)
      .Field("selectionCam", &GameManager::selectionCam)
      .Field("winParticles", &GameManager::winParticles)
      .Field("weatherParticles", &GameManager::weatherParticles)
      .Field("boostersManager", &GameManager::boostersManager)
      .Field("smashIcon", &GameManager::smashIcon)
      .Field("ArrowPointer", &GameManager::ArrowPointer)
      .Field("rewardPanel", &GameManager::rewardPanel)
      .Field("unlockedPlayerImage", &GameManager::unlockedPlayerImage)
      .Field("PlayerhandTransform", &GameManager::PlayerhandTransform)
      .Field("PlayerhandParentTransform", &GameManager::PlayerhandParentTransform)
      .Field("SelectedPlayer", &GameManager::SelectedPlayer)
      .Field("gameStart", &GameManager::gameStart)
      .Field("levelWin", &GameManager::levelWin)
      .Field("maxLevels", &GameManager::maxLevels)
      .Method("AssignPlayerToCamera", &GameManager::AssignPlayerToCamera)
      .Method("PartsRebuild", &GameManager::PartsRebuild)
      .Method("CamerSet", &GameManager::CamerSet)
      .Method("MenuCam", &GameManager::MenuCam)
      .Method("SelectionCam", &GameManager::SelectionCam)
      .Method("SetCamera", &GameManager::SetCamera)
      .Method("SetPlayerForGamePlay", &GameManager::SetPlayerForGamePlay)
      .Method("ActivateWinParticles", &GameManager::ActivateWinParticles)
      .Method("FinishLine", &GameManager::FinishLine)
      .Method("Finish", &GameManager::Finish)
      .Method("BoosterCamera", &GameManager::BoosterCamera)
      .Method("SmashSmashShow", &GameManager::SmashSmashShow);
}
FW_REGISTER_COMPONENT(GameManager)
// The flags outlive the scene loads of one run, not the run.
FW_RESET_WITH_EACH_ENGINE([] {
  GameManager::rewardedWatched = false;
  GameManager::SetShowunlockdata(false);
});

namespace {
// Methods of other managers this file calls by name.
namespace Calls {
const SceneCalls::Method TapAndGoSfx{"AudioManager", "TapAndGoSfx"};
const SceneCalls::Method ChangeToGameplayMusic{"AudioManager", "ChangeToGameplayMusic"};
const SceneCalls::Method FinishLineSFX{"AudioManager", "FinishLineSFX"};
const SceneCalls::Method FinishSound{"AudioManager", "FinishSound"};
}  // namespace Calls

// Splits devices into high and low for the RAM event and the view distance. Exactly 3500 counts as
// high.
constexpr int HighMemoryMB = 3500;

void SetObjectActive(const fw::Ref<fw::GameObject>& ref, bool active) {
  if (fw::GameObject* go = ref.Get()) go->SetActive(active);
}

template <class T>
void SetComponentObjectActive(const fw::Ref<T>& ref, bool active) {
  if (T* c = ref.Get()) c->gameObject()->SetActive(active);
}

}  // namespace

void GameManager::Awake() {
  // The first manager to wake keeps the place; a second one does not replace it.
  if (!instance) instance = this;
  SetCameraDistance();
}

void GameManager::OnDestroy() {
  // Only the registered manager clears the pointer, so destroying a spare one leaves the active
  // one reachable.
  if (instance.Get() == this) instance = nullptr;
}

void GameManager::Start() {
  // Runs before anything else reads the preferences, so a win recorded in a session that stopped
  // too early is paid before this race begins.
  if (int paid = WinLedger::Settle(engine().prefs()))
    fw::Log::Warning("an earlier race was won and not paid before the game stopped: {} coins paid now", paid);
  LogEvent(ram() >= HighMemoryMB ? "device_ram_high" : "device_ram_low");
  DeviceEvents();
  AssignPlayerToCamera();
  LoadLevel();
  LevelBar();
  SelectedPlayer = nullptr;
  if (PlayerOtherData* bike = LoadedBicycle()) {
    // The saved skin counts from 1 and the list from 0: a saved 3 picks bikers[2]. A number
    // outside the list leaves SelectedPlayer empty, and SetPlayerForGamePlay then only warns.
    int skin = engine().prefs().GetInt(PrefKeys::SelectedSkin, PrefKeys::SelectionDefault) - 1;
    if (skin >= 0 && skin < static_cast<int>(bike->bikers.size()))
      if (fw::GameObject* rider = bike->bikers[skin].Get())
        if (PlayerData* data = rider->GetComponentInChildren<PlayerData>(true)) SelectedPlayer = data->gameObject();
  }
}

int GameManager::Level() const { return engine().prefs().GetInt(PrefKeys::Level, PrefKeys::LevelDefault); }
void GameManager::SetLevel(int level) {
  // A failed save is logged and the game goes on; the next Level() reads whatever the store holds.
  if (fw::Status s = engine().prefs().SetInt(PrefKeys::Level, level); !s)
    fw::Log::Error("the level {} could not be saved: {}", level, s.error());
}

int GameManager::ram() const {
  const fw::SystemInfo* info = fw::SystemInfo::Current();
  // Without system information this is 0, which every caller treats as a low-memory device.
  return info ? info->systemMemoryMB() : 0;
}

void GameManager::LogEvent(const std::string& name) {
  if (FirebaseManager* fb = FirebaseManager::Main.Get()) fb->LogEvent(name, this);
}

const char* GameManager::MemoryEventName(int m) {
  // Limits are tried from small to large and the first match wins, so their order matters. 3600 MB
  // passes the 3200 limit and stops at 3700, giving the 3.5 GB name; an unknown size of 0 gets the
  // 1 GB name.
  if (m < 1300) return "device_memory_1gb";
  if (m < 1700) return "device_memory_1_5gb";
  if (m < 2200) return "device_memory_2gb";
  if (m < 2700) return "device_memory_2_5gb";
  if (m < 3200) return "device_memory_3gb";
  if (m < 3700) return "device_memory_3_5gb";
  if (m < 4200) return "device_memory_4gb";
  if (m < 6200) return "device_memory_6gb";
  if (m < 8200) return "device_memory_8gb";
  // The last limit is inclusive, unlike those above: 12299 is still the 12 GB name and 12300 the
  // 16 GB one.
  if (m <= 12299) return "device_memory_12gb";
  return "device_memory_16gb";
}

void GameManager::DeviceEvents() {
  LogEvent(MemoryEventName(ram()));
  const fw::Screen& screen = engine().screen();
  LogEvent(fmt::format("device_screen_resolution_{}x{}", screen.width, screen.height));
}

void GameManager::SetCameraDistance() {
  // The far plane is 250 units with enough memory and 150 below that. It is set in Awake, ahead of
  // the level load in Start.
  if (fw::VirtualCamera* cam = virtualCamera.Get()) cam->lens.farClipPlane = ram() >= HighMemoryMB ? 250.0f : 150.0f;
}

void GameManager::AssignPlayerToCamera() {
  fw::VirtualCamera* cam = menuCam.Get();
  PlayerOtherData* bike = LoadedBicycle();
  if (!cam || !bike) return;
  cam->follow = bike->gameObject();
  cam->lookAt = bike->gameObject();
}

// ---- Level loading ----

LevelData* GameManager::TryLoadLevel(int number) { return LevelData::Spawn(engine(), fmt::format("Levels/lvl{}", number)); }

void GameManager::LoadLevel() {
  int n = Level();
  // With 20 authored levels, a saved level of 21 or more rides one drawn from 3 to 20. With fewer
  // than three there is no such range, so the last one is ridden.
  if (n > maxLevels) {
    // Past the last authored level every load draws again; the first two never come back.
    n = maxLevels >= 3 ? engine().random().RangeInclusive(3, maxLevels) : std::max(1, maxLevels);
  }
  // A saved level below 1 is not tried at all and goes straight to the fallback search.
  LevelData* data = n >= 1 ? TryLoadLevel(n) : nullptr;
  int loaded = data ? n : 0;
  // A broken or missing level must not stop the race: ride the first authored one that loads.
  // The saved level stays as it is, so the player keeps their progress.
  for (int other = 1; !data && other <= std::max(maxLevels, 1); ++other) {
    // This one has just failed, so trying it again would only repeat the error.
    if (other == n) continue;
    if ((data = TryLoadLevel(other))) {
      loaded = other;
      fw::Log::Warning("level {} could not be loaded; riding level {} instead", n, other);
    }
  }
  // Stored even when nothing loaded, so levelData is then null and the loaded number 0. That
  // number can differ from Level() after a random draw or a fallback.
  levelData = data;
  m_loadedLevel = loaded;
  RaceSession::Begin(loaded);
  if (!data) {
    fw::Log::Error("no level could be loaded; the race cannot start");
    return;
  }
  fw::Log::Debug("level number:{}", data->ToString());
  SetObjectActive(directiontionalLight, data->directionalLight);
  fw::RenderSettings::Current().skybox = data->skyBox;
  if (!data->weatherPartcles.empty()) {
    // The effect hangs under the camera so that it travels with the rider; without a camera it is
    // created with no parent.
    fw::Transform* parent = cameraMain ? &cameraMain->transform() : nullptr;
    auto weather = engine().scenes().loader().InstantiatePrefab(data->weatherPartcles, parent);
    if (weather) weatherParticles = weather.value();
    else fw::Log::Error("weather effect {}: {}", data->weatherPartcles, weather.error());
  }
  // Comes after levelData is stored, since it takes the start of the track from there.
  PlaceRiderAtStart();
}

void GameManager::PlaceRiderAtStart() {
  Dunmere::ForwardCharacterMover* mover = PlayerMover();
  LevelData* data = levelData.Get();
  if (!mover || !data || !data->splineComputer) return;
  fw::SplineComputer& spline = *data->splineComputer;
  fw::SplineSample start = spline.Evaluate(0.0);
  // The heading is the direction to a point 2 units further along the track, flattened so that a
  // sloping start does not pitch the rider.
  glm::vec3 ahead = spline.EvaluatePosition(spline.Travel(0.0, 2.0)) - start.position;
  ahead.y = 0;
  fw::Transform& t = mover->transform();
  t.SetPosition(start.position + glm::vec3(0, 0.1f, 0));
  // When the two points lie on top of each other or straight above one another, the flattened
  // vector is almost zero and normalising it would give an invalid rotation, so the old heading
  // stays.
  if (glm::dot(ahead, ahead) > 1e-6f) t.SetForward(glm::normalize(ahead));
}

void GameManager::PartsRebuild() {
  LevelData* data = levelData.Get();
  if (!data) return;
  for (auto& part : data->parts)
    if (fw::SplineComputer* spline = part.Get()) spline->RebuildImmediate();
}

// ---- Level bar ----

std::string GameManager::LevelBarCaption(int level, int slot) {
  // Integer division finds the group of three a level belongs to. Level 5 gives 4 / 3 * 3 = 3, so
  // its slots read Lv.4, Lv.5 and Lv.6.
  return fmt::format("Lv.{}", (level - 1) / 3 * 3 + slot + 1);
}

float GameManager::LevelBarFill(int level) {
  // The place within the group of three: level 4 leaves the bar empty, 5 fills half and 6 fills it
  // all.
  int k = (level - 1) % 3;
  return k == 1 ? 0.5f : k == 2 ? 1.0f : 0.0f;
}

void GameManager::LevelBar() {
  int level = Level();
  int k = (level - 1) % 3;
  // Lights the slots up to and including the current level, so level 5 lights two. The size check
  // allows a scene with fewer images.
  for (int i = 0; i <= k && i < static_cast<int>(levelBarImg.size()); ++i)
    if (fw::ui::Image* img = levelBarImg[i].Get()) img->SetSprite(levelOn);
  for (size_t i = 0; i < levelBarImg.size() && i < levelBarText.size(); ++i)
    if (fw::ui::Text* text = levelBarText[i].Get()) text->SetText(LevelBarCaption(level, static_cast<int>(i)));
  if (fw::ui::Image* bar = imageFillBar.Get()) {
    // The tween runs for a second after this method returns, so it holds the bar by handle instead
    // of a raw pointer.
    fw::Ref<fw::ui::Image> ref = bar;
    fw::Tweens::To<float>(
        ref, [ref] { return ref->fillAmount; }, [ref](float v) { ref->fillAmount = v; }, LevelBarFill(level), 1.0f);
  }
}

// ---- Cameras ----

void GameManager::CamerSet(bool isSelection) {
  if (isSelection) {
    // The old camera goes off before the new one comes on, so the two are never active together.
    SetComponentObjectActive(menuCam, false);
    SetComponentObjectActive(selectionCam, true);
    return;
  }
  SetComponentObjectActive(selectionCam, false);
  SetComponentObjectActive(menuCam, true);
  fw::Log::Debug("Menu Camera on");
  StartRoutine(MenuOrbit());
}

fw::Routine GameManager::MenuOrbit() {
  // The orbit value is written one frame after the menu camera is switched on. The player may have
  // gone to the selection view in that frame, so the camera is looked up and checked again.
  co_await fw::NextFrame();
  fw::VirtualCamera* cam = menuCam.Get();
  if (!cam || !cam->gameObject()->activeInHierarchy() || !cam->HasOrbitalBody()) co_return;
  cam->xAxis.value = 0.1f;
  fw::Log::Debug("Menu Camera Transposer value assigned (delayed)");
}

void GameManager::MenuCam() {
  // Moves the gameplay camera 5 up and 10 behind its target. The separate menuCam object, which
  // CamerSet switches, is not touched.
  if (fw::VirtualCamera* cam = virtualCamera.Get()) cam->followOffset = glm::vec3(0, 5, -10);
}

void GameManager::SelectionCam() {
  if (fw::VirtualCamera* cam = virtualCamera.Get()) cam->followOffset = glm::vec3(-6, 1.5f, 3);
}

void GameManager::BoosterCamera() {
  if (fw::VirtualCamera* cam = virtualCamera.Get()) {
    fw::Ref<fw::VirtualCamera> ref = cam;
    fw::Tweens::To<float>(
        ref, [ref] { return ref->lens.fieldOfView; }, [ref](float v) { ref->lens.fieldOfView = v; }, 90.0f, 1.0f);
  }
  // The gameplay virtual camera only drives the picture during the start sequence; once the
  // player rides, nothing is live and the real camera keeps its own lens, so it is widened too.
  // While a virtual camera is still live its lens wins each frame, and it goes to the same 90.
  fw::Camera* drawn = cameraMain ? cameraMain->GetComponent<fw::Camera>() : nullptr;
  // Falls back to the engine's main camera when cameraMain is unset or its object carries no
  // camera.
  if (!drawn) drawn = fw::Camera::main();
  if (!drawn) return;
  fw::Ref<fw::Camera> ref = drawn;
  fw::Tweens::To<float>(
      ref, [ref] { return ref->fieldOfView; }, [ref](float v) { ref->fieldOfView = v; }, 90.0f, 1.0f);
}

// ---- Race start ----

void GameManager::SetCamera() {
  SetComponentObjectActive(menuCam, false);
  SetComponentObjectActive(virtualCamera, true);
  SceneCalls::Call(Calls::TapAndGoSfx);
  // The start is marked at the tap, not when control is given: the routine started next waits 2 s
  // in all before that, or 7.2 s when the unlock scene plays.
  RaceSession::MarkStart(time().time);
  StartRoutine(GameplayCamera());
}

fw::Routine GameManager::GameplayCamera() {
  co_await fw::WaitForSeconds(1.0f);
  // Must come before the unlock scene, which animates the hands this call puts in
  // PlayerhandTransform.
  SetPlayerForGamePlay();
  if (showunlockdata()) {
    ActivateWinParticles();
    if (fw::GameObject* hand = PlayerhandTransform.Get())
      if (hand->transform().childCount() > 0)
        if (auto* anim = hand->transform().GetChild(0)->gameObject()->GetComponent<fw::Animator>()) anim->SetEnabled(true);
    co_await fw::WaitForSeconds(5.2f);
    // Cleared once shown, so the next race start skips the scene and its wait.
    SetShowunlockdata(false);
  }
  // Switching the virtual camera off hands the picture to the real camera, which the mover then
  // fits to the rider.
  SetComponentObjectActive(virtualCamera, false);
  if (Dunmere::ForwardCharacterMover* mover = PlayerMover()) mover->FitCameraZBetweenLeftRight();
  co_await fw::WaitForSeconds(1.0f);
  SetObjectActive(ArrowPointer, true);
  // Control comes last, after the camera has had a second to settle.
  AllowPlayerControll = true;
  SceneCalls::Call(Calls::ChangeToGameplayMusic);
}

void GameManager::SetPlayerForGamePlay() {
  fw::GameObject* selected = SelectedPlayer.Get();
  // SelectedPlayer is the object that carries the PlayerData itself, as Start stored it, so no
  // search through children is needed.
  PlayerData* data = selected ? selected->GetComponent<PlayerData>() : nullptr;
  if (!data) {
    fw::Log::Warning("no rider skin is selected; the first-person hands stay as they are");
    return;
  }
  PutHandsOnBicycle(*data);
}

void GameManager::KeepFirstPerson() {
  // Does nothing until PutHandsOnBicycle has run once, so changing skins in the menu leaves the
  // whole rider visible.
  if (!m_firstPerson) return;
  PlayerOtherData* bike = LoadedBicycle();
  if (!bike) return;
  // The rider shown, not the saved one: the shop previews a locked skin without saving it.
  PlayerData* shown = nullptr;
  for (auto& biker : bike->bikers)
    if (fw::GameObject* go = biker.Get(); go && go->activeSelf()) {
      // The first active rider with its own switch on counts as the one shown; the search stops
      // there even if it has no PlayerData.
      shown = go->GetComponentInChildren<PlayerData>(true);
      break;
    }
  if (!shown) return;
  // Hands moved onto the bicycle no longer hang under their skin: switching the skin off
  // leaves them on the handlebar beside the new ones.
  if (fw::GameObject* old = PlayerhandTransform.Get(); old && old != shown->GamePlayHand.Get()) old->SetActive(false);
  PutHandsOnBicycle(*shown);
}

void GameManager::PutHandsOnBicycle(PlayerData& data) {
  // Set before the hand is checked, so a skin without hands still counts as first person and a
  // later skin change can supply them.
  m_firstPerson = true;
  SetObjectActive(data.PlayerOrg, false);
  fw::GameObject* hand = data.GamePlayHand.Get();
  if (!hand) return;
  hand->SetActive(true);
  PlayerhandTransform = hand;
  // Hands -> skin -> skin holder -> bicycle root; the grips are its first child's second child.
  fw::Transform* t = hand->transform().parent();
  // Two steps up from the hands' parent reach the bicycle root. Hands already on the grips arrive
  // there too, by way of the grips' parent, so running this again for the same skin finds the same
  // place. Any gap on the way ends with t null and the warning below.
  for (int i = 0; i < 2 && t; ++i) t = t->parent();
  if (t && t->childCount() > 0) t = t->GetChild(0);
  else t = nullptr;
  if (t && t->childCount() > 1) t = t->GetChild(1);
  else t = nullptr;
  if (!t) {
    fw::Log::Warning("bicycle of {} has no place for the hands; they stay on the rider", data.gameObject()->name);
    return;
  }
  PlayerhandParentTransform = t->gameObject();
  hand->transform().SetParent(t, true);
  fw::Log::Debug("PlayerHand new parent is: {}", t->gameObject()->name);
}

// ---- Finish ----

void GameManager::ActivateWinParticles() {
  // Also used by the unlock scene before a race, so weather and the booster lines stop there as
  // well as at the finish.
  SetObjectActive(weatherParticles, false);
  if (BoostersManager* boosters = boostersManager.Get()) boosters->DeActivateBooster();
  if (winParticles.empty() || !cameraMain) return;
  auto spawned = engine().scenes().loader().InstantiatePrefab(winParticles, &cameraMain->transform());
  if (!spawned) fw::Log::Error("win effect {}: {}", winParticles, spawned.error());
}

void GameManager::FinishLine() {
  SceneCalls::Call(Calls::FinishLineSFX);
  fw::Log::Debug("Finish Line Hit");
  LogEvent("Finish Line Hit");
  // Riding over the line again repeats the sound and the first event, but the level rises once per
  // race.
  if (levelWin) return;
  CommitWin();
  SetObjectActive(ArrowPointer, false);
  fw::Log::Debug("Level Increase");
  LogEvent("Level Increase");
}

void GameManager::CommitWin() {
  // Set before the write, so the checks in FinishLine and Finish both see the win as taken and
  // cannot record it twice.
  levelWin = true;
  // The raise and the coins it comes with are one write: the payment at the finish may never
  // run (the game killed, a restart from the pause menu), and then the next start pays.
  ShopManager* shop = ShopManager::instance.Get();
  // Without a shop the level still rises and the recorded coins are 0.
  WinLedger::RecordWin(engine().prefs(), Level() + 1, shop ? shop->wincCoins : 0);
}

void GameManager::Finish() {
  // gameStart is cleared further down, so a second call ends here and neither pays nor reports
  // again.
  if (!gameStart) return;
  // A finish reached without the line (a scene binding, a line the rider went round) is still
  // a whole win: the level rises with it.
  if (!levelWin) CommitWin();
  // The win has already raised the saved level, so the level just won is one less: a race at 7
  // stores 8 and reports 7. Past the last authored level this is the saved number, not that of the
  // track ridden.
  int won = Level() - 1;
  int session = engine().prefs().GetInt(PrefKeys::Session, PrefKeys::SessionDefaultAtBoot);
  LogEvent(fmt::format("level_{}_win", won));
  LogEvent(fmt::format("s_{}_level_{}_win", session, won));
  LogEvent(fmt::format("level_{}_winpanel_visit", won));
  // Pays what CommitWin recorded. The coin display is updated after it so that it shows the new
  // total.
  WinLedger::Settle(engine().prefs());
  if (ShopManager* shop = ShopManager::instance.Get()) shop->UpdateCoins();
  SceneCalls::Call(Calls::FinishSound);
  ActivateWinParticles();
  AllowPlayerControll = false;
  gameStart = false;
  // Must come before the ghost is told, because the ghost is given the finish time held in the
  // session.
  RaceSession::ReportFinish(time().time, PlayerRank());
  if (GhostRace* ghost = GhostRace::instance.Get()) ghost->RaceFinished(RaceSession::Current().finishTime);
}

int GameManager::PlayerRank() const {
  // With a field in the scene the finish reports the place the player last saw.
  if (AiBrain* brain = AiBrain::instance.Get()) return brain->rank();
  LevelData* data = levelData.Get();
  Dunmere::ForwardCharacterMover* mover = PlayerMover();
  // With no track or rider to measure, the player is placed first.
  if (!data || !data->splineComputer || !mover) return 1;
  const fw::SplineComputer& spline = *data->splineComputer;
  double mine = spline.Project(mover->transform().position()).percent;
  // Starts at 1 and adds one for each opponent strictly further along the track. With the player
  // at 0.50 and opponents at 0.62, 0.50 and 0.31 the place is 2, as a tie does not cost a
  // position.
  int rank = 1;
  for (ItemTag* tag : engine().world().FindObjectsOfType<ItemTag>())
    if (tag->type == ItemType::AI && spline.Project(tag->transform().position()).percent > mine) ++rank;
  return rank;
}

void GameManager::SmashSmashShow() {
  fw::GameObject* icon = smashIcon.Get();
  if (!icon) return;
  fw::Ref<fw::GameObject> ref = icon;
  // Scale and rotation are reset first so that a new smash starts from nothing, whatever the last
  // one left behind.
  icon->transform().SetLocalScale(glm::vec3(0));
  icon->transform().SetLocalRotation(glm::quat(1, 0, 0, 0));
  icon->SetActive(true);
  // The icon grows for 0.3 s while it tilts 30 degrees and back in two turns of 0.15 s. It holds
  // until 0.6 s, then shrinks and is gone at 0.8 s; the object itself stays active at zero scale.
  fw::Tweens::Scale(ref, 1.0f, 0.3f).SetEase(fw::Ease::OutBack);
  fw::Tweens::LocalRotate(ref, glm::vec3(0, 0, 30), 0.15f, fw::RotateMode::Fast)
      .SetEase(fw::Ease::OutQuad)
      .SetLoops(2, fw::LoopType::Yoyo);
  fw::Tweens::Scale(ref, 0.0f, 0.2f).SetEase(fw::Ease::InBack).SetDelay(0.6f);
}

// ---- Where the scene keeps the bicycle and the mover ----

PlayerOtherData* GameManager::LoadedBicycle() {
  CycleLoader* loader = CycleLoader::instance.Get();
  // Null both without a loader and while the loader has no bicycle, so callers have to check the
  // result.
  return loader ? loader->player.Get() : nullptr;
}

Dunmere::ForwardCharacterMover* GameManager::PlayerMover() {
  CycleLoader* loader = CycleLoader::instance.Get();
  return loader ? loader->forwardCharacterMover.Get() : nullptr;
}
