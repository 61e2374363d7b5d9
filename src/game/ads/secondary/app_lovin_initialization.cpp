/*
 * Starts the mediation SDK once and, when the SDK reports completion, runs the configured start-up
 * actions one after another. ApplovinManager calls Init; the completion handler runs the caller's
 * callback, which is how the manager learns that it may serve requests, and then starts the
 * StartupActions routine.
 */
#include "game/ads/secondary/app_lovin_initialization.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "game/ads/ads_device.h"
#include "game/ads/secondary/applovin_manager.h"

fw::Status fw::FieldTraits<AppLovinInitialization::OnInitializedEvent>::Read(const fw::Json& j, AppLovinInitialization::OnInitializedEvent& out,
                                                                             const fw::FieldContext& ctx) {
  if (!j.is_object()) return fw::MakeError(ctx.Where() + "a start-up action is an object with \"Delay\" and \"Action\"");
  // Filled as a local first, so a failed field leaves out untouched. A missing key keeps its
  // default: a Delay of 0 or an empty action list.
  AppLovinInitialization::OnInitializedEvent e;
  if (j.contains("Delay"))
    if (fw::Status s = fw::FieldTraits<float>::Read(j["Delay"], e.Delay, ctx); !s) return s;
  if (j.contains("Action"))
    if (fw::Status s = fw::FieldTraits<fw::ActionList>::Read(j["Action"], e.Action, ctx); !s) return s;
  out = std::move(e);
  return {};
}

void AppLovinInitialization::Describe(fw::TypeBuilder<AppLovinInitialization>& t) {
  t.Field("_onInitializedEvents", &AppLovinInitialization::_onInitializedEvents);
}
FW_REGISTER_COMPONENT(AppLovinInitialization)

void AppLovinInitialization::Init(AdAction callback) {
  ApplovinManager* m = ApplovinManager::Main.Get();
  // A repeated call also ends here, and on this path the callback is not run.
  if (!m || !m->sdk || m_started) return;
  m_started = true;
  fw::Ref<AppLovinInitialization> self(this);
  m->sdk->Initialize([self, callback] {
    AppLovinInitialization* me = self.Get();
    if (!me) return;
    ApplovinManager* man = ApplovinManager::Main.Get();
    if (me->engine().settings().developmentBuild && man && man->sdk) man->sdk->ShowMediationDebugger();
    fw::Log::Debug("MAX SDK Initialized");
    // Runs before the actions start, so an action that requests an ad finds the manager already
    // marked as initialised.
    RunAction(callback);
    me->StartRoutine(me->StartupActions());
  });
}

fw::Routine AppLovinInitialization::StartupActions() {
  int memory = AdsDevice::SystemMemoryMB();
  for (size_t i = 0; i < _onInitializedEvents.size(); ++i) {
    // The waits add up: with resulting delays of 2 and 3 seconds, the second action runs about 5
    // seconds after the routine starts.
    co_await fw::WaitForSeconds(AdsDevice::StartupActionDelay(memory, _onInitializedEvents[i].Delay));
    ++m_actionsRaised;
    _onInitializedEvents[i].Action.Invoke();
  }
}
