#pragma once
#include <string>
#include <string_view>

/// Every key the game keeps in the preference store, with its default when absent. All values
/// are 32-bit integers; flags are 1 and 0. Read each key when it is needed and write it the
/// moment the value changes: nothing here is cached.
namespace PrefKeys {

inline constexpr std::string_view Level = "Level";                  // default 1, never capped
inline constexpr int LevelDefault = 1;
inline constexpr std::string_view Session = "Session";              // launches; default 0 at boot
inline constexpr int SessionDefaultAtBoot = 0;
inline constexpr int SessionDefaultInGates = 1;                     // the interstitial gates read 1
inline constexpr std::string_view FirstOpenLogged = "FirstOpenLogged";  // only its presence counts
inline constexpr std::string_view Cash = "Cash";                    // default 0
inline constexpr int CashDefault = 0;
/// Coins a won race still owes: written with the level raise at the finish line, cleared with
/// the payment (WinLedger). Absent when nothing is owed.
inline constexpr std::string_view WinCoinsOwed = "WinCoinsOwed";
inline constexpr std::string_view SelectedSkin = "SelectedSkin";    // 1-based, default 1
inline constexpr std::string_view SelectedCycle = "SelectedCycle";  // 1-based, default 1
inline constexpr std::string_view SelectedHand = "SelectedHand";    // 1-based, default 1
inline constexpr int SelectionDefault = 1;
inline constexpr std::string_view WinSkin = "WinSkin";              // 1 skin, 0 bicycle
inline constexpr int WinSkinDefaultInLoadout = 0;                   // the loadout selection reads 0
inline constexpr int WinSkinDefaultInReward = 1;                    // the win reward reads 1
inline constexpr std::string_view WinItemComplete = "WinItemComplete";  // default 1
inline constexpr int WinItemCompleteDefault = 1;
inline constexpr std::string_view WinItemIndex = "WinItemIndex";    // default 0
inline constexpr int WinItemIndexDefault = 0;
inline constexpr std::string_view Music = "Music";                  // switches default 1 (on)
inline constexpr std::string_view Sfx = "Sfx";
inline constexpr std::string_view Haptic = "Haptic";
inline constexpr std::string_view Ghost = "Ghost";                  // the ghost of the best run
inline constexpr int SwitchDefault = 1;
/// The free-ride screen's steering: 1 by dragging, 0 by the buttons; absent, the screen's own.
inline constexpr std::string_view RigDragSteering = "RigDragSteering";
inline constexpr std::string_view Stars = "stars";                  // rate-us stars, default 0
inline constexpr int StarsDefault = 0;

/// Unlock key of an item: its prefix and 1-based index without separator ("Skin3"). Value 1
/// means unlocked; anything else or absent means locked.
inline std::string ItemKey(std::string_view prefix, int index) { return std::string(prefix) + std::to_string(index); }
/// How many rewarded ads were watched towards an item ("Skin3_ads"): a key of its own so that
/// the unlock key keeps its meaning.
inline std::string ItemAdsKey(std::string_view prefix, int index) { return ItemKey(prefix, index) + "_ads"; }
/// A level's best finish time in whole milliseconds ("BestTimeMs3"); absent until it is first won.
inline std::string BestTimeKey(int level) { return "BestTimeMs" + std::to_string(level); }

}  // namespace PrefKeys
