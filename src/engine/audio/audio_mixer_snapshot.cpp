/*
 * Lets a snapshot handle name itself and start its mixer's transition, and reads such handles from
 * JSON. Reading goes through the audio system's mixer cache when there is one, so the handle moves
 * the same mixer that group fields with that path use; without one it parses a separate mixer.
 */
#include "engine/audio/audio_mixer_snapshot.h"

#include <fmt/format.h>

#include "engine/audio/audio_mixer.h"
#include "engine/audio/audio_system.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace fw {

const std::string& AudioMixerSnapshot::name() const {
  static const std::string empty;
  return *this ? m_mixer->snapshotName(m_index) : empty;
}

void AudioMixerSnapshot::TransitionTo(float seconds) const {
  if (*this) m_mixer->TransitionTo(m_index, seconds);
}

Status FieldTraits<AudioMixerSnapshot>::Read(const Json& j, AudioMixerSnapshot& out, const FieldContext& ctx) {
  if (j.is_null() || (j.is_string() && j.get<std::string>().empty())) {
    out = {};
    return {};
  }
  if (!j.is_string()) return detail::TypeError(ctx, "a mixer snapshot \"MixerPath:Snapshot\"", j);
  Engine* engine = Engine::Current();
  if (!engine) return MakeError(fmt::format("{}a mixer cannot be loaded without an engine", ctx.Where()));
  std::string reference = j.get<std::string>();
  if (auto* audio = engine->GetSystem<AudioSystem>()) {
    out = audio->FindSnapshot(reference);
    return {};
  }
  size_t colon = reference.rfind(':');
  auto mixer = AudioSystem::ReadMixerAsset(engine->assets(), reference.substr(0, colon));
  // Unlike a group reference, a bare mixer path gives an empty handle. The log then shows the
  // whole reference, since npos + 1 wraps to 0.
  out = colon == std::string::npos ? AudioMixerSnapshot() : mixer->FindSnapshot(reference.substr(colon + 1));
  if (!out) Log::Error("{}mixer {} has no snapshot \"{}\"", ctx.Where(), mixer->name(), reference.substr(colon + 1));
  return {};
}

}  // namespace fw
