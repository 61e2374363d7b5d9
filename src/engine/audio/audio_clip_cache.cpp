#include "engine/audio/audio_clip_cache.h"

#include <filesystem>
#include <mutex>
#include <unordered_map>

#include "engine/assets/asset_store.h"
#include "engine/core/log.h"

namespace fw {
namespace {

// Decoded clips shared by every cache in the process: the simulator and the benches make a
// fresh engine per race, and decoding the same Ogg files each time was a measurable share of
// a race. A clip is reused only when its file's bytes are exactly the ones it was decoded
// from, so an edited or replaced file is decoded afresh. Bad files are not kept here: each
// engine reports them itself.
struct DecodedClip {
  std::string bytes;
  std::shared_ptr<const AudioClip> clip;
};

std::mutex g_decodedMutex;
std::unordered_map<std::string, DecodedClip> g_decoded;  // by file and asset path

}  // namespace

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

  std::string sharedKey = file + '\n' + std::string(assetPath);
  if (bytes) {
    std::lock_guard lock(g_decodedMutex);
    if (auto it = g_decoded.find(sharedKey); it != g_decoded.end() && it->second.bytes == bytes.value()) {
      m_clips.emplace(std::string(assetPath), it->second.clip);
      return it->second.clip;
    }
  }

  std::shared_ptr<AudioClip> clip;
  if (!bytes) {
    Log::Error("audio clip \"{}\": {}; it plays as silence", assetPath, bytes.error());
  } else if (auto decoded = AudioClip::Decode(bytes.value(), stem); !decoded) {
    Log::Error("audio clip {}: {}; it plays as silence", file, decoded.error());
  } else {
    clip = std::move(decoded).value();
    clip->m_path = std::string(assetPath);
    std::lock_guard lock(g_decodedMutex);
    g_decoded[sharedKey] = DecodedClip{std::move(bytes).value(), clip};
  }
  if (!clip) {
    clip = AudioClip::Silent(stem);
    clip->m_path = std::string(assetPath);
  }
  m_clips.emplace(std::string(assetPath), clip);
  return clip;
}

int64_t AudioClipCache::bytes() const {
  int64_t total = 0;
  for (auto& [path, clip] : m_clips) total += static_cast<int64_t>(clip->samples().size() * sizeof(int16_t));
  return total;
}

int64_t AudioClipCache::ReleaseUnused() {
  int64_t freed = 0;
  std::lock_guard lock(g_decodedMutex);
  // A clip held only here and by the process-wide store plays nowhere.
  std::erase_if(m_clips, [&](const auto& entry) {
    const auto& clip = entry.second;
    bool shared = false;
    for (auto& [key, decoded] : g_decoded)
      if (decoded.clip == clip) shared = true;
    long holders = clip.use_count();
    if (holders > (shared ? 2 : 1)) return false;
    if (!shared) freed += static_cast<int64_t>(clip->samples().size() * sizeof(int16_t));
    return true;
  });
  std::erase_if(g_decoded, [&](const auto& entry) {
    if (entry.second.clip.use_count() > 1) return false;
    freed += static_cast<int64_t>(entry.second.clip->samples().size() * sizeof(int16_t) + entry.second.bytes.size());
    return true;
  });
  return freed;
}

}  // namespace fw
