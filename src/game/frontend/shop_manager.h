#pragma once
#include <vector>

#include "engine/core/component.h"
#include "engine/core/type_info.h"

namespace fw::ui {
class Text;
}

/// The coin balance: every win pays wincCoins, a rewarded ad on the win screen pays it once
/// more, and every coin label shows the balance (never below 0).
class ShopManager : public fw::Component {
  FW_COMPONENT(ShopManager)
 public:
  static inline fw::Ref<ShopManager> instance;

  std::vector<fw::Ref<fw::ui::Text>> coinsText;
  int wincCoins = 50;

  static void Describe(fw::TypeBuilder<ShopManager>& t);
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  int Cash() const;
  void UpdateCoins();
  void WinCoins();
  void DoubleCoins();
  /// What the race won in this scene has paid so far: the win's coins and one more payment
  /// per granted double-coins reward.
  int WinEarned() const { return wincCoins * (1 + m_doublesGranted); }

  /// Adds coins to the saved balance at once; works without a shop in the scene (a reward that
  /// arrives after a reload). Returns the new balance.
  static int AddCash(int amount);

 private:
  int m_doublesGranted = 0;
};
