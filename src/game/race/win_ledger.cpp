#include "game/race/win_ledger.h"

#include <algorithm>
#include <climits>

#include "engine/core/log.h"
#include "engine/prefs/preference_store.h"
#include "game/race/pref_keys.h"

int WinLedger::CashAfter(int stored, int amount) {
  long long sum = static_cast<long long>(std::max(stored, 0)) + std::max(amount, 0);
  return static_cast<int>(std::min<long long>(sum, INT_MAX));
}

int WinLedger::Owed(const fw::PreferenceStore& prefs) { return std::max(prefs.GetInt(PrefKeys::WinCoinsOwed, 0), 0); }

void WinLedger::RecordWin(fw::PreferenceStore& prefs, int newLevel, int coins) {
  // A win still owed from before (its settling write failed) is added to, never replaced.
  int owed = CashAfter(Owed(prefs), coins);
  fw::Status s = prefs.WriteInts({{PrefKeys::Level, newLevel}, {PrefKeys::WinCoinsOwed, owed}});
  if (!s) fw::Log::Error("the level {} and its win could not be saved yet: {}", newLevel, s.error());
}

int WinLedger::Settle(fw::PreferenceStore& prefs) {
  if (!prefs.HasKey(PrefKeys::WinCoinsOwed)) return 0;
  int owed = Owed(prefs);
  int stored = prefs.GetInt(PrefKeys::Cash, PrefKeys::CashDefault);
  if (stored < 0) fw::Log::Warning("coins: the saved balance \"{}\" was {}; counting from 0", PrefKeys::Cash, stored);
  fw::Status s = prefs.WriteInts({{PrefKeys::Cash, CashAfter(stored, owed)}, {PrefKeys::WinCoinsOwed, std::nullopt}});
  // The view already holds the payment and no record, so it cannot be paid twice in this run;
  // the file gets both with the next write that goes through.
  if (!s) fw::Log::Error("the win's {} coins could not be saved yet: {}", owed, s.error());
  return owed;
}
