/*
 * Forwards a group handle's questions to the mixer it points into, and turns a JSON reference into
 * such a handle. An empty handle answers with neutral values. Reading asks the engine's audio
 * system first, whose cache shares one mixer among fields; without that system it parses the mixer
 * file for this field alone.
 */
#include "engine/audio/audio_mixer_group.h"

#include <fmt/format.h>

#include "engine/audio/audio_mixer.h"
#include "engine/audio/audio_system.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace fw {

const std::string& AudioMixerGroup::name() const {
  static const std::string empty;
  return *this ? m_mixer->groupName(m_index) : empty;
}

std::string AudioMixerGroup::label() const {
  return *this ? fmt::format("{}/{}", m_mixer->name(), name()) : std::string();
}

// The neutral factor 1 lets a sound without a group keep its volume.
float AudioMixerGroup::gain() const { return *this ? m_mixer->GroupGain(m_index) : 1.0f; }

Status FieldTraits<AudioMixerGroup>::Read(const Json& j, AudioMixerGroup& out, const FieldContext& ctx) {
  if (j.is_null() || (j.is_string() && j.get<std::string>().empty())) {
    out = {};
    return {};
  }
  if (!j.is_string()) return detail::TypeError(ctx, "a mixer group \"MixerPath:Group\"", j);
  Engine* engine = Engine::Current();
  if (!engine) return MakeError(fmt::format("{}a mixer cannot be loaded without an engine", ctx.Where()));
  std::string reference = j.get<std::string>();
  if (auto* audio = engine->GetSystem<AudioSystem>()) {
    out = audio->FindGroup(reference);
    return {};
  }
  // Splitting at the last colon lets the mixer path contain colons itself.
  size_t colon = reference.rfind(':');
  auto mixer = AudioSystem::ReadMixerAsset(engine->assets(), reference.substr(0, colon));
  out = colon == std::string::npos ? mixer->masterGroup() : mixer->FindGroup(reference.substr(colon + 1));
  if (!out) Log::Error("{}mixer {} has no group \"{}\"", ctx.Where(), mixer->name(), reference.substr(colon + 1));
  return {};
}

}  // namespace fw
