#include "engine/audio/audio_clip_cache.h"

#include <filesystem>

#include "engine/assets/asset_store.h"
#include "engine/core/log.h"

namespace fw {

std::shared_ptr<const AudioClip> AudioClipCache::Load(AssetStore& assets, std::string_view assetPath) {
  if (auto it = m_clips.find(assetPath); it != m_clips.end()) return it->second;

  std::string stem = std::filesystem::path(std::string(assetPath)).stem().string();
  std::string extension = std::filesystem::path(std::string(assetPath)).extension().string();
  // Without an extension the first of .ogg and .wav that exists is the clip.
  std::string_view chosenExtension;
  if (extension.empty()) {
    chosenExtension = ".wav";
    if (assets.Exists(assetPath, ".ogg")) chosenExtension = ".ogg";
  }
  std::string file = assets.Resolve(assetPath, chosenExtension).value_or(std::string(assetPath));
  Result<std::string> bytes = assets.ReadBytes(assetPath, chosenExtension);

  std::shared_ptr<AudioClip> clip;
  if (!bytes) {
    Log::Error("audio clip \"{}\": {}; it plays as silence", assetPath, bytes.error());
  } else if (auto decoded = AudioClip::Decode(bytes.value(), stem); !decoded) {
    Log::Error("audio clip {}: {}; it plays as silence", file, decoded.error());
  } else {
    clip = std::move(decoded).value();
  }
  if (!clip) clip = AudioClip::Silent(stem);
  clip->m_path = std::string(assetPath);
  m_clips.emplace(std::string(assetPath), clip);
  return clip;
}

}  // namespace fw
