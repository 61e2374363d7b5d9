#pragma once
#include <map>
#include <memory>

#include "engine/audio/audio_device.h"

namespace fw {

/// A device without output for headless runs, tests and machines without a sound card. Voices
/// advance with the real time handed to Advance (the manual clock in tests), so playback
/// positions and ends are exact.
class NullAudioDevice final : public AudioDevice {
 public:
  explicit NullAudioDevice(int voices = 32) : m_maxVoices(voices) {}
  const char* name() const override { return "null"; }
  bool isNull() const override { return true; }
  int maxVoices() const override { return m_maxVoices; }

  VoiceId Start(const std::shared_ptr<const AudioClip>& clip, const VoiceParams& params) override;
  void Update(VoiceId voice, const VoiceParams& params) override;
  void Stop(VoiceId voice) override;
  bool IsFinished(VoiceId voice) const override;
  double Offset(VoiceId voice) const override;
  void Seek(VoiceId voice, double seconds) override;
  void Advance(float realSeconds) override;

  /// The parameters a voice was last given (tests), or null.
  const VoiceParams* ParamsOf(VoiceId voice) const;

 private:
  struct Voice {
    std::shared_ptr<const AudioClip> clip;
    VoiceParams params;
    double offset = 0;
    bool finished = false;
  };
  int m_maxVoices;
  VoiceId m_next = 1;
  std::map<VoiceId, Voice> m_voices;
};

}  // namespace fw
