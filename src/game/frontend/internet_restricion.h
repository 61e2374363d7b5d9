#pragma once
#include "engine/core/component.h"
#include "engine/core/type_info.h"

enum class InternetCheckContext { InGame = 0, LevelEnd = 1 };

/// Shows the no-internet panel when asked to check while the game is offline, and hides it when
/// asked again once the connection is back; each change is logged once.
class InternetRestricion : public fw::Component {
  FW_COMPONENT(InternetRestricion)
 public:
  static inline fw::Ref<InternetRestricion> Main;
  InternetCheckContext currentContext = InternetCheckContext::InGame;

  static void Describe(fw::TypeBuilder<InternetRestricion>& t);
  void Awake() override;
  void OnDestroy() override;

  void SetContextToLevelEnd();
  void OKButton();
  bool isNoInternetPanelVisible() const { return m_visible; }

 private:
  bool ShouldShowNoInternet() const;
  void ShowNoInternetPanel(bool show);
  bool m_visible = false;
};
