#pragma once
#include <map>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/type_info.h"
#include "engine/render/animation_clip.h"

namespace fw {

/// Plays keyframed pose clips on its own object's transform. Clips come from `controller`, an
/// asset ("Animations/Hand" -> {"clips": [...], "defaultClip": "Idle", "triggers": {"Shoot":
/// "Recoil"}}), and/or inline `clips`. Enabling the component plays `defaultClip` from the
/// start (the hand's celebration and the gun's recoil are started by enabling the animator).
/// Evaluated in Update after the other components' Update.
class Animator : public Component {
  FW_COMPONENT(Animator)
 public:
  static void Describe(TypeBuilder<Animator>& t);

  std::string controller;
  Json clips = Json::array();
  std::string defaultClip;
  /// Trigger name -> clip name.
  Json triggers = Json::object();
  float speed = 1;

  void Awake() override;
  void OnEnable() override;
  void Update() override;

  /// Plays a clip from its start; an unknown name logs a warning and changes nothing.
  void Play(const std::string& clip);
  /// Plays the clip bound to the trigger (or the clip of that name).
  void SetTrigger(const std::string& trigger);
  void Stop() { m_playing = false; }

  bool isPlaying() const { return m_playing; }
  const std::string& currentClip() const { return m_current; }
  float clipTime() const { return m_time; }
  bool HasClip(const std::string& name) const { return m_clips.count(name) > 0; }
  /// Re-reads `controller` and `clips` (after code changed them).
  void ReloadClips();
  /// Moves the current clip on by dt seconds (times speed) and applies the pose.
  void Advance(float dt);

 private:
  void LoadClips();
  std::map<std::string, AnimationClip, std::less<>> m_clips;
  std::map<std::string, std::string, std::less<>> m_triggers;
  std::string m_current;
  float m_time = 0;
  bool m_playing = false;
  bool m_loaded = false;
};

}  // namespace fw
