#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/result.h"
#include "engine/core/type_info.h"

namespace fw {

/// Decoded sound: 16-bit signed samples, interleaved when stereo. Clips are immutable once
/// made and shared between every source that plays them; they are decoded whole when loaded
/// (the game's longest clip is a 16 s music loop, about 700 KB in memory).
class AudioClip {
 public:
  /// A clip made by code. channels is 1 or 2; frequency in Hz.
  static std::shared_ptr<AudioClip> Create(std::string name, std::vector<int16_t> samples, int channels,
                                           int frequency);
  /// A clip with no samples: plays as silence of length zero (the stand-in for a bad file).
  static std::shared_ptr<AudioClip> Silent(std::string name);

  /// Decodes a RIFF WAVE file (PCM, 8 or 16 bit, mono or stereo) or an Ogg Vorbis file (mono or
  /// stereo), told apart by their first bytes. Errors say what is wrong, without the file name.
  static Result<std::shared_ptr<AudioClip>> Decode(std::string_view bytes, std::string name);
  static Result<std::shared_ptr<AudioClip>> DecodeWav(std::string_view bytes, std::string name);
  static Result<std::shared_ptr<AudioClip>> DecodeOgg(std::string_view bytes, std::string name);

  /// The clip's name: the file name without folder and extension for loaded clips.
  const std::string& name() const { return m_name; }
  /// The asset path it was loaded from, or empty.
  const std::string& path() const { return m_path; }
  int channels() const { return m_channels; }
  int frequency() const { return m_frequency; }
  /// Sample frames (one sample per channel).
  size_t frames() const { return m_channels > 0 ? m_samples.size() / static_cast<size_t>(m_channels) : 0; }
  /// Seconds.
  double length() const { return m_frequency > 0 ? static_cast<double>(frames()) / m_frequency : 0.0; }
  bool empty() const { return m_samples.empty(); }
  const std::vector<int16_t>& samples() const { return m_samples; }
  /// Largest absolute sample, 0..1.
  float Peak() const;

 private:
  friend class AudioClipCache;
  AudioClip() = default;
  std::string m_name;
  std::string m_path;
  int m_channels = 1;
  int m_frequency = 22050;
  std::vector<int16_t> m_samples;
};

/// A clip field names an asset path ("Sounds/Click"; without an extension .ogg, then .wav is
/// tried). null or "" leaves the field empty. A missing or malformed file logs an error naming
/// it and gives a silent clip; the scene still loads.
template <>
struct FieldTraits<std::shared_ptr<const AudioClip>> {
  static Status Read(const Json& j, std::shared_ptr<const AudioClip>& out, const FieldContext& ctx);
};

}  // namespace fw
