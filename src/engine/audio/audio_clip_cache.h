#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/audio/audio_clip.h"

namespace fw {

class AssetStore;

/// Clips by asset path. Main thread only; a file is decoded once per process and the decoded
/// clip shared (immutable) by every cache whose file has the same bytes.
class AudioClipCache {
 public:
  /// The clip at an asset path ("Sounds/Click", "Sounds/Click.wav"); without an extension .ogg,
  /// then .wav is tried. Never null: a missing or malformed file logs one error naming the file
  /// and gives a silent clip (cached too, so the error is not repeated every play).
  std::shared_ptr<const AudioClip> Load(AssetStore& assets, std::string_view assetPath);
  void Clear() { m_clips.clear(); }
  /// Main-memory bytes of the clips this cache holds (their samples).
  int64_t bytes() const;
  /// Drops the clips nothing else holds, here and in the process-wide store of decoded files;
  /// returns the bytes of samples and file copies freed. A later Load decodes them again.
  int64_t ReleaseUnused();
  size_t size() const { return m_clips.size(); }

 private:
  std::map<std::string, std::shared_ptr<const AudioClip>, std::less<>> m_clips;
};

}  // namespace fw
