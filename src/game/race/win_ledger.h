#pragma once

namespace fw {
class PreferenceStore;
}

/// What a won race owes the player, kept durable from the finish line to the payment. The
/// line raises the saved level and records the win's coins in one transaction; the finish
/// pays them and clears the record in another. A process that dies in between (a kill, a
/// crash, a flat battery, a restart from the pause menu) finds the record at the next start
/// and pays it then, so a raised level always comes with its coins, paid exactly once.
/// Main thread only.
class WinLedger {
 public:
  /// The finish line of a won race: Level := newLevel and `coins` more owed, together.
  static void RecordWin(fw::PreferenceStore& prefs, int newLevel, int coins);
  /// Pays what is owed into the coin balance and clears the record, together. Returns the
  /// coins paid (0 when nothing was owed).
  static int Settle(fw::PreferenceStore& prefs);
  /// Coins recorded and not yet paid.
  static int Owed(const fw::PreferenceStore& prefs);
  /// The balance after adding `amount` to a stored one: a negative stored balance counts as 0,
  /// and the sum stops at the largest balance the store can hold.
  static int CashAfter(int stored, int amount);
};
