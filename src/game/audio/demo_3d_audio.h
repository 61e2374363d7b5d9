#pragma once
#include <string>

#include "engine/core/component.h"
#include "engine/core/type_info.h"
#include "game/audio/sound_effector.h"

template <>
struct fw::FieldTraits<Pemberlin::Essentials::Audio::SoundEffector> {
  /// {"AudioEffectRange": 20, "PlayerDetectionRange": 10, "AllowAudioDelay": false, "Delay": 0};
  /// a key left out keeps its default.
  static Status Read(const Json& j, Pemberlin::Essentials::Audio::SoundEffector& out, const FieldContext& ctx);
};

namespace Pemberlin::Essentials::Audio {

class SnapshotBlend;

/// Shows the place-bound sounds at work: on its first frame it puts a sound with a player
/// detector at one place and a sound alone at another, each set up from its place's description
/// and playing a clip of the audio manager's table.
class Demo3DAudio : public fw::Component {
  FW_COMPONENT(Demo3DAudio)
 public:
  fw::Ref<fw::GameObject> Target3DObject;
  SoundEffector AquariumEffect;
  fw::Ref<fw::GameObject> Target3DObjectEffector;
  SoundEffector PlayGroundEffect;
  /// Prefabs spawned at the two places (asset paths).
  std::string _3DSoundOnly;
  std::string _3DSoundEffector;
  /// The clips the two places play, by their names in the audio manager's table.
  std::string AquariumClip = "MenuMusic";
  std::string PlayGroundClip = "GameplayMusic";

  static void Describe(fw::TypeBuilder<Demo3DAudio>& t);
  void Start() override;

  /// What was spawned, for tests and tools; null when a prefab could not be.
  SnapshotBlend* playGround() const { return m_playGround.Get(); }
  SnapshotBlend* aquarium() const { return m_aquarium.Get(); }

  static void SetSnapshotBlend(SnapshotBlend& snapshotBlend, const std::string& clipName, const SoundEffector& soundEffector);

 private:
  SnapshotBlend* Spawn(const std::string& prefab, const fw::GameObject* at, const std::string& clipName,
                       const SoundEffector& effector);
  fw::Ref<SnapshotBlend> m_playGround, m_aquarium;
};

}  // namespace Pemberlin::Essentials::Audio
