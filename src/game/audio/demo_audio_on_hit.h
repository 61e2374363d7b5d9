#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/type_info.h"

namespace fw {
class AudioClip;
}

namespace Pemberlin::Essentials::Audio {

/// Shows the audio manager's sounds on contact: a trigger that plays a special clip (twice, the
/// second time with a short vibration) and dips the mixer into its hit snapshot when the player
/// enters, and plays a sequence of clips, chained and then timed, when an object tagged "End"
/// does.
class DemoAudioOnHit : public fw::Component {
  FW_COMPONENT(DemoAudioOnHit)
 public:
  static constexpr const char* PlayerTag = "Player";
  static constexpr const char* ENDTag = "End";

  std::shared_ptr<const fw::AudioClip> MySpecialClip;
  /// The table name of the special clip.
  std::string specialClipName = "MySpecialClip";
  /// What an "End" object sets off, by table names, and the pause after each timed one.
  std::vector<std::string> endSequence{"Hit1", "Hit2", "Win"};
  std::vector<float> endDelays{0.1f, 0.1f, 0.1f};

  static void Describe(fw::TypeBuilder<DemoAudioOnHit>& t);
  void Start() override;
  void OnTriggerEnter(fw::Collider& other) override;
};

}  // namespace Pemberlin::Essentials::Audio
