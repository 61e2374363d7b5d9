#pragma once
#include "engine/core/component.h"
#include "engine/core/type_info.h"

namespace fw {

/// The ears of the scene, normally on the camera: 3D sound is heard from its position and
/// orientation. One should be active; with several the first enabled one hears (and one
/// warning is written), with none 3D sounds are heard from the world origin looking along +Z.
///
/// The static switches act on the current engine's AudioSystem (no-ops without one): pause
/// holds every sound except those of sources with ignoreListenerPause, new sounds start held;
/// volume scales everything.
class AudioListener : public Component {
  FW_COMPONENT(AudioListener)
 public:
  static void SetPause(bool paused);
  static bool pause();
  /// 0..1.
  static void SetVolume(float volume);
  static float volume();

  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace fw
