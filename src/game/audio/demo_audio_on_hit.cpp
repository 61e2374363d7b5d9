#include "game/audio/demo_audio_on_hit.h"

#include "engine/core/game_object.h"
#include "engine/physics/collider.h"
#include "game/audio/audio_manager.h"
#include "game/race/scene_calls.h"

namespace Pemberlin::Essentials::Audio {
namespace {
namespace Calls {
const SceneCalls::Method PlayerHit{"AudioMixerManager", "PlayerHit"};
}  // namespace Calls
}  // namespace

void DemoAudioOnHit::Describe(fw::TypeBuilder<DemoAudioOnHit>& t) {
  t.Field("specialClipName", &DemoAudioOnHit::specialClipName)
      .Field("endSequence", &DemoAudioOnHit::endSequence)
      .Field("endDelays", &DemoAudioOnHit::endDelays);
}
FW_REGISTER_COMPONENT(DemoAudioOnHit)

void DemoAudioOnHit::Start() {
  if (AudioManager* audio = AudioManager::Manager.Get()) MySpecialClip = audio->ClipOf(specialClipName);
}

void DemoAudioOnHit::OnTriggerEnter(fw::Collider& other) {
  AudioManager* audio = AudioManager::Manager.Get();
  if (!audio) return;
  fw::GameObject* who = other.gameObject();
  if (who->CompareTag(PlayerTag)) {
    if (MySpecialClip) {
      audio->PlayOneShot(MySpecialClip);
      audio->PlayOneShot(MySpecialClip, 20);
    }
    // The mixer's hit dip is what a hit sounds like beyond the clip itself.
    SceneCalls::Call(Calls::PlayerHit);
  } else if (who->CompareTag(ENDTag)) {
    // A timed sequence needs a pause after every name; a short list waits 0.1 s after the rest.
    std::vector<float> delays = endDelays;
    delays.resize(endSequence.size(), 0.1f);
    audio->PlaySequence(endSequence);
    audio->PlaySequence(endSequence, delays);
  }
}

}  // namespace Pemberlin::Essentials::Audio
