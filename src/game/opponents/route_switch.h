#pragma once
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/type_info.h"
#include "engine/spline/spline_follower.h"
#include "engine/spline/spline_node.h"

namespace fw {
class SplineComputer;
}

/// On each rider, beside its follower: where the follower passes a spline node tagged as a
/// split, the rider takes one of the splines joined there at random (the one it is on and the
/// main track included); at a node tagged as a merge it goes back onto the main track. The
/// distance the step carried it past the node goes with it onto the new spline, so the rider
/// does not jump.
class RouteSwitch : public fw::Component {
  FW_COMPONENT(RouteSwitch)
 public:
  fw::Ref<fw::SplineFollower> splineFollower;
  /// The level's main track, read on the first frame.
  fw::Ref<fw::SplineComputer> mainSpline;

  static void Describe(fw::TypeBuilder<RouteSwitch>& t);

  void Start() override;

  void onNodePassed(const fw::SplineFollower::NodeList& passed);
  void ChooseRandomPath(const fw::SplineComputer::NodeLink& passed);
  void JoinMainSplineAtThisNode(const fw::SplineComputer::NodeLink& passed);

  /// The splines chosen at split nodes in this race, by object name, in order.
  const std::vector<std::string>& choices() const { return m_choices; }

 private:
  /// The distance along the follower's spline from the passed node's point to where the
  /// follower stands, plus whatever the step lost against the end of that spline.
  double Overshoot(const fw::SplineComputer::NodeLink& passed) const;
  /// Puts the follower on `target` at `distance` past its point `pointIndex`.
  void MoveOnto(fw::SplineComputer& target, int pointIndex, double distance);

  std::vector<std::string> m_choices;
};
