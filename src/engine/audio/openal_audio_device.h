#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_device.h"
#include "engine/core/result.h"

struct ALCdevice_struct;
struct ALCcontext_struct;

namespace fw {

struct OpenAlOptions {
  /// An output device by its OpenAL name; empty: the system default.
  std::string deviceName = {};
  /// Renders into memory instead of a sound card, as much as Advance is given (tests, offline
  /// capture). Needs ALC_SOFT_loopback (OpenAL Soft has it). Mono float output.
  bool loopback = false;
  int loopbackFrequency = 22050;
  int voices = 32;
};

/// Output through OpenAL Soft. Distance attenuation is switched off in OpenAL (the audio
/// system computes it, identically for every device); OpenAL pans voices by their
/// listener-relative position. Stereo clips are not panned. Main thread only; the device makes
/// its context current whenever it is used, so several devices may exist (one per Engine).
class OpenAlAudioDevice final : public AudioDevice {
 public:
  /// Opens the device, or an error naming it (no sound card, unknown device name).
  static Result<std::unique_ptr<OpenAlAudioDevice>> Open(const OpenAlOptions& options = {});
  ~OpenAlAudioDevice() override;

  const char* name() const override { return m_loopback ? "openal-loopback" : "openal"; }
  int maxVoices() const override { return static_cast<int>(m_sources.size()); }
  VoiceId Start(const std::shared_ptr<const AudioClip>& clip, const VoiceParams& params) override;
  void Update(VoiceId voice, const VoiceParams& params) override;
  void Stop(VoiceId voice) override;
  bool IsFinished(VoiceId voice) const override;
  double Offset(VoiceId voice) const override;
  void Seek(VoiceId voice, double seconds) override;
  void Advance(float realSeconds) override;

  /// Loopback only: the samples rendered since the last call (mono, -1..1).
  std::vector<float> TakeRendered() { return std::move(m_rendered); }
  const std::string& deviceName() const { return m_deviceName; }

 private:
  OpenAlAudioDevice() = default;
  void Bind() const;
  unsigned BufferFor(const std::shared_ptr<const AudioClip>& clip);
  void Apply(unsigned source, const VoiceParams& params, bool starting);
  void ReleaseUnusedBuffers();

  struct Voice {
    std::shared_ptr<const AudioClip> clip;
    int slot = -1;  // index into m_sources; -1: an empty clip, finished at once
    bool paused = false;
  };
  struct Buffer {
    std::weak_ptr<const AudioClip> clip;
    unsigned id = 0;
  };
  ALCdevice_struct* m_device = nullptr;
  ALCcontext_struct* m_context = nullptr;
  bool m_loopback = false;
  int m_frequency = 0;
  std::string m_deviceName;
  std::vector<unsigned> m_sources;
  std::vector<bool> m_sourceBusy;
  std::map<VoiceId, Voice> m_voices;
  std::map<const AudioClip*, Buffer> m_buffers;
  VoiceId m_next = 1;
  double m_renderDebt = 0;  // loopback: seconds owed to the renderer
  std::vector<float> m_rendered;
  float m_sinceCheck = 0;
  bool m_lostReported = false;
};

}  // namespace fw
