#pragma once
#include <functional>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/core/type_info.h"
#include "engine/spline/spline_computer.h"
#include "engine/spline/spline_direction.h"
#include "engine/spline/spline_sample.h"

namespace fw {

/// Moves its object along a spline at `followSpeed` world units per second and reports the
/// spline nodes it passes.
///
/// The follower may be limited to a clip range [clipFrom, clipTo] of its spline. Its percent
/// (GetPercent, SetPercent, startPercent) runs from 0 at clipFrom to 1 at clipTo; the unclipped
/// percent is the same position as a percent of the whole spline (result().percent). With the
/// default range both are the same number.
///
/// While `follow` is on it steps itself every Update (or FixedUpdate with `updateMethod` =
/// FixedUpdate); with `follow` off, Follow(dt) is the single step for code that drives it.
/// Each move writes the object's position (the sample plus `motionOffset` along the sample's
/// right and up) and rotation (facing the direction of travel).
///
/// Scene form: {"type": "SplineFollower", "spline": "splineId", "followSpeed": 5, "follow": true,
/// "wrapMode": 0 clamp / 1 loop / 2 ping-pong, "updateMethod": 0 Update / 1 FixedUpdate,
/// "clipFrom": 0, "clipTo": 1, "startPercent": 0, "motionOffset": [x, y], "applyPosition": true,
/// "applyRotation": true}.
///
/// Main thread only.
class SplineFollower final : public Component {
  FW_COMPONENT(SplineFollower)

 public:
  enum class WrapMode { Clamp = 0, Loop = 1, PingPong = 2 };
  enum class UpdateMethod { Update = 0, FixedUpdate = 1 };

  /// The nodes passed in one move, in the order they were passed. Each entry is the node and
  /// the index of its point on the spline the follower was on.
  using NodeList = std::vector<SplineComputer::NodeLink>;

  /// Listeners tied to an owner; a listener whose owner is gone is skipped and dropped. A
  /// listener added without an owner lives as long as the follower.
  class NodeEvent {
   public:
    using Listener = std::function<void(const NodeList&)>;
    void AddListener(Ref<Object> owner, Listener fn);
    void RemoveListeners(Ref<Object> owner);
    void RemoveAllListeners() { m_listeners.clear(); }
    size_t listenerCount() const { return m_listeners.size(); }
    void Invoke(const NodeList& passed);

   private:
    struct Entry {
      Ref<Object> owner;
      bool owned = false;
      Listener fn;
    };
    std::vector<Entry> m_listeners;
  };

  static void Describe(TypeBuilder<SplineFollower>& t);

  // Tuning, read from the scene.
  Ref<SplineComputer> spline;
  double followSpeed = 1.0;     ///< units/s along the spline; negative runs backwards
  bool follow = true;           ///< step automatically every frame
  WrapMode wrapMode = WrapMode::Clamp;
  UpdateMethod updateMethod = UpdateMethod::Update;
  double clipFrom = 0.0;        ///< spline percent where the usable range starts
  double clipTo = 1.0;          ///< spline percent where it ends
  double startPercent = 0.0;    ///< clip-range percent taken when the follower wakes
  glm::vec2 motionOffset{0.0f}; ///< x along the sample's right, y along its up, world units
  bool applyPosition = true;
  bool applyRotation = true;

  /// Fires after a move has passed one or more node points (the object already stands at the
  /// new place), with the passed nodes.
  NodeEvent onNode;

  void Awake() override;
  void Update() override;
  void FixedUpdate() override;

  /// One step of `followSpeed` x dt seconds along the spline, with the wrap mode at the ends;
  /// fires onNode for the nodes passed.
  void Follow(double dt);
  /// One step of the current frame's deltaTime.
  void Follow();

  /// Places the follower at a clip-range percent. Node events only when asked for (either flag:
  /// nodes are the only triggers a spline carries).
  void SetPercent(double percent, bool checkTriggers = false, bool handleJunctions = false);
  /// Places the follower at a distance from the spline's start, world units (clamped to the clip range).
  void SetDistance(double distanceFromStart, bool checkTriggers = false, bool handleJunctions = false);
  /// Switches to another spline (or none), keeping the current percent.
  void SetSpline(SplineComputer* newSpline);
  void SetMotionOffset(const glm::vec2& offset);

  /// Percent within the clip range.
  double GetPercent() const { return ClipPercent(m_percent); }
  /// Percent along the whole spline.
  double GetUnclippedPercent() const { return m_percent; }
  /// Spline percent <-> clip-range percent.
  double ClipPercent(double splinePercent) const;
  double UnclipPercent(double clipPercent) const;

  /// The sample the follower stands on (without the motion offset).
  const SplineSample& result() const { return m_result; }
  /// Backward while followSpeed is negative; the last direction while it is 0.
  SplineDirection direction() const { return m_direction; }
  /// The part of the last Follow step, world units, that an end of the clip range swallowed in
  /// Clamp mode (0 when the step ended inside the range). Code that moves the follower on to
  /// another spline at a node on the last point adds it to the distance past the node.
  double lastClampedDistance() const { return m_clampedDistance; }

 private:
  struct Piece {
    double from, to;   // distances along the spline, in the order travelled
    bool includeFrom;  // the piece starts at a wrap: a node right at its start counts
  };
  void MoveBy(double signedDistance, bool reportNodes);
  void MoveTo(double distance, bool reportNodes);
  void CollectNodes(const SplineComputer& s, const std::vector<Piece>& pieces, NodeList& out) const;
  void Refresh();
  void ApplyTransform();
  void ClipRange(double& lo, double& hi) const;

  double m_percent = 0.0;  // spline percent
  double m_clampedDistance = 0.0;
  SplineSample m_result;
  SplineDirection m_direction = SplineDirection::Forward;
};

}  // namespace fw
