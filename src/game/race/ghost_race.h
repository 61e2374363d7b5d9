#pragma once
#include <optional>
#include <string>

#include "engine/core/component.h"
#include "engine/core/type_info.h"
#include "engine/render/material.h"
#include "game/race/ghost_run.h"

/// The race against your own best: records the player's run (GhostRun, on the game clock of
/// the physics steps) and, when the level has a best run kept, rides it beside the player as a
/// translucent rider from the tap to start on. The ghost is looks only: no collider, a layer
/// that meets no other, no tag the opponents or the rank count. At the finish a run faster
/// than the kept one (or the first) replaces it. The "Ghost" switch of the settings hides it;
/// runs are recorded either way. One per game scene.
class GhostRace : public fw::Component {
  FW_COMPONENT(GhostRace)
 public:
  static inline fw::Ref<GhostRace> instance;
  /// Its own physics and render layer (8 is knocked riders, 9 ramps).
  static constexpr int kGhostLayer = 10;

  /// Prefab of the ghost rider: a root posed as the bicycle, its first child leaned.
  std::string riderPrefab = "Ghost/Rider";
  /// The ghost's alpha at a distance, and the span from the camera over which it fades in: at
  /// the start it stands where the player's camera is.
  float opacity = 0.5f;
  float fadeNear = 1.5f;
  float fadeFar = 6.0f;
  /// A bicycle leans further into a turn than the first-person rig rolls.
  float leanScale = 2.0f;

  static void Describe(fw::TypeBuilder<GhostRace>& t);
  void Awake() override;
  void OnDestroy() override;
  void FixedUpdate() override;
  void Update() override;

  /// The race controller's finish: the run ends at `raceSeconds` and is kept if it is the best.
  void RaceFinished(double raceSeconds);

  /// A ghost rides this race (a kept run, the switch on, the race started).
  bool riding() const;
  /// Where the ghost is now (its root), while riding.
  glm::vec3 ghostPosition() const;
  /// The kept run this race rides against, if any (also with the switch off).
  const std::optional<GhostRun>& best() const { return m_best; }
  /// This race's run so far.
  const GhostRun& recording() const { return m_recording; }
  fw::GameObject* ghostObject() const { return m_ghost.Get(); }

 private:
  void Prepare();
  void SpawnGhost();
  void Place(double raceSeconds);
  GhostPose PlayerPose() const;
  void AppendSample(const GhostPose& pose);

  bool m_prepared = false;
  bool m_finished = false;
  std::optional<GhostRun> m_best;
  GhostRun m_recording;
  // The pose and race time of the last physics step, the start of the gap to the next.
  GhostPose m_last;
  double m_lastTime = -1;
  bool m_overflowed = false;
  fw::Ref<fw::GameObject> m_ghost;
  fw::Ref<fw::GameObject> m_lean;
  fw::MaterialPtr m_material;
  bool m_shown = false;
  bool m_decided = false;  // the switch was read at the race start
};
