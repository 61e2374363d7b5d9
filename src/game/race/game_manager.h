#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/type_info.h"
#include "engine/ui/sprite.h"

namespace fw {
class VirtualCamera;
namespace ui {
class Image;
class Text;
}  // namespace ui
}  // namespace fw
namespace Dunmere {
class ForwardCharacterMover;
}
class LevelData;
class BoostersManager;
class PlayerOtherData;
class PlayerData;

/// The race controller of the game scene, one per scene load. Loads the level for the saved
/// level number and dresses the scene for it, fills the menu's level bar, owns the three
/// virtual cameras, hands control to the player after the tap-to-start sequence, raises the
/// saved level when the finish line is crossed and ends the race at the finish object.
class GameManager : public fw::Component {
  FW_COMPONENT(GameManager)
 public:
  static inline fw::Ref<GameManager> instance;
  /// A rewarded ad's reward was just granted: the next shop-back or win interstitial placement
  /// is skipped and clears it. The one flag the reward screens and the ad gates share.
  static inline bool rewardedWatched = false;
  /// A rider was just unlocked: the next race start celebrates it.
  static bool showunlockdata() { return s_showunlockdata; }
  static void SetShowunlockdata(bool value) { s_showunlockdata = value; }

  fw::Ref<LevelData> levelData;
  fw::Ref<fw::GameObject> directiontionalLight;
  fw::Ref<fw::GameObject> cameraMain;
  fw::Ref<fw::ui::Image> imageFillBar;
  std::vector<fw::Ref<fw::ui::Image>> levelBarImg;
  std::vector<fw::Ref<fw::ui::Text>> levelBarText;
  fw::ui::Sprite levelOn;
  fw::Ref<fw::VirtualCamera> virtualCamera;
  fw::Ref<fw::VirtualCamera> menuCam;
  fw::Ref<fw::VirtualCamera> selectionCam;
  /// Prefab asset path of the win confetti spawned under the main camera.
  std::string winParticles;
  fw::Ref<fw::GameObject> weatherParticles;
  fw::Ref<BoostersManager> boostersManager;
  fw::Ref<fw::GameObject> smashIcon;
  fw::Ref<fw::GameObject> ArrowPointer;
  fw::Ref<fw::GameObject> rewardPanel;
  fw::Ref<fw::ui::Image> unlockedPlayerImage;
  fw::Ref<fw::GameObject> PlayerhandTransform;
  fw::Ref<fw::GameObject> PlayerhandParentTransform;
  fw::Ref<fw::GameObject> SelectedPlayer;
  bool gameStart = false;
  bool levelWin = false;
  int32_t maxLevels = 20;

  /// The player's mover moves only while this is true.
  bool AllowPlayerControll = false;

  static void Describe(fw::TypeBuilder<GameManager>& t);

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  /// The saved level number ("Level", default 1), read and written through on every access.
  int Level() const;
  void SetLevel(int level);
  /// System memory in megabytes.
  int ram() const;

  void DeviceEvents();
  void SetCameraDistance();
  void AssignPlayerToCamera();
  void LoadLevel();
  void PartsRebuild();
  void CamerSet(bool isSelection);
  void MenuCam();
  void SelectionCam();
  void SetCamera();
  void SetPlayerForGamePlay();
  /// After the loadout changed during a race (the in-race shop reloads or re-skins the
  /// bicycle): the rider now shown on the bicycle goes first-person again, as at the start.
  /// Does nothing before the race start has put the hands in place.
  void KeepFirstPerson();
  void ActivateWinParticles();
  void FinishLine();
  void Finish();
  void BoosterCamera();
  void SmashSmashShow();

  /// The level number actually loaded this scene (after the draw past the last level and any
  /// fallback), or 0 when none could be loaded.
  int loadedLevelNumber() const { return m_loadedLevel; }

  /// The loaded bicycle and the player's mover, wherever the scene keeps them.
  static PlayerOtherData* LoadedBicycle();
  static Dunmere::ForwardCharacterMover* PlayerMover();

  /// Shown at each level-bar slot: "Lv." and the level number of slot i for saved level L.
  static std::string LevelBarCaption(int level, int slot);
  /// Fill of the bar between the slots for saved level L: 0, 0.5 or 1.
  static float LevelBarFill(int level);
  /// The analytics event naming the device's memory class.
  static const char* MemoryEventName(int megabytes);

 private:
  void LevelBar();
  /// Marks the race won and saves the raised level with the coins the win owes.
  void CommitWin();
  /// Puts the player's mover on the main track's first point, facing along it.
  void PlaceRiderAtStart();
  /// 1 + the opponents further along the main track than the player.
  int PlayerRank() const;
  /// Spawns and checks one level asset; logs what is wrong and returns null on failure.
  LevelData* TryLoadLevel(int number);
  void LogEvent(const std::string& name);
  fw::Routine GameplayCamera();
  fw::Routine MenuOrbit();
  /// Swaps a rider's full body for its hands and moves the hands onto the bicycle.
  void PutHandsOnBicycle(PlayerData& rider);

  static inline bool s_showunlockdata = false;
  int m_loadedLevel = 0;
  bool m_firstPerson = false;
};
