#pragma once
#include <cstdint>
#include <deque>
#include <memory>

#include <glm/glm.hpp>

#include "engine/audio/audio_play_record.h"

namespace fw {

class AudioClip;

using VoiceId = uint32_t;

/// What a playing voice sounds like right now; the audio system computes it every frame.
struct VoiceParams {
  float gain = 1;   ///< linear, everything applied (0 is silent)
  float pitch = 1;  ///< playback speed factor, > 0
  bool loop = false;
  bool paused = false;
  /// Where the sound is relative to the listener, in the engine's axes (+X right, +Y up,
  /// +Z ahead), world units. Zero means inside the listener's head (2D sound). Distance
  /// attenuation is already in gain; the device only pans.
  glm::vec3 position{0};
};

/// The output end of the audio system: plays decoded clips as voices. The audio system owns
/// every decision (voice limits, gains, pauses); a device only renders, so that the null device
/// and a sound card behave the same. Main thread only.
class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  virtual const char* name() const = 0;
  virtual bool isNull() const { return false; }
  /// Voices that can sound at once.
  virtual int maxVoices() const = 0;

  /// Starts a voice. An empty clip gives a voice that is finished at once. Returns 0 only when
  /// the device has no voice left (the system keeps within maxVoices()).
  virtual VoiceId Start(const std::shared_ptr<const AudioClip>& clip, const VoiceParams& params) = 0;
  virtual void Update(VoiceId voice, const VoiceParams& params) = 0;
  virtual void Stop(VoiceId voice) = 0;
  /// A non-looping voice that reached its end (or a voice the device lost).
  virtual bool IsFinished(VoiceId voice) const = 0;
  /// Playback position in seconds of clip time.
  virtual double Offset(VoiceId voice) const = 0;
  virtual void Seek(VoiceId voice, double seconds) = 0;
  /// Once a frame with the real time that passed: the null device moves its voices on, an
  /// offline (loopback) device renders that much sound.
  virtual void Advance(float realSeconds) = 0;

  /// Every start, oldest first; the oldest are dropped past recordCapacity.
  const std::deque<AudioPlayRecord>& played() const { return m_played; }
  void ClearPlayed() { m_played.clear(); }
  void Record(AudioPlayRecord record) {
    if (m_played.size() >= recordCapacity) m_played.pop_front();
    m_played.push_back(std::move(record));
  }
  size_t recordCapacity = 4096;

 private:
  std::deque<AudioPlayRecord> m_played;
};

}  // namespace fw
