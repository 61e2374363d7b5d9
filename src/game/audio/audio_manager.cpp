/*
 * Plays the game's effects, hits, pedalling loop and music, and keeps the switches for sound,
 * music and vibration. A sound is found in audio_Clips either by name through Find or by position
 * through Slot, then goes to the source for its kind. The switches live in the preference store;
 * each toggle flips the stored value, and then an Apply method reads it back to set the icons and,
 * for sound and music, the mutes. Start applies the stored values once at the beginning.
 */
#include "game/audio/audio_manager.h"

#include <algorithm>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/prefs/preference_store.h"
#include "game/audio/audio.h"
#include "game/audio/settings.h"
#include "game/audio/vibration.h"
#include "game/bike_rig/bicycle_sounds.h"

namespace Pemberlin::Essentials::Audio {

// PlayOneShot is overloaded, and its template argument picks the version that takes a name.
// PedallingSfx is bound to PedallingSfxArgs, which unpacks the two values from one argument.
void AudioManager::Describe(fw::TypeBuilder<AudioManager>& t) {
  t.Field("m_musicAudioSource", &AudioManager::m_musicAudioSource)
      .Field("m_sfxAudioSource", &AudioManager::m_sfxAudioSource)
      .Field("audioSourceHit", &AudioManager::audioSourceHit)
      .Field("m_rollingBallAudioSource", &AudioManager::m_rollingBallAudioSource)
      .Field("PedallingAudioSource", &AudioManager::PedallingAudioSource)
      .Field("audio_Clips", &AudioManager::audio_Clips)
      .Field("onSFX", &AudioManager::onSFX)
      .Field("offSFX", &AudioManager::offSFX)
      .Field("onMusic", &AudioManager::onMusic)
      .Field("offMusic", &AudioManager::offMusic)
      .Field("onVibration", &AudioManager::onVibration)
      .Field("offVibration", &AudioManager::offVibration)
      .Method("ButtonClick", &AudioManager::ButtonClick)
      .Method("TapAndGoSfx", &AudioManager::TapAndGoSfx)
      .Method("GunShotSFX", &AudioManager::GunShotSFX)
      .Method("ChangeToGameplayMusic", &AudioManager::ChangeToGameplayMusic)
      .Method("ChangeToMainMenuMusic", &AudioManager::ChangeToMainMenuMusic)
      .Method("PlayFreeWheelSound", &AudioManager::PlayFreeWheelSound)
      .Method("SetCycleSound", &AudioManager::SetCycleSound)
      .Method("HitSound", &AudioManager::HitSound)
      .Method("FinishLineSFX", &AudioManager::FinishLineSFX)
      .Method("FinishSound", &AudioManager::FinishSound)
      .Method("UnlockSFX", &AudioManager::UnlockSFX)
      .Method<const std::string&>("PlayOneShot", &AudioManager::PlayOneShot)
      .Method("PlayOneShotHit", &AudioManager::PlayOneShotHit)
      .Method("PlaySingelShotOnly", &AudioManager::PlaySingelShotOnly)
      .Method("SFXToggle", &AudioManager::SFXToggle)
      .Method("MusicToggle", &AudioManager::MusicToggle)
      .Method("VibrationToggle", &AudioManager::VibrationToggle)
      .Method("PedallingSfx", &AudioManager::PedallingSfxArgs);
}
FW_REGISTER_COMPONENT(AudioManager)

void AudioManager::Awake() {
  // The first instance to wake keeps the role, and OnDestroy clears it only for that instance, so
  // destroying a second manager leaves the first in place.
  if (!Manager) Manager = this;
}

void AudioManager::OnDestroy() {
  if (Manager.Get() == this) Manager = nullptr;
}

void AudioManager::Start() {
  ApplySfx();
  ApplyMusic();
  ApplyVibration();
  // The settings panel starts closed and runs its first frame only when opened; until then the
  // mixers it drives (which also carry the hits, past the effects source's mute) must already
  // hold the saved switches.
  for (Settings* panel : engine().world().FindObjectsOfType<Settings>(true)) panel->ApplySavedToMixers();
}

fw::AudioSource* AudioManager::RollingBallAudioSource() const { return m_rollingBallAudioSource.Get(); }

// A key that was never saved reads as 1, so each switch starts on; a stored value other than 1
// counts as off.
bool AudioManager::Switch(const char* key) const { return engine().prefs().GetInt(key, 1) == 1; }
bool AudioManager::SFX() const { return Switch(SFXPref); }
bool AudioManager::Music() const { return Switch(MUSICPref); }
bool AudioManager::VibrationB() const { return Switch(VIBRATIONPref); }

void AudioManager::Flip(const char* key) { (void)engine().prefs().SetInt(key, Switch(key) ? 0 : 1); }

// The match is exact, and the first entry wins when a name appears twice. The pointer leads into
// audio_Clips, so it must not be kept across a change of that list.
const AudioManager::Audio_Clip* AudioManager::Find(const std::string& name) const {
  for (const Audio_Clip& c : audio_Clips)
    if (c.Name == name) return &c;
  return nullptr;
}

// Looks up by position, so the order of entries in audio_Clips matters as well as their names. Out
// of range gives null and one error per manager; later misses stay silent.
const AudioManager::Audio_Clip* AudioManager::Slot(int position) const {
  if (position >= 0 && position < static_cast<int>(audio_Clips.size())) return &audio_Clips[position];
  if (!m_warnedShortTable) {
    fw::Log::Error("AudioManager on {}: the clip table has {} entries, position {} is needed", gameObject()->name,
                   audio_Clips.size(), position);
    const_cast<AudioManager*>(this)->m_warnedShortTable = true;
  }
  return nullptr;
}

void AudioManager::PlaySlotOnEffects(int position) {
  const Audio_Clip* c = Slot(position);
  fw::AudioSource* sfx = m_sfxAudioSource.Get();
  if (c && sfx && c->Clip) sfx->PlayOneShot(c->Clip);
}

void AudioManager::ButtonClick() { PlayOneShot(std::string(AUDIO::Click)); }
void AudioManager::TapAndGoSfx() { PlaySlotOnEffects(TapAndGoSlot); }
void AudioManager::GunShotSFX() { PlaySlotOnEffects(GunShotSlot); }

void AudioManager::ChangeToGameplayMusic() {
  fw::AudioSource* music = m_musicAudioSource.Get();
  const Audio_Clip* c = Slot(GameplayMusicSlot);
  if (!music || !c) return;
  music->clip = c->Clip;
  music->Play();
}

void AudioManager::ChangeToMainMenuMusic() {
  fw::AudioSource* music = m_musicAudioSource.Get();
  // Returns while the music source plays, so repeated calls do not restart the track.
  // ChangeToGameplayMusic has no such check and calls Play each time.
  if (!music || music->isPlaying()) return;
  const Audio_Clip* c = Slot(MenuMusicSlot);
  if (!c) return;
  music->clip = c->Clip;
  music->Play();
}

// Speed 0 gives 0.1, 20 gives 0.55 and 40 or more gives 1.0; a negative speed is held at 0.1.
float AudioManager::PedallingVolume(float currentSpeed) {
  return 0.1f + 0.9f * std::clamp(currentSpeed / 40.0f, 0.0f, 1.0f);
}

void AudioManager::PedallingSfxArgs(const fw::Json& args) {
  // Scene calls pass [speed, play]; a bare number means "play at this speed".
  if (args.is_array() && args.size() >= 2 && args[0].is_number() && args[1].is_boolean())
    PedallingSfx(args[0].get<float>(), args[1].get<bool>());
  else if (args.is_number())
    PedallingSfx(args.get<float>(), true);
}

void AudioManager::PedallingSfx(float currentSpeed, bool play) {
  fw::AudioSource* source = PedallingAudioSource.Get();
  if (!source) return;
  if (!play) {
    source->Stop();
    return;
  }
  // Renews the loop's time stamp: Update stops the loop when no call has arrived for more than
  // 0.25 seconds, so a caller has to keep calling for as long as the loop should sound.
  m_lastPedalling = time().time;
  float v = PedallingVolume(currentSpeed);
  // The cranks turn faster with speed: so does the loop.
  source->pitch = 0.8f + 0.5f * std::clamp(currentSpeed / 40.0f, 0.0f, 1.0f);
  // A running loop takes only the new volume and pitch; setting the clip and calling Play on each
  // call would restart it.
  if (source->isPlaying()) {
    source->volume = v;
    return;
  }
  const Audio_Clip* c = Slot(PedallingSlot);
  if (!c) return;
  source->clip = c->Clip;
  source->volume = v;
  source->Play();
}

void AudioManager::PlayFreeWheelSound(bool _isplay) {
  // The mover reports every physics step whether it is airborne. Only a change counts: a click
  // started on every step would flood the source, and a stop on every step on the ground would
  // cut each jingle, gun shot and boost the moment it starts.
  if (_isplay == m_freeWheeling) return;
  m_freeWheeling = _isplay;
  if (_isplay) {
    PlaySlotOnEffects(FreeWheelSlot);
    return;
  }
  if (fw::AudioSource* sfx = m_sfxAudioSource.Get()) sfx->Stop();
}

void AudioManager::SetCycleSound(bool isPaused) {
  // The physical rig's loops stop with their sources while the game is paused.
  if (BicycleSounds* rig = BicycleSounds::instance.Get(); rig && SFX()) {
    for (fw::AudioSource* s : {rig->pedallingAudioSource.Get(), rig->freeWheelAudioSource.Get()})
      if (s) s->SetEnabled(!isPaused);
  }
  // The first-person race has no physical rig in the scene; its own pedalling loop holds still
  // on the pause panel instead.
  if (fw::AudioSource* pedal = PedallingAudioSource.Get()) {
    if (isPaused) pedal->Pause();
    else pedal->UnPause();
  }
}

void AudioManager::Update() {
  // Nobody asks for the pedalling loop once the race has ended: it fades with the asking.
  fw::AudioSource* pedal = PedallingAudioSource.Get();
  // With the last call at 10.00 the loop still runs at 10.20 and is stopped by the first update
  // after 10.25.
  if (pedal && pedal->isPlaying() && time().time - m_lastPedalling > 0.25) pedal->Stop();
}

void AudioManager::HitSound() {
  fw::Log::Debug("Hit Play Outside switch");
  switch (engine().random().RangeInclusive(0, 2)) {
    case 0:
      fw::Log::Debug("Hit Play");
      PlayOneShotHit(AUDIO::Hit);
      break;
    case 1:
      fw::Log::Debug("Hit2 Play");
      PlayOneShotHit(AUDIO::Hit1);
      break;
    default:
      fw::Log::Debug("Hit2 Play");
      PlayOneShotHit(AUDIO::Hit2);
      break;
  }
}

void AudioManager::FinishLineSFX() { PlayOneShot(std::string(AUDIO::FinishLine)); }

void AudioManager::FinishSound() {
  // The random bounds 0 to 2 match these three entries; a longer list needs a higher upper bound.
  static const char* const wins[] = {AUDIO::Win1, AUDIO::Win2, AUDIO::Win3};
  PlayOneShot(std::string(wins[engine().random().RangeInclusive(0, 2)]));
}

void AudioManager::UnlockSFX() { PlayOneShot(std::string(AUDIO::UnlockItem)); }

// An unknown name does nothing, without a log. The vibration depends on its own switch and on the
// entry's AllowHaptic, so it runs even while effects are muted or the entry has no clip.
void AudioManager::PlayOneShot(const std::string& Name) {
  const Audio_Clip* c = Find(Name);
  if (!c) return;
  if (fw::AudioSource* sfx = m_sfxAudioSource.Get(); sfx && c->Clip) sfx->PlayOneShot(c->Clip);
  if (VibrationB() && c->AllowHaptic) Haptic::Vibration::Vibrate(c->Haptic, -1, false);
}

// Uses the hit source, which ApplySfx does not mute, and does not vibrate even when the entry
// allows it.
void AudioManager::PlayOneShotHit(const std::string& Name) {
  const Audio_Clip* c = Find(Name);
  if (!c) return;
  if (fw::AudioSource* hit = audioSourceHit.Get(); hit && c->Clip) hit->PlayOneShot(c->Clip);
}

void AudioManager::PlayOneShot(const std::shared_ptr<const fw::AudioClip>& clip) {
  if (fw::AudioSource* sfx = m_sfxAudioSource.Get(); sfx && clip) sfx->PlayOneShot(clip);
}

void AudioManager::PlayOneShot(const std::shared_ptr<const fw::AudioClip>& clip, int64_t haptic) {
  PlayOneShot(clip);
  if (VibrationB()) Haptic::Vibration::Vibrate(haptic, -1, false);
}

// Only the latest name is remembered. While A sounds, a second A is dropped; after A and then B,
// another A starts again because the stored name is B.
void AudioManager::PlaySingelShotOnly(const std::string& Name) {
  fw::AudioSource* sfx = m_sfxAudioSource.Get();
  if (Name == _oldClipName && sfx && sfx->isPlaying()) return;
  StartRoutine(SingleShot(Name));
}

// Takes the name by value because the routine outlives the call, and a reference could point to a
// string that is gone. It waits for the effects source as a whole, so another effect on it delays
// the clearing of _oldClipName.
fw::Routine AudioManager::SingleShot(std::string name) {
  _oldClipName = name;
  PlayOneShot(name);
  co_await fw::WaitUntil([this] {
    fw::AudioSource* sfx = m_sfxAudioSource.Get();
    return !sfx || !sfx->isPlaying();
  });
  _oldClipName.clear();
}

void AudioManager::PlaySequence(const std::vector<std::string>& Name, const std::vector<float>& Delay) {
  StartRoutine(TimedSequence(Name, Delay));
}

void AudioManager::PlaySequence(const std::vector<std::string>& Name) { StartRoutine(ChainedSequence(Name)); }

// Each delay is counted from the start of its name, not from the end of the clip. Names A and B
// with one delay of 0.5 play A at once and B after 0.5 seconds. An unknown name makes no sound,
// but its delay is still waited.
fw::Routine AudioManager::TimedSequence(std::vector<std::string> names, std::vector<float> delays) {
  for (size_t i = 0; i < names.size(); ++i) {
    PlayOneShot(ClipOf(names[i]));
    // A missing delay is an authoring slip: the next name follows a frame later.
    co_await fw::WaitForSeconds(i < delays.size() ? delays[i] : 0.0f);
  }
}

// The wait comes before each name, so the first one also waits for effects that are already
// sounding.
fw::Routine AudioManager::ChainedSequence(std::vector<std::string> names) {
  for (const std::string& name : names) {
    co_await fw::WaitUntil([this] {
      fw::AudioSource* sfx = m_sfxAudioSource.Get();
      return !sfx || !sfx->isPlaying();
    });
    PlayOneShot(ClipOf(name));
  }
}

// Warns about an unknown name, which the PlayOneShot that takes a name does not do.
std::shared_ptr<const fw::AudioClip> AudioManager::ClipOf(const std::string& Name) const {
  const Audio_Clip* c = Find(Name);
  if (!c) fw::Log::Warning("AudioManager: no clip named \"{}\" in the table", Name);
  return c ? c->Clip : nullptr;
}

void AudioManager::AddAudioSource(fw::AudioSource* audioSource) {
  if (audioSource) TagAudioSource.emplace_back(audioSource);
}

namespace {
// Touches at most the first two entries; shorter lists and empty references are skipped over.
void SetPair(const std::vector<fw::Ref<fw::GameObject>>& objects, bool active) {
  for (size_t i = 0; i < objects.size() && i < 2; ++i)
    if (fw::GameObject* go = objects[i].Get()) go->SetActive(active);
}
void Mute(const fw::Ref<fw::AudioSource>& source, bool mute) {
  if (fw::AudioSource* s = source.Get()) s->mute = mute;
}
}  // namespace

// Mutes instead of stopping, so a loop goes on silently and is heard again when the switch
// returns. The rig is reached only if it exists at this moment.
void AudioManager::ApplySfx() {
  bool on = SFX();
  SetPair(onSFX, on);
  SetPair(offSFX, !on);
  Mute(PedallingAudioSource, !on);
  Mute(m_sfxAudioSource, !on);
  if (BicycleSounds* rig = BicycleSounds::instance.Get()) {
    for (const fw::Ref<fw::AudioSource>* s : {&rig->pedallingAudioSource, &rig->freeWheelAudioSource, &rig->tyreHitFAudioSource,
                                              &rig->tyreHitRAudioSource})
      Mute(*s, !on);
  }
}

void AudioManager::ApplyMusic() {
  bool on = Music();
  Mute(m_musicAudioSource, !on);
  SetPair(onMusic, on);
  SetPair(offMusic, !on);
}

// Only the icons change here; PlayOneShot reads the switch itself at the moment it would vibrate.
void AudioManager::ApplyVibration() {
  bool on = VibrationB();
  SetPair(onVibration, on);
  SetPair(offVibration, !on);
}

// Flip must come first, since ApplySfx reads the stored value. The other two toggles follow the
// same order.
void AudioManager::SFXToggle() {
  Flip(SFXPref);
  ApplySfx();
}

void AudioManager::MusicToggle() {
  Flip(MUSICPref);
  ApplyMusic();
}

void AudioManager::VibrationToggle() {
  Flip(VIBRATIONPref);
  ApplyVibration();
}

}  // namespace Pemberlin::Essentials::Audio

// Only Name is required. An entry without a clip is still read, which keeps the positions of later
// entries that Slot depends on. The result is written to out after the last field was read, so a
// failure leaves out unchanged.
fw::Status fw::FieldTraits<Pemberlin::Essentials::Audio::AudioManager::Audio_Clip>::Read(
    const fw::Json& j, Pemberlin::Essentials::Audio::AudioManager::Audio_Clip& out, const fw::FieldContext& ctx) {
  if (!j.is_object() || !j.contains("Name"))
    return fw::detail::TypeError(ctx, "a clip {\"Name\", \"Clip\", \"AllowHaptic\", \"Haptic\"}", j);
  Pemberlin::Essentials::Audio::AudioManager::Audio_Clip c;
  if (fw::Status s = FieldTraits<std::string>::Read(j["Name"], c.Name, ctx); !s) return s;
  if (j.contains("AllowHaptic"))
    if (fw::Status s = FieldTraits<bool>::Read(j["AllowHaptic"], c.AllowHaptic, ctx); !s) return s;
  if (j.contains("Haptic"))
    if (fw::Status s = FieldTraits<int64_t>::Read(j["Haptic"], c.Haptic, ctx); !s) return s;
  if (j.contains("Clip"))
    if (fw::Status s = FieldTraits<std::shared_ptr<const fw::AudioClip>>::Read(j["Clip"], c.Clip, ctx); !s) return s;
  out = std::move(c);
  return {};
}
