#pragma once
#include <string>

#include <glm/glm.hpp>

namespace fw {

/// One sound as it started: what the audio device was asked to play. Both devices keep the
/// same list, so tests and headless runs can assert on what a player would have heard.
struct AudioPlayRecord {
  std::string clip;        ///< the clip's name
  std::string source;      ///< name of the object of the playing source; empty for PlayClipAtPoint
  std::string group;       ///< output mixer group, "Mixer/Group", or empty
  glm::vec3 position{0};   ///< world position of the sound
  double time = 0;         ///< game time of the start, seconds
  float volume = 1;        ///< the source's volume times the one-shot's volume scale
  float pitch = 1;
  bool loop = false;
  bool oneShot = false;
  /// Linear gain the sound started with: volume, mute, distance, mixer groups, listener volume.
  float gain = 1;
  bool startedPaused = false;  ///< started while the listener was paused
};

}  // namespace fw
