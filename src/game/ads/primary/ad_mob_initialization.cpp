/*
 * Runs user consent and network start-up as two strands that meet in one flag, _gdprConcluded.
 * Init begins the consent chain, while Start launches a routine that waits for the flag and then
 * initialises the SDK, so the two may come in either order. The chain is a nest of SDK callbacks,
 * and its error answers set the flag too, so a failed form does not hold the ads back. Changes to
 * the game clock and the start of later routines are posted through ExecuteInUpdate, which brings
 * them to the main thread.
 */
#include "game/ads/primary/ad_mob_initialization.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "game/ads/ads_device.h"
#include "game/ads/primary/ad_manager.h"
#include "game/platform/platform_services.h"

fw::Status fw::FieldTraits<AdMobInitialization::OnInitializedEvent>::Read(const fw::Json& j, AdMobInitialization::OnInitializedEvent& out,
                                                                          const fw::FieldContext& ctx) {
  if (!j.is_object()) return fw::MakeError(ctx.Where() + "a start-up action is an object with \"Delay\" and \"Action\"");
  // Parsed into a local first, so a bad field returns its error and leaves out untouched. A
  // missing key keeps its default: {"Delay": 2} gives a delay of 2 and an empty action list.
  AdMobInitialization::OnInitializedEvent e;
  if (j.contains("Delay")) {
    if (fw::Status s = fw::FieldTraits<float>::Read(j["Delay"], e.Delay, ctx); !s) return s;
  }
  if (j.contains("Action")) {
    if (fw::Status s = fw::FieldTraits<fw::ActionList>::Read(j["Action"], e.Action, ctx); !s) return s;
  }
  out = std::move(e);
  return {};
}

void AdMobInitialization::Describe(fw::TypeBuilder<AdMobInitialization>& t) {
  t.Field("_onInitializedEvents", &AdMobInitialization::_onInitializedEvents).Method("ChangeConsent", &AdMobInitialization::ChangeConsent);
}
FW_REGISTER_COMPONENT(AdMobInitialization)

namespace {
// The manager's SDK comes first, so consent is asked of the same object that serves the ads,
// including one set by a test. The result can be null, and callers check for it.
std::shared_ptr<PrimaryAdSdk> Sdk() {
  AdManager* m = AdManager::Main.Get();
  return m && m->sdk ? m->sdk : Platform().primaryAds;
}
}  // namespace

void AdMobInitialization::Start() { StartRoutine(Initialisation()); }

void AdMobInitialization::Init(AdAction callback) {
  _initializationCallback = std::move(callback);
  CheckGDPRConsent();
}

void AdMobInitialization::FreezeForForm() {
  // The game stands still behind the form; what it ran at before comes back afterwards.
  fw::Time& t = engine().time();
  // The speed is saved on the first freeze alone. If a second freeze saved it again it would store
  // the 0 set below, and unfreezing would leave the game stopped.
  if (!m_frozen) m_timeScaleBeforeForm = t.timeScale;
  m_frozen = true;
  t.timeScale = 0;
}

void AdMobInitialization::UnfreezeAfterForm() {
  if (!m_frozen) return;
  m_frozen = false;
  engine().time().timeScale = m_timeScaleBeforeForm;
}

void AdMobInitialization::CheckGDPRConsent() {
  auto sdk = Sdk();
  if (!sdk) {
    fw::Log::Warning("Admob - no ad network SDK; consent counts as concluded");
    // Setting the flag ends the wait in Initialisation, which looks the SDK up again and stops if
    // there still is none.
    _gdprConcluded = true;
    return;
  }
  // Consent is requested once per component; a second Init replaces the stored callback but opens
  // no second form.
  if (m_consentStarted) return;
  m_consentStarted = true;
  fw::Log::Debug("Updating GDPR Consent Information...");
  fw::Ref<AdMobInitialization> self(this);
  // The SDK may hold this callback, so the callback holds the SDK weakly and does not keep it
  // alive.
  std::weak_ptr<PrimaryAdSdk> weak = sdk;
  sdk->RequestConsentInfoUpdate(false, [self, weak](std::optional<AdError> error) {
    AdMobInitialization* me = self.Get();
    auto s = weak.lock();
    if (!me || !s) return;
    if (error) {
      fw::Log::Warning("{}", error->message);
      me->_gdprConcluded = true;
      return;
    }
    ConsentStatus status = s->consentStatus();
    fw::Log::Debug("GDPR Consent Status : {}", ConsentStatusName(status));
    if (status != ConsentStatus::Required) {
      me->_gdprConcluded = true;
      return;
    }
    fw::Log::Debug("Checking Consent Form Availability...");
    if (!s->IsConsentFormAvailable()) {
      fw::Log::Warning("Consent Form Not Available");
      me->_gdprConcluded = true;
      return;
    }
    fw::Log::Debug("Consent Form Available! Loading Consent Form...");
    s->LoadConsentForm([self, weak](std::optional<AdError> loadError) {
      AdMobInitialization* me2 = self.Get();
      auto s2 = weak.lock();
      if (!me2 || !s2) return;
      if (loadError) {
        fw::Log::Warning("{}", loadError->message);
        me2->_gdprConcluded = true;
        return;
      }
      fw::Log::Debug("Consent Form Loaded Successfully! Showing Consent Form...");
      // Queued before the form is shown, so the freeze is requested ahead of the unfreeze even if
      // the form is dismissed at once.
      s2->ExecuteInUpdate([self] { if (self.IsValid()) self->FreezeForForm(); });
      s2->ShowConsentForm([self, weak](std::optional<AdError> dismissError) {
        AdMobInitialization* me3 = self.Get();
        auto s3 = weak.lock();
        if (!me3) return;
        if (s3) s3->ExecuteInUpdate([self] { if (self.IsValid()) self->UnfreezeAfterForm(); });
        if (dismissError) fw::Log::Warning("{}", dismissError->message);
        else fw::Log::Debug("Consent Gathered Successfully!");
        // Dismissal with an error concludes as well. Unlike the earlier steps, this one does not
        // need the SDK to be alive.
        me3->_gdprConcluded = true;
      });
    });
  });
}

// Reuses the freeze around the form but leaves _gdprConcluded alone, so a changed choice does not
// initialise the network again.
void AdMobInitialization::ChangeConsent() {
  auto sdk = Sdk();
  if (!sdk) return;
  fw::Ref<AdMobInitialization> self(this);
  std::weak_ptr<PrimaryAdSdk> weak = sdk;
  sdk->ExecuteInUpdate([self] { if (self.IsValid()) self->FreezeForForm(); });
  sdk->ShowPrivacyOptionsForm([self, weak](std::optional<AdError> error) {
    if (auto s = weak.lock()) s->ExecuteInUpdate([self] { if (self.IsValid()) self->UnfreezeAfterForm(); });
    if (error) fw::Log::Warning("{}", error->message);
    else fw::Log::Debug("Consent choice changed");
  });
}

fw::Routine AdMobInitialization::Initialisation() {
  co_await fw::WaitUntil([this] { return _gdprConcluded; });
  auto sdk = Sdk();
  if (!sdk) co_return;
  fw::Log::Debug("Initializing Admob...");
  fw::Ref<AdMobInitialization> self(this);
  std::weak_ptr<PrimaryAdSdk> weak = sdk;
  sdk->Initialize([self, weak](std::map<std::string, bool> adapters) {
    AdMobInitialization* me = self.Get();
    // A repeated answer from the SDK stops here; otherwise the callback and the start-up actions
    // would run twice.
    if (!me || me->m_initialized) return;
    me->m_initialized = true;
    fw::Log::Debug("AdMob Initialized Successfully!");
    for (const auto& [name, ready] : adapters) {
      if (ready) fw::Log::Debug("Adapter : {} Initialized Successfully", name);
      else fw::Log::Warning("Adapter : {} Failed to Initialize", name);
    }
    RunAction(me->_initializationCallback);
    if (auto s = weak.lock()) s->ExecuteInUpdate([self] { if (self.IsValid()) self->StartRoutine(self->StartupActions()); });
  });
}

fw::Routine AdMobInitialization::StartupActions() {
  int memory = AdsDevice::SystemMemoryMB();
  for (size_t i = 0; i < _onInitializedEvents.size(); ++i) {
    // The waits add up because they run one after another: computed delays of 1 and 2 seconds
    // raise the actions at about 1 and 3 seconds. Indexing, with the size read again on each pass,
    // holds up if the list changes during a wait.
    co_await fw::WaitForSeconds(AdsDevice::StartupActionDelay(memory, _onInitializedEvents[i].Delay));
    ++m_actionsRaised;
    _onInitializedEvents[i].Action.Invoke();
  }
}
