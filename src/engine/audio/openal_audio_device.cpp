/*
 * Plays clips by lending each voice one source from a pool that Open generates up front. Start
 * attaches a buffer, cached per clip, to a free source; Update, Seek and the queries reach that
 * source through the voice's slot, and Stop hands it back. A voice that ends by itself keeps its
 * source until Stop is called. Advance renders the loopback output and, about once a second, drops
 * the buffers of dead clips and looks for a lost device.
 */
#include "engine/audio/openal_audio_device.h"

#include <algorithm>

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <fmt/format.h>

#include "engine/audio/audio_clip.h"
#include "engine/core/log.h"

namespace fw {
namespace {

// How often a real device is checked for a disconnect and stale buffers are dropped.
constexpr float kHousekeepingSeconds = 1.0f;

}  // namespace

// An early return destroys d, and the destructor then releases whatever had been opened by that
// point, so the error paths need no cleanup of their own.
Result<std::unique_ptr<OpenAlAudioDevice>> OpenAlAudioDevice::Open(const OpenAlOptions& options) {
  std::unique_ptr<OpenAlAudioDevice> d(new OpenAlAudioDevice());
  d->m_loopback = options.loopback;
  std::vector<ALCint> attributes;
  std::string label = options.deviceName.empty() ? "the default sound device" : fmt::format("sound device \"{}\"", options.deviceName);
  if (options.loopback) {
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) return MakeError("OpenAL has no loopback rendering");
    d->m_device = alcLoopbackOpenDeviceSOFT(nullptr);
    if (!d->m_device) return MakeError("the OpenAL loopback device cannot be opened");
    if (!alcIsRenderFormatSupportedSOFT(d->m_device, options.loopbackFrequency, ALC_MONO_SOFT, ALC_FLOAT_SOFT))
      return MakeError(fmt::format("OpenAL cannot render mono float at {} Hz", options.loopbackFrequency));
    // OpenAL reads this as pairs of key and value up to the closing 0.
    attributes = {ALC_FORMAT_CHANNELS_SOFT, ALC_MONO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                  ALC_FREQUENCY, options.loopbackFrequency, 0};
    d->m_frequency = options.loopbackFrequency;
  } else {
    d->m_device = alcOpenDevice(options.deviceName.empty() ? nullptr : options.deviceName.c_str());
    if (!d->m_device) return MakeError(fmt::format("{} cannot be opened", label));
  }
  d->m_context = alcCreateContext(d->m_device, attributes.empty() ? nullptr : attributes.data());
  if (!d->m_context) return MakeError(fmt::format("no OpenAL context could be made on {}", label));
  alcMakeContextCurrent(d->m_context);
  // Loopback has already set its frequency; a real device is asked for the rate it mixes at.
  if (!d->m_frequency) alcGetIntegerv(d->m_device, ALC_FREQUENCY, 1, &d->m_frequency);
  if (const ALCchar* n = alcGetString(d->m_device, ALC_DEVICE_SPECIFIER)) d->m_deviceName = n;

  // The system attenuates by distance itself; OpenAL only pans.
  alDistanceModel(AL_NONE);
  // Clears an older error, so that the first check in the loop speaks only of alGenSources.
  alGetError();
  for (int i = 0; i < options.voices; ++i) {
    ALuint source = 0;
    alGenSources(1, &source);
    // A device may offer fewer sources than asked for. The loop keeps what it got: if 32 are
    // wanted and the 17th fails, maxVoices reports 16. Only a device with none at all is an error.
    if (alGetError() != AL_NO_ERROR) break;
    // Positions are then taken relative to the listener, which is how Apply passes them.
    alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
    d->m_sources.push_back(source);
  }
  if (d->m_sources.empty()) return MakeError(fmt::format("{} offers no voices", label));
  d->m_sourceBusy.assign(d->m_sources.size(), false);
  return d;
}

// The order matters: OpenAL refuses to delete a buffer that is still attached to a source, so the
// sources are stopped and detached first, and the context goes before its device. Either pointer
// may be null when Open gave up early.
OpenAlAudioDevice::~OpenAlAudioDevice() {
  if (m_context) {
    Bind();
    for (ALuint s : m_sources) {
      alSourceStop(s);
      alSourcei(s, AL_BUFFER, 0);
    }
    if (!m_sources.empty()) alDeleteSources(static_cast<ALsizei>(m_sources.size()), m_sources.data());
    for (auto& [clip, b] : m_buffers) alDeleteBuffers(1, &b.id);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(m_context);
  }
  if (m_device) alcCloseDevice(m_device);
}

void OpenAlAudioDevice::Bind() const {
  if (alcGetCurrentContext() != m_context) alcMakeContextCurrent(m_context);
}

// Returns the OpenAL buffer for a clip, uploading the samples on first use, or 0 if OpenAL refuses
// them. The cache is keyed by the clip's address and holds only a weak reference, so it does not
// keep clips alive. Because an address can be reused, a hit counts only if the weak reference
// still locks to this very clip.
unsigned OpenAlAudioDevice::BufferFor(const std::shared_ptr<const AudioClip>& clip) {
  auto it = m_buffers.find(clip.get());
  if (it != m_buffers.end()) {
    if (it->second.clip.lock() == clip) return it->second.id;
    alDeleteBuffers(1, &it->second.id);  // the address was reused by a newer clip
    m_buffers.erase(it);
  }
  // Clears older errors, so the check below covers just the generation and upload of this buffer.
  alGetError();
  ALuint id = 0;
  alGenBuffers(1, &id);
  ALenum format = clip->channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
  alBufferData(id, format, clip->samples().data(), static_cast<ALsizei>(clip->samples().size() * sizeof(int16_t)),
               clip->frequency());
  if (ALenum e = alGetError(); e != AL_NO_ERROR) {
    Log::Error("audio: OpenAL refused the samples of clip \"{}\" (error 0x{:x})", clip->name(), e);
    alDeleteBuffers(1, &id);
    return 0;
  }
  m_buffers.emplace(clip.get(), Buffer{clip, id});
  return id;
}

// Gain and pitch are limited because OpenAL rejects a negative gain and a pitch that is not
// positive; a pitch of 0 therefore plays at 0.01. Looping is set only when starting, and Update
// leaves it as it was.
void OpenAlAudioDevice::Apply(unsigned source, const VoiceParams& p, bool starting) {
  alSourcef(source, AL_GAIN, std::max(0.0f, p.gain));
  alSourcef(source, AL_PITCH, std::clamp(p.pitch, 0.01f, 10.0f));
  if (starting) alSourcei(source, AL_LOOPING, p.loop ? AL_TRUE : AL_FALSE);
  // OpenAL's listener looks down -Z; the engine's looks down +Z.
  alSource3f(source, AL_POSITION, p.position.x, p.position.y, -p.position.z);
}

// Returns 0 when every source is taken. An empty clip, or one whose samples were refused, still
// gets an id but no slot; IsFinished reports such a voice as done at once, and the caller can Stop
// it like any other.
VoiceId OpenAlAudioDevice::Start(const std::shared_ptr<const AudioClip>& clip, const VoiceParams& params) {
  Bind();
  Voice v{clip, -1, params.paused};
  if (clip && !clip->empty()) {
    auto free = std::find(m_sourceBusy.begin(), m_sourceBusy.end(), false);
    if (free == m_sourceBusy.end()) return 0;
    if (ALuint buffer = BufferFor(clip)) {
      int slot = static_cast<int>(free - m_sourceBusy.begin());
      ALuint s = m_sources[static_cast<size_t>(slot)];
      alSourcei(s, AL_BUFFER, static_cast<ALint>(buffer));
      Apply(s, params, true);
      if (!params.paused) alSourcePlay(s);
      // Marked busy only after a buffer was obtained, so a refused clip does not use up a source.
      m_sourceBusy[static_cast<size_t>(slot)] = true;
      v.slot = slot;
    }
  }
  VoiceId id = m_next++;
  m_voices.emplace(id, std::move(v));
  return id;
}

void OpenAlAudioDevice::Update(VoiceId voice, const VoiceParams& params) {
  auto it = m_voices.find(voice);
  if (it == m_voices.end() || it->second.slot < 0) return;
  Bind();
  ALuint s = m_sources[static_cast<size_t>(it->second.slot)];
  Apply(s, params, false);
  // The source is touched only when the paused flag changes. A stopped source is left alone, so
  // lifting the pause does not replay a voice that has already ended.
  if (params.paused != it->second.paused) {
    ALint state = AL_STOPPED;
    alGetSourcei(s, AL_SOURCE_STATE, &state);
    if (params.paused && state == AL_PLAYING) alSourcePause(s);
    if (!params.paused && (state == AL_PAUSED || state == AL_INITIAL)) alSourcePlay(s);
    it->second.paused = params.paused;
  }
}

void OpenAlAudioDevice::Stop(VoiceId voice) {
  auto it = m_voices.find(voice);
  if (it == m_voices.end()) return;
  if (it->second.slot >= 0) {
    Bind();
    ALuint s = m_sources[static_cast<size_t>(it->second.slot)];
    alSourceStop(s);
    // Detaching the buffer lets ReleaseUnusedBuffers delete it once the clip is gone.
    alSourcei(s, AL_BUFFER, 0);
    m_sourceBusy[static_cast<size_t>(it->second.slot)] = false;
  }
  m_voices.erase(it);
}

bool OpenAlAudioDevice::IsFinished(VoiceId voice) const {
  auto it = m_voices.find(voice);
  if (it == m_voices.end() || it->second.slot < 0) return true;
  Bind();
  ALint state = AL_STOPPED;
  alGetSourcei(m_sources[static_cast<size_t>(it->second.slot)], AL_SOURCE_STATE, &state);
  return state == AL_STOPPED;
}

double OpenAlAudioDevice::Offset(VoiceId voice) const {
  auto it = m_voices.find(voice);
  if (it == m_voices.end() || it->second.slot < 0) return 0.0;
  Bind();
  ALint state = AL_STOPPED;
  ALuint s = m_sources[static_cast<size_t>(it->second.slot)];
  alGetSourcei(s, AL_SOURCE_STATE, &state);
  // OpenAL reports offset 0 for a stopped source, so the end of the clip is returned instead, as
  // the null device does for a finished voice.
  if (state == AL_STOPPED) return it->second.clip->length();
  ALfloat seconds = 0;
  alGetSourcef(s, AL_SEC_OFFSET, &seconds);
  return seconds;
}

void OpenAlAudioDevice::Seek(VoiceId voice, double seconds) {
  auto it = m_voices.find(voice);
  if (it == m_voices.end() || it->second.slot < 0) return;
  Bind();
  double clamped = std::clamp(seconds, 0.0, it->second.clip->length());
  alSourcef(m_sources[static_cast<size_t>(it->second.slot)], AL_SEC_OFFSET, static_cast<ALfloat>(clamped));
}

void OpenAlAudioDevice::ReleaseUnusedBuffers() {
  for (auto it = m_buffers.begin(); it != m_buffers.end();) {
    if (it->second.clip.expired()) {  // every voice holds its clip, so none plays this buffer
      alDeleteBuffers(1, &it->second.id);
      it = m_buffers.erase(it);
    } else {
      ++it;
    }
  }
}

void OpenAlAudioDevice::Advance(float realSeconds) {
  Bind();
  if (m_loopback) {
    m_renderDebt += realSeconds;
    // Only whole frames can be rendered, and the fraction stays owed. At 22050 Hz, 0.01 s is about
    // 220.5 frames: 220 are rendered now and the remaining half frame is carried into the next
    // call.
    auto frames = static_cast<ALCsizei>(m_renderDebt * m_frequency);
    if (frames > 0) {
      m_renderDebt -= static_cast<double>(frames) / m_frequency;
      size_t at = m_rendered.size();
      m_rendered.resize(at + static_cast<size_t>(frames));
      alcRenderSamplesSOFT(m_device, m_rendered.data() + at, frames);
      // Nobody reading the output must not make it grow without end.
      size_t cap = static_cast<size_t>(m_frequency) * 60;
      // Keeps the newest 60 seconds and drops the oldest samples; at 22050 Hz that is 1,323,000
      // samples.
      if (m_rendered.size() > cap) m_rendered.erase(m_rendered.begin(), m_rendered.end() - static_cast<ptrdiff_t>(cap));
    }
  }
  m_sinceCheck += realSeconds;
  if (m_sinceCheck < kHousekeepingSeconds) return;
  m_sinceCheck = 0;
  ReleaseUnusedBuffers();
  // Loopback has no hardware to lose, and the flag limits the warning to one per device.
  if (!m_lostReported && !m_loopback && alcIsExtensionPresent(m_device, "ALC_EXT_disconnect")) {
    ALCint connected = 1;
    alcGetIntegerv(m_device, ALC_CONNECTED, 1, &connected);
    if (!connected) {
      m_lostReported = true;
      Log::Warning("audio: the sound device \"{}\" was disconnected; the game runs on without sound", m_deviceName);
    }
  }
}

}  // namespace fw
