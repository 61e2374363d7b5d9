/*
 * Simulates playback without sound by keeping an offset in seconds for each voice, which Advance
 * moves on. Start enters a voice in a map under a new id, and the other calls look it up there; an
 * unknown id is ignored or answered as finished at 0.0. A voice that reaches its end stays in the
 * map, and counts towards the limit, until Stop erases it.
 */
#include "engine/audio/null_audio_device.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_clip.h"

namespace fw {

VoiceId NullAudioDevice::Start(const std::shared_ptr<const AudioClip>& clip, const VoiceParams& params) {
  if (static_cast<int>(m_voices.size()) >= m_maxVoices) return 0;
  VoiceId id = m_next++;
  // A null clip starts out finished, which keeps Seek and Advance from dereferencing it.
  Voice v{clip, params, 0, !clip || clip->empty()};
  m_voices.emplace(id, std::move(v));
  return id;
}

void NullAudioDevice::Update(VoiceId voice, const VoiceParams& params) {
  if (auto it = m_voices.find(voice); it != m_voices.end()) it->second.params = params;
}

void NullAudioDevice::Stop(VoiceId voice) { m_voices.erase(voice); }

bool NullAudioDevice::IsFinished(VoiceId voice) const {
  auto it = m_voices.find(voice);
  return it == m_voices.end() || it->second.finished;
}

double NullAudioDevice::Offset(VoiceId voice) const {
  auto it = m_voices.find(voice);
  return it == m_voices.end() ? 0.0 : it->second.offset;
}

void NullAudioDevice::Seek(VoiceId voice, double seconds) {
  auto it = m_voices.find(voice);
  if (it == m_voices.end() || it->second.finished) return;
  double length = it->second.clip->length();
  it->second.offset = std::clamp(seconds, 0.0, length);
}

void NullAudioDevice::Advance(float realSeconds) {
  for (auto& [id, v] : m_voices) {
    if (v.finished || v.params.paused) continue;
    double length = v.clip->length();
    v.offset += static_cast<double>(realSeconds) * v.params.pitch;
    if (v.offset < length) continue;
    if (v.params.loop) {
      // Keeps the overshoot so loops do not drift: with a length of 2.0, an offset of 2.5 goes on
      // at 0.5.
      v.offset = std::fmod(v.offset, length);
    } else {
      v.offset = length;
      v.finished = true;
    }
  }
}

const VoiceParams* NullAudioDevice::ParamsOf(VoiceId voice) const {
  auto it = m_voices.find(voice);
  return it == m_voices.end() ? nullptr : &it->second.params;
}

}  // namespace fw
