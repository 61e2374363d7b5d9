/*
 * Loads named clips and triggers from the controller asset and the inline fields, then moves the
 * current clip along in Update and writes its pose to the transform. Play and SetTrigger load on
 * demand, so they work before Awake. The current clip is kept by name and looked up on each step,
 * so clips can be reloaded during playback; if the name is gone, playback stops.
 */
#include "engine/render/animator.h"

#include "engine/assets/asset_store.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"

namespace fw {

void Animator::Describe(TypeBuilder<Animator>& t) {
  t.Field("controller", &Animator::controller)
      .Field("clips", &Animator::clips)
      .Field("defaultClip", &Animator::defaultClip)
      .Field("triggers", &Animator::triggers)
      .Field("speed", &Animator::speed)
      .Method("Play", &Animator::Play)
      .Method("SetTrigger", &Animator::SetTrigger)
      .Method("Stop", &Animator::Stop)
      .ExecutionOrder(1000);
}
FW_REGISTER_COMPONENT(Animator)

void Animator::LoadClips() {
  // Set before the work, so a controller that fails to load is not tried again on each call.
  m_loaded = true;
  const std::string& who = gameObject()->name;
  auto addClips = [&](const Json& list, const std::string& where) {
    if (!list.is_array()) {
      Log::Write(LogLevel::Error, who, where + "\"clips\" must be an array");
      return;
    }
    for (size_t i = 0; i < list.size(); ++i) {
      auto clip = AnimationClip::FromJson(list[i], fmt::format("{}clips/{}: ", where, i));
      if (!clip) {
        Log::Write(LogLevel::Error, who, clip.error() + " (clip skipped)");
        continue;
      }
      std::string name = clip.value().name;
      // A later clip of the same name replaces the earlier one. Inline clips are added last and so
      // override the controller's.
      m_clips[name] = std::move(clip).value();
    }
  };
  auto addTriggers = [&](const Json& map, const std::string& where) {
    if (!map.is_object()) {
      Log::Write(LogLevel::Error, who, where + "\"triggers\" must be an object of trigger: clip");
      return;
    }
    for (auto& [k, v] : map.items())
      if (v.is_string()) m_triggers[k] = v.get<std::string>();
  };
  if (!controller.empty()) {
    auto doc = engine().assets().LoadJson(controller);
    if (!doc) {
      Log::Write(LogLevel::Error, who, fmt::format("Animator on \"{}\": {}", who, doc.error()));
    } else {
      const Json& d = *doc.value();
      std::string where = controller + ": ";
      if (d.contains("clips")) addClips(d["clips"], where);
      if (d.contains("triggers")) addTriggers(d["triggers"], where);
      // The asset's default only fills an empty field. The value then stays there, so ReloadClips
      // keeps it.
      if (defaultClip.empty() && d.contains("defaultClip") && d["defaultClip"].is_string())
        defaultClip = d["defaultClip"].get<std::string>();
    }
  }
  addClips(clips, fmt::format("Animator on \"{}\": ", who));
  addTriggers(triggers, fmt::format("Animator on \"{}\": ", who));
}

void Animator::ReloadClips() {
  m_clips.clear();
  m_triggers.clear();
  LoadClips();
}

void Animator::Awake() {
  if (!m_loaded) LoadClips();
}

void Animator::OnEnable() {
  if (!m_loaded) LoadClips();
  if (!defaultClip.empty()) Play(defaultClip);
}

void Animator::Play(const std::string& name) {
  if (!m_loaded) LoadClips();
  auto it = m_clips.find(name);
  if (it == m_clips.end()) {
    Log::Write(LogLevel::Warning, gameObject()->name, fmt::format("Animator on \"{}\" has no clip \"{}\"", gameObject()->name, name));
    return;
  }
  m_current = name;
  m_time = 0;
  m_playing = true;
  // Poses the object at once instead of leaving the old pose until the next Update.
  it->second.Apply(0, transform());
}

void Animator::SetTrigger(const std::string& trigger) {
  if (!m_loaded) LoadClips();
  auto it = m_triggers.find(trigger);
  Play(it == m_triggers.end() ? trigger : it->second);
}

void Animator::Update() { Advance(time().deltaTime); }

void Animator::Advance(float dt) {
  if (!m_playing) return;
  auto it = m_clips.find(m_current);
  if (it == m_clips.end()) {
    m_playing = false;
    return;
  }
  const AnimationClip& clip = it->second;
  m_time += dt * speed;
  if (clip.loop) {
    m_time = std::fmod(m_time, clip.duration);
    // fmod keeps the sign of its first operand: at negative speed, -0.2 in a 1 s clip becomes 0.8.
    if (m_time < 0) m_time += clip.duration;
    clip.Apply(m_time, transform());
    return;
  }
  if (m_time >= clip.duration) {
    // Lands exactly on the end pose even when the step overshoots. A following clip starts at 0,
    // and the overshoot is dropped.
    clip.Apply(clip.duration, transform());
    m_playing = false;
    if (!clip.next.empty() && m_clips.count(clip.next)) Play(clip.next);
    return;
  }
  // At negative speed the time falls below 0; the first pose is held and the clip still counts as
  // playing.
  clip.Apply(std::max(0.0f, m_time), transform());
}

}  // namespace fw
