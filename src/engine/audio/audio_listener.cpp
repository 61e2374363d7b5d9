/*
 * Forwards the static pause and volume switches to the current engine's audio system, and adds or
 * removes the listener there as it is enabled or disabled.
 */
#include "engine/audio/audio_listener.h"

#include "engine/audio/audio_system.h"
#include "engine/core/engine.h"

namespace fw {
namespace {
AudioSystem* CurrentAudio() {
  Engine* e = Engine::Current();
  return e ? e->GetSystem<AudioSystem>() : nullptr;
}
}  // namespace

void AudioListener::SetPause(bool paused) {
  if (auto* a = CurrentAudio()) a->SetPaused(paused);
}
bool AudioListener::pause() {
  auto* a = CurrentAudio();
  return a && a->paused();
}
void AudioListener::SetVolume(float volume) {
  if (auto* a = CurrentAudio()) a->SetVolume(volume);
}
float AudioListener::volume() {
  auto* a = CurrentAudio();
  // Without an audio system the volume reads as full.
  return a ? a->volume() : 1.0f;
}

// Uses the component's own engine, not the current one the static switches use.
void AudioListener::OnEnable() {
  if (auto* a = engine().GetSystem<AudioSystem>()) a->AddListener(this);
}
void AudioListener::OnDisable() {
  if (auto* a = engine().GetSystem<AudioSystem>()) a->RemoveListener(this);
}

FW_REGISTER_COMPONENT(AudioListener)

}  // namespace fw
