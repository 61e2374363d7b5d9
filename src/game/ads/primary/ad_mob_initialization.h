#pragma once
#include <vector>

#include "engine/core/action_list.h"
#include "engine/core/component.h"
#include "engine/core/type_info.h"
#include "game/ads/ad_action.h"

/// Gathers the user's consent through the primary network's consent platform, initialises the
/// SDK once consent has concluded (every failure concludes too), logs each mediation adapter,
/// tells the manager, then runs the scene's start-up actions with memory-dependent waits.
class AdMobInitialization : public fw::Component {
  FW_COMPONENT(AdMobInitialization)
 public:
  struct OnInitializedEvent {
    float Delay = 0;
    fw::ActionList Action;
  };
  std::vector<OnInitializedEvent> _onInitializedEvents;
  AdAction _initializationCallback;
  bool _gdprConcluded = false;

  static void Describe(fw::TypeBuilder<AdMobInitialization>& t);
  void Start() override;

  void CheckGDPRConsent();
  void Init(AdAction callback);
  /// Shows the consent form again so the player can change the choice (settings screen).
  void ChangeConsent();

  /// Start-up actions raised so far (tools and tests).
  int actionsRaised() const { return m_actionsRaised; }
  bool initialized() const { return m_initialized; }

 private:
  fw::Routine Initialisation();
  fw::Routine StartupActions();
  void FreezeForForm();
  void UnfreezeAfterForm();
  bool m_consentStarted = false;
  bool m_initialized = false;
  int m_actionsRaised = 0;
  float m_timeScaleBeforeForm = 1.0f;
  bool m_frozen = false;
};

template <>
struct fw::FieldTraits<AdMobInitialization::OnInitializedEvent> {
  static fw::Status Read(const fw::Json& j, AdMobInitialization::OnInitializedEvent& out, const fw::FieldContext& ctx);
};
