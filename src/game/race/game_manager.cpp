#include "game/race/game_manager.h"

#include "engine/camera/virtual_camera.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/race/boosters_manager.h"
#include "game/race/level_data.h"
#include "game/race/player_other_data.h"
#include "game/riding/cycle_loader.h"
#include "game/riding/forward_character_mover.h"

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

void GameManager::Awake() {}
void GameManager::Start() {}
void GameManager::OnDestroy() {}
int GameManager::Level() const { return 1; }
void GameManager::SetLevel(int) {}
int GameManager::ram() const { return 0; }
void GameManager::DeviceEvents() {}
void GameManager::SetCameraDistance() {}
void GameManager::AssignPlayerToCamera() {}
void GameManager::LoadLevel() {}
void GameManager::PartsRebuild() {}
void GameManager::CamerSet(bool) {}
void GameManager::MenuCam() {}
void GameManager::SelectionCam() {}
void GameManager::SetCamera() {}
void GameManager::SetPlayerForGamePlay() {}
void GameManager::ActivateWinParticles() {}
void GameManager::FinishLine() {}
void GameManager::Finish() {}
void GameManager::BoosterCamera() {}
void GameManager::SmashSmashShow() {}
PlayerOtherData* GameManager::LoadedBicycle() { return nullptr; }
Dunmere::ForwardCharacterMover* GameManager::PlayerMover() { return nullptr; }
std::string GameManager::LevelBarCaption(int, int) { return {}; }
float GameManager::LevelBarFill(int) { return 0; }
const char* GameManager::MemoryEventName(int) { return ""; }
void GameManager::LevelBar() {}
LevelData* GameManager::TryLoadLevel(int) { return nullptr; }
void GameManager::LogEvent(const std::string&) {}
fw::Routine GameManager::GameplayCamera() { co_return; }
fw::Routine GameManager::MenuOrbit() { co_return; }
