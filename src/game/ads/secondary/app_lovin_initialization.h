#pragma once
#include <vector>

#include "engine/core/action_list.h"
#include "engine/core/component.h"
#include "engine/core/type_info.h"
#include "game/ads/ad_action.h"

/// Starts the secondary mediation SDK and then runs the scene's start-up actions with waits
/// that depend on the device's memory.
class AppLovinInitialization : public fw::Component {
  FW_COMPONENT(AppLovinInitialization)
 public:
  struct OnInitializedEvent {
    float Delay = 0;
    fw::ActionList Action;
  };
  std::vector<OnInitializedEvent> _onInitializedEvents;

  static void Describe(fw::TypeBuilder<AppLovinInitialization>& t);
  void Init(AdAction callback);
  int actionsRaised() const { return m_actionsRaised; }

 private:
  fw::Routine StartupActions();
  bool m_started = false;
  int m_actionsRaised = 0;
};

template <>
struct fw::FieldTraits<AppLovinInitialization::OnInitializedEvent> {
  static fw::Status Read(const fw::Json& j, AppLovinInitialization::OnInitializedEvent& out, const fw::FieldContext& ctx);
};
