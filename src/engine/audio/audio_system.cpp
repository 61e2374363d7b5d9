/*
 * Keeps the list of playing voices and drives the device from it. A new sound passes through
 * Launch, which makes room, computes its parameters, starts it on the device, records it and only
 * then lists it. Render later recomputes those parameters from the live source, listener and
 * mixers, so most setters just store a value. A voice leaves the list together with a Stop on the
 * device, and ids held elsewhere then simply find nothing.
 */
#include "engine/audio/audio_system.h"

#include <algorithm>

#include "engine/assets/asset_store.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/null_audio_device.h"
#include "engine/audio/openal_audio_device.h"
#include "engine/core/assert.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

namespace fw {
namespace {

// Falls in a straight line between the two distances: with 1 and 500, a sound 250.5 away gets
// 249.5 / 499 = 0.5. The two early returns also cover equal or swapped distances, so the divisor
// is positive when the last line is reached.
float DistanceFade(float distance, float minDistance, float maxDistance) {
  if (distance <= minDistance) return 1.0f;
  if (distance >= maxDistance) return 0.0f;
  return (maxDistance - distance) / (maxDistance - minDistance);
}

// "Sounds/GameMixer:Paused" -> ("Sounds/GameMixer", "Paused").
std::pair<std::string_view, std::string_view> SplitReference(std::string_view reference) {
  size_t colon = reference.rfind(':');
  if (colon == std::string_view::npos) return {reference, {}};
  return {reference.substr(0, colon), reference.substr(colon + 1)};
}

}  // namespace

AudioSystem::AudioSystem(Engine& engine, std::unique_ptr<AudioDevice> device)
    : m_engine(engine), m_device(std::move(device)) {
  FW_ASSERT(m_device != nullptr, "the audio system needs a device (NullAudioDevice for none)");
  // Picks up listeners that existed before this system did.
  for (AudioListener* l : engine.world().FindObjectsOfType<AudioListener>()) AddListener(l);
}

AudioSystem::~AudioSystem() {
  for (auto& v : m_voices) m_device->Stop(v.id);
}

std::shared_ptr<const AudioClip> AudioSystem::LoadClip(std::string_view assetPath) {
  return m_clips.Load(m_engine.assets(), assetPath);
}

std::shared_ptr<AudioMixer> AudioSystem::ReadMixerAsset(AssetStore& assets, std::string_view assetPath) {
  auto doc = assets.LoadJson(assetPath);
  if (!doc) {
    Log::Error("audio mixer \"{}\": {}; using a plain mixer", assetPath, doc.error());
    return AudioMixer::Default(std::string(assetPath));
  }
  auto mixer = AudioMixer::FromJson(*doc.value(), std::string(assetPath));
  if (!mixer) {
    Log::Error("audio mixer {} (file {}); using a plain mixer", mixer.error(), assets.Resolve(assetPath).value_or(""));
    return AudioMixer::Default(std::string(assetPath));
  }
  return mixer.value();
}

std::shared_ptr<AudioMixer> AudioSystem::LoadMixer(std::string_view assetPath) {
  // The plain mixer made for a broken file is cached as well, so its error is logged once and
  // later calls share it.
  if (auto it = m_mixers.find(assetPath); it != m_mixers.end()) return it->second;
  auto mixer = ReadMixerAsset(m_engine.assets(), assetPath);
  m_mixers.emplace(std::string(assetPath), mixer);
  if (!mixer->outputPath().empty()) {
    // Cached first, so that a loop of outputs ends at this mixer and is caught below.
    AudioMixerGroup out = FindGroup(mixer->outputPath());
    bool loops = false;
    // Follows the outputs from the target group towards the listener, looking for this mixer. Say
    // A outputs to B and B to A: loading A loads B, which finds A in the cache and links to it.
    // Back in A, the walk meets B, then A, so A is left without an output while B keeps its link.
    for (const AudioMixerGroup* g = &out; *g; g = &g->mixer()->output()) loops |= g->mixer() == mixer.get();
    if (loops)
      Log::Error("audio mixer {}: output \"{}\" leads back to itself; it goes to the listener", assetPath, mixer->outputPath());
    else if (out)
      mixer->SetOutput(out);
  }
  return mixer;
}

void AudioSystem::AddMixer(const std::shared_ptr<AudioMixer>& mixer) {
  if (!mixer) return;
  for (auto& [path, m] : m_mixers)
    if (m == mixer) return;
  // A mixer listed twice would be updated twice a frame, and its transitions would run at double
  // speed. The weak pointers leave the lifetime of a code-made mixer to its users.
  for (auto& w : m_extraMixers)
    if (w.lock() == mixer) return;
  m_extraMixers.push_back(mixer);
}

AudioMixerGroup AudioSystem::FindGroup(std::string_view reference) {
  auto [path, groupName] = SplitReference(reference);
  auto mixer = LoadMixer(path);
  // A reference that ends in its colon also lands here and means the root group.
  if (groupName.empty()) return mixer->masterGroup();
  AudioMixerGroup g = mixer->FindGroup(groupName);
  if (!g) Log::Error("audio mixer {} has no group \"{}\"", path, groupName);
  return g;
}

AudioMixerSnapshot AudioSystem::FindSnapshot(std::string_view reference) {
  auto [path, snapshotName] = SplitReference(reference);
  auto mixer = LoadMixer(path);
  AudioMixerSnapshot s = mixer->FindSnapshot(snapshotName);
  if (!s) Log::Error("audio mixer {} has no snapshot \"{}\"", path, snapshotName);
  return s;
}

// Both switches are only stored; sounding voices follow at the next Render, when their parameters
// are recomputed.
void AudioSystem::SetPaused(bool paused) { m_paused = paused; }
void AudioSystem::SetVolume(float volume) { m_volume = std::clamp(volume, 0.0f, 1.0f); }

void AudioSystem::AddListener(AudioListener* listener) {
  if (std::find(m_listeners.begin(), m_listeners.end(), Ref<AudioListener>(listener)) == m_listeners.end())
    m_listeners.emplace_back(listener);
}

void AudioSystem::RemoveListener(AudioListener* listener) {
  std::erase(m_listeners, Ref<AudioListener>(listener));
}

AudioSystem::ListenerPose AudioSystem::CurrentListener() {
  // Destroyed listeners must go first, because the loop below dereferences each entry.
  std::erase_if(m_listeners, [](const Ref<AudioListener>& l) { return !l; });
  AudioListener* hearing = nullptr;
  int active = 0;
  for (auto& l : m_listeners)
    if (l->isActiveAndEnabled()) {
      ++active;
      // The earliest registered active listener wins, so the choice stays stable while several are
      // active.
      if (!hearing) hearing = l.Get();
    }
  if (active > 1 && !m_warnedListeners) {
    m_warnedListeners = true;
    Log::Warning("audio: {} audio listeners are active; only the one on \"{}\" hears", active, hearing->gameObject()->name);
  }
  // Dropping to one active listener or none arms the warning again.
  if (active <= 1) m_warnedListeners = false;
  // With nobody listening, sounds are placed as if heard from the world origin, unrotated.
  if (!hearing) return {};
  return {hearing->transform().position(), hearing->transform().rotation()};
}

// Derives what the device needs from the live source, or from the voice's own point values when it
// has no source. The defaults make such a voice fully 3D, with full volume inside distance 1.
VoiceParams AudioSystem::ParamsFor(const Voice& v, const ListenerPose& listener) const {
  glm::vec3 position = v.point;
  float volume = v.pointVolume, pitch = 1, blend = 1, minDistance = 1, maxDistance = v.pointMaxDistance;
  bool mute = false, ignorePause = false;
  const AudioMixerGroup* group = &v.pointGroup;
  if (AudioSource* s = v.owner.Get()) {
    position = s->transform().position();
    volume = s->volume;
    pitch = s->pitch;
    blend = std::clamp(s->spatialBlend, 0.0f, 1.0f);
    minDistance = s->minDistance;
    maxDistance = s->maxDistance;
    mute = s->mute;
    ignorePause = s->ignoreListenerPause;
    group = &s->outputAudioMixerGroup;
  }
  VoiceParams p;
  glm::vec3 offset = position - listener.position;
  float fade = DistanceFade(glm::length(offset), minDistance, maxDistance);
  // Blend scales how much of the fade counts: volume 0.5, scale 1, fade 0.5 and blend 0.5 give 0.5
  // × (1 - 0.25) = 0.375. The scale has no upper limit, so a one-shot may exceed a gain of 1.
  float gain = std::clamp(volume, 0.0f, 1.0f) * std::max(0.0f, v.volumeScale) * (1.0f + (fade - 1.0f) * blend);
  p.gain = mute ? 0.0f : gain * group->gain() * m_volume;
  p.pitch = std::clamp(pitch, 0.01f, 10.0f);
  p.loop = v.loop;
  // ignoreListenerPause lifts only the listener's pause; a source paused by itself stays held.
  p.paused = v.sourcePaused || (m_paused && !ignorePause);
  // The inverse rotation turns the world offset into the listener's own axes. A blend of 0 shrinks
  // it to zero, which puts the sound at the listener; the fade above used the full offset.
  p.position = (glm::inverse(listener.rotation) * offset) * blend;
  return p;
}

std::vector<AudioSystem::Voice>::iterator AudioSystem::Find(VoiceId voice) {
  return std::find_if(m_voices.begin(), m_voices.end(), [&](const Voice& v) { return v.id == voice; });
}
std::vector<AudioSystem::Voice>::const_iterator AudioSystem::Find(VoiceId voice) const {
  return std::find_if(m_voices.begin(), m_voices.end(), [&](const Voice& v) { return v.id == voice; });
}

// Frees a slot when the device is full. It fails only if every voice loops, since a loop is never
// cut off for a new sound. The lowest order number marks the oldest voice.
bool AudioSystem::MakeRoom() {
  if (static_cast<int>(m_voices.size()) < m_device->maxVoices()) return true;
  auto oldest = [&](auto pred) {
    auto best = m_voices.end();
    for (auto it = m_voices.begin(); it != m_voices.end(); ++it)
      if (pred(*it) && (best == m_voices.end() || it->order < best->order)) best = it;
    return best;
  };
  auto victim = oldest([](const Voice& v) { return v.oneShot; });
  if (victim == m_voices.end()) victim = oldest([](const Voice& v) { return !v.loop; });
  if (victim == m_voices.end()) return false;
  m_device->Stop(victim->id);
  m_voices.erase(victim);
  return true;
}

void AudioSystem::RegisterMixerChain(const AudioMixerGroup& group) {
  for (const AudioMixerGroup* g = &group; *g; g = &g->mixer()->output()) AddMixer(g->sharedMixer());
}

VoiceId AudioSystem::Launch(Voice voice) {
  std::string clipName = voice.clip ? voice.clip->name() : std::string();
  if (!MakeRoom()) {
    if (!m_warnedVoices) Log::Warning("audio: all {} voices hold looping sounds; \"{}\" is not played", m_device->maxVoices(), clipName);
    m_warnedVoices = true;
    return 0;
  }
  ListenerPose listener = CurrentListener();
  voice.params = ParamsFor(voice, listener);
  voice.order = ++m_order;
  voice.id = m_device->Start(voice.clip, voice.params);
  // The device may refuse; the voice is then neither recorded nor listed, and 0 tells the caller
  // that nothing plays.
  if (!voice.id) return 0;

  AudioPlayRecord r;
  r.clip = clipName;
  r.source = voice.ownerName;
  AudioSource* s = voice.owner.Get();
  const AudioMixerGroup& group = s ? s->outputAudioMixerGroup : voice.pointGroup;
  // Sources may use mixers made by code. Registering the group's mixer and those it outputs to
  // here gets their transitions advanced by Render.
  RegisterMixerChain(group);
  r.group = group.label();
  r.position = s ? s->transform().position() : voice.point;
  r.time = m_engine.time().time;
  // The record keeps the volume as set, before clamping, while its gain is the computed result.
  r.volume = (s ? s->volume : voice.pointVolume) * voice.volumeScale;
  r.pitch = voice.params.pitch;
  r.loop = voice.loop;
  r.oneShot = voice.oneShot;
  r.gain = voice.params.gain;
  r.startedPaused = voice.params.paused;
  m_device->Record(std::move(r));

  VoiceId id = voice.id;
  m_voices.push_back(std::move(voice));
  return id;
}

VoiceId AudioSystem::StartVoice(AudioSource& source, const std::shared_ptr<const AudioClip>& clip, bool oneShot,
                                float volumeScale) {
  if (oneShot) {
    // A source that fires one-shots every step (a ticking wheel) must not push out the rest.
    int count = 0;
    auto oldest = m_voices.end();
    for (auto it = m_voices.begin(); it != m_voices.end(); ++it)
      if (it->oneShot && it->owner.Get() == &source) {
        ++count;
        if (oldest == m_voices.end() || it->order < oldest->order) oldest = it;
      }
    // With eight one-shots already listed, the oldest is stopped before the ninth starts. The
    // count covers this source alone, and the device-wide limit still applies in Launch.
    if (count >= kMaxOneShotsPerSource) {
      m_device->Stop(oldest->id);
      m_voices.erase(oldest);
    }
  }
  Voice v;
  v.owner = Ref<AudioSource>(&source);
  v.hasOwner = true;
  v.ownerName = source.gameObject()->name;
  v.clip = clip;
  v.oneShot = oneShot;
  // A one-shot ignores the source's loop flag, so it ends by itself. The flag is copied here, and
  // changing it on the source later does not affect this voice.
  v.loop = !oneShot && source.loop;
  v.volumeScale = volumeScale;
  return Launch(std::move(v));
}

void AudioSystem::PlayClipAtPoint(const std::shared_ptr<const AudioClip>& clip, const glm::vec3& position,
                                  float volume, float maxDistance, AudioMixerGroup group) {
  if (!clip) return;
  Voice v;
  v.clip = clip;
  v.oneShot = true;
  v.point = position;
  v.pointVolume = volume;
  v.pointMaxDistance = maxDistance;
  v.pointGroup = std::move(group);
  Launch(std::move(v));
}

void AudioSystem::StopVoice(VoiceId voice) {
  if (auto it = Find(voice); it != m_voices.end()) {
    m_device->Stop(it->id);
    m_voices.erase(it);
  }
}

void AudioSystem::StopVoices(const AudioSource& source) {
  std::erase_if(m_voices, [&](const Voice& v) {
    if (v.owner.Get() != &source) return false;
    m_device->Stop(v.id);
    return true;
  });
}

// Tells the device at once instead of waiting for Render. The flag is also kept on the voice,
// because Render rebuilds the parameters and would otherwise lose the pause. Resuming under a
// paused listener leaves the voice held unless the source ignores that pause.
void AudioSystem::SetSourcePaused(const AudioSource& source, bool paused) {
  for (auto& v : m_voices)
    if (v.owner.Get() == &source) {
      v.sourcePaused = paused;
      v.params.paused = paused || (m_paused && !source.ignoreListenerPause);
      m_device->Update(v.id, v.params);
    }
}

// Id 0 stands for no voice. A clip that has ended still counts as active until Render retires it.
bool AudioSystem::IsActive(VoiceId voice) const { return voice && Find(voice) != m_voices.end(); }

bool AudioSystem::HasActiveVoice(const AudioSource& source) const {
  return std::any_of(m_voices.begin(), m_voices.end(), [&](const Voice& v) { return v.owner.Get() == &source; });
}

double AudioSystem::VoiceTime(VoiceId voice) const { return IsActive(voice) ? m_device->Offset(voice) : 0.0; }

void AudioSystem::SeekVoice(VoiceId voice, double seconds) {
  if (IsActive(voice)) m_device->Seek(voice, seconds);
}

std::vector<AudioSystem::VoiceInfo> AudioSystem::Voices() const {
  std::vector<VoiceInfo> out;
  for (const auto& v : m_voices)
    out.push_back({v.id, v.clip ? v.clip->name() : std::string(), v.ownerName, v.oneShot, v.params, m_device->Offset(v.id)});
  return out;
}

// The order matters: mixers move first so that this frame's gains include their new volumes, then
// voices are updated, then the device advances, and last the finished voices are dropped. Unscaled
// time keeps sound running when the game's time scale is 0.
void AudioSystem::Render() {
  float dt = m_engine.time().unscaledDeltaTime;
  for (auto& [path, mixer] : m_mixers) mixer->Update(dt);
  // Expired entries go first, so that lock() below yields a mixer for each one left.
  std::erase_if(m_extraMixers, [](const std::weak_ptr<AudioMixer>& w) { return w.expired(); });
  for (auto& w : m_extraMixers) w.lock()->Update(dt);

  ListenerPose listener = CurrentListener();
  std::erase_if(m_voices, [&](Voice& v) {
    // hasOwner tells a destroyed source from a clip at a point. Without it, an orphaned voice
    // would carry on with the default point values at the world origin.
    if (v.hasOwner && !v.owner) {  // its source went without a Stop
      m_device->Stop(v.id);
      return true;
    }
    v.params = ParamsFor(v, listener);
    m_device->Update(v.id, v.params);
    return false;
  });
  m_device->Advance(dt);
  std::erase_if(m_voices, [&](const Voice& v) {
    if (!m_device->IsFinished(v.id)) return false;
    // A finished voice is still stopped, so the device is told about each voice that leaves the
    // list.
    m_device->Stop(v.id);
    return true;
  });
}

// Always returns a device, which the AudioSystem constructor requires: a failed open falls back to
// the null one.
std::unique_ptr<AudioDevice> OpenAudioDevice(const AudioSettings& settings) {
  if (settings.nullDevice) return std::make_unique<NullAudioDevice>();
  OpenAlOptions options;
  options.deviceName = settings.deviceName;
  auto device = OpenAlAudioDevice::Open(options);
  if (!device) {
    Log::Warning("audio: {}; the game runs on without sound", device.error());
    return std::make_unique<NullAudioDevice>();
  }
  Log::Debug("audio: playing through \"{}\"", device.value()->deviceName());
  return std::move(device).value();
}

AudioSystem* AddAudio(Engine& engine, AudioSettings settings) {
  // A headless engine overrides the caller's settings, so the sound card is not even tried.
  if (engine.settings().headless) settings.nullDevice = true;
  return engine.AddSystem(std::make_unique<AudioSystem>(engine, OpenAudioDevice(settings)));
}

}  // namespace fw
