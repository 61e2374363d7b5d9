/*
 * Places two independent sounds in the scene and gives each its ranges, delay and clip. Start
 * passes a place's prefab path, object, clip name and description to Spawn, which instantiates the
 * prefab, finds the SnapshotBlend in it and hands that to SetSnapshotBlend. The clip is looked up
 * by name through AudioManager::Manager, so the manager has to be there by then. A failure at one
 * place leaves its reference null and does not stop the other.
 */
#include "game/audio/demo_3d_audio.h"

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/scene/scene_manager.h"
#include "game/audio/audio_manager.h"
#include "game/audio/snapshot_blend.h"

// Members are filled as their keys are met, so when a bad value ends the read with its error, the
// members read earlier already hold their new values.
fw::Status fw::FieldTraits<Pemberlin::Essentials::Audio::SoundEffector>::Read(
    const Json& j, Pemberlin::Essentials::Audio::SoundEffector& out, const FieldContext& ctx) {
  if (!j.is_object()) return detail::TypeError(ctx, "an object of ranges and a delay", j);
  struct Part {
    const char* key;
    float* value;
  };
  for (Part p : {Part{"AudioEffectRange", &out.AudioEffectRange}, Part{"PlayerDetectionRange", &out.PlayerDetectionRange},
                 Part{"Delay", &out.Delay}})
    if (j.contains(p.key))
      if (Status s = FieldTraits<float>::Read(j[p.key], *p.value, ctx); !s) return s;
  if (j.contains("AllowAudioDelay"))
    if (Status s = FieldTraits<bool>::Read(j["AllowAudioDelay"], out.AllowAudioDelay, ctx); !s) return s;
  return {};
}

namespace Pemberlin::Essentials::Audio {

void Demo3DAudio::Describe(fw::TypeBuilder<Demo3DAudio>& t) {
  t.Field("Target3DObject", &Demo3DAudio::Target3DObject)
      .Field("AquariumEffect", &Demo3DAudio::AquariumEffect)
      .Field("Target3DObjectEffector", &Demo3DAudio::Target3DObjectEffector)
      .Field("PlayGroundEffect", &Demo3DAudio::PlayGroundEffect)
      .Field("_3DSoundOnly", &Demo3DAudio::_3DSoundOnly)
      .Field("_3DSoundEffector", &Demo3DAudio::_3DSoundEffector)
      .Field("AquariumClip", &Demo3DAudio::AquariumClip)
      .Field("PlayGroundClip", &Demo3DAudio::PlayGroundClip);
}
FW_REGISTER_COMPONENT(Demo3DAudio)

void Demo3DAudio::Start() {
  m_playGround = Spawn(_3DSoundEffector, Target3DObjectEffector.Get(), PlayGroundClip, PlayGroundEffect);
  m_aquarium = Spawn(_3DSoundOnly, Target3DObject.Get(), AquariumClip, AquariumEffect);
}

SnapshotBlend* Demo3DAudio::Spawn(const std::string& prefab, const fw::GameObject* at, const std::string& clipName,
                                  const SoundEffector& effector) {
  // A place without a prefab path or an object is simply left out, with no warning.
  if (prefab.empty() || !at) return nullptr;
  fw::SpawnPose pose;
  pose.position = at->transform().position();
  // The quaternion is written w first, so this is no rotation: the place lends its position but
  // not its heading.
  pose.rotation = glm::quat(1, 0, 0, 0);
  auto spawned = engine().scenes().loader().InstantiatePrefab(prefab, nullptr, pose);
  if (!spawned) {
    fw::Log::Warning("audio demo: {}: {}", prefab, spawned.error());
    return nullptr;
  }
  SnapshotBlend* blend = spawned.value()->GetComponentInChildren<SnapshotBlend>(true);
  if (!blend) {
    fw::Log::Warning("audio demo: {} has no SnapshotBlend", prefab);
    return nullptr;
  }
  SetSnapshotBlend(*blend, clipName, effector);
  return blend;
}

void Demo3DAudio::SetSnapshotBlend(SnapshotBlend& snapshotBlend, const std::string& clipName,
                                   const SoundEffector& soundEffector) {
  // Ranges and delay are set even when no manager exists; the blend then gets no clip. With a
  // manager, an unknown name is logged and a null clip is passed on.
  snapshotBlend.Configure(soundEffector);
  AudioManager* audio = AudioManager::Manager.Get();
  if (!audio) return;
  auto clip = audio->ClipOf(clipName);
  if (!clip) fw::Log::Warning("audio demo: no clip \"{}\" in the audio manager's table", clipName);
  snapshotBlend.SetAudioClip(clip);
}

}  // namespace Pemberlin::Essentials::Audio
