/*
 * Decides whether the no-internet panel should be up each time the level ends or its OK button is
 * pressed, with no polling in between. Both entry points compute the wanted state and pass it to
 * ShowNoInternetPanel, which acts only on a change.
 */
#include "game/frontend/internet_restricion.h"

#include "game/ads/connection_detector.h"
#include "game/frontend/ui_manager.h"
#include "game/telemetry/firebase_manager.h"

void InternetRestricion::Describe(fw::TypeBuilder<InternetRestricion>& t) {
  t.Method("SetContextToLevelEnd", &InternetRestricion::SetContextToLevelEnd)
      .Method("OKButton", &InternetRestricion::OKButton);
}
FW_REGISTER_COMPONENT(InternetRestricion)

void InternetRestricion::Awake() {
  if (!Main) Main = this;
}
void InternetRestricion::OnDestroy() {
  if (Main.Get() == this) Main = nullptr;
}

bool InternetRestricion::ShouldShowNoInternet() const {
  ConnectionDetector* detector = ConnectionDetector::Main.Get();
  // Without a detector or the telemetry manager the game counts as online, so the panel stays
  // down.
  if (!detector || !FirebaseManager::Main) return false;
  return !detector->Available();
}

void InternetRestricion::ShowNoInternetPanel(bool show) {
  // Pressing OK while still offline ends here: the panel stays up and no second event is logged.
  if (show == m_visible) return;
  if (FirebaseManager* fb = FirebaseManager::Main.Get())
    fb->LogEvent(show ? "Started_Online_Went_Offline" : "Started_Offline_Went_Online", this);
  if (UIManager* ui = UIManager::instance.Get()) ui->ShowNoInternet(show);
  m_visible = show;
}

void InternetRestricion::SetContextToLevelEnd() {
  currentContext = InternetCheckContext::LevelEnd;
  ShowNoInternetPanel(ShouldShowNoInternet());
}

void InternetRestricion::OKButton() { ShowNoInternetPanel(ShouldShowNoInternet()); }
