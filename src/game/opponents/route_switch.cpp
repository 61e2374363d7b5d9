/*
 * Moves a rider between splines when its follower reports passed nodes. Start finds the follower
 * and the main track and subscribes onNodePassed, which looks at the node's ItemTag and hands over
 * to ChooseRandomPath or JoinMainSplineAtThisNode. Both measure the overshoot on the old spline
 * first and then let MoveOnto place the follower on the new one; the other order would lose the
 * distance.
 */
#include "game/opponents/route_switch.h"

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/spline/spline_computer.h"
#include "game/race/game_manager.h"
#include "game/race/item_tag.h"
#include "game/race/level_data.h"

void RouteSwitch::Describe(fw::TypeBuilder<RouteSwitch>& t) {
  t.Field("splineFollower", &RouteSwitch::splineFollower)
      .Field("mainSpline", &RouteSwitch::mainSpline)
      // The level is loaded on the race controller's first frame, which has to come first.
      .ExecutionOrder(100);
}
FW_REGISTER_COMPONENT(RouteSwitch)

void RouteSwitch::Start() {
  splineFollower = gameObject()->GetComponent<fw::SplineFollower>();
  // Without a game manager or level, mainSpline keeps the value it had; if that is empty, merge
  // nodes end in the warning below.
  if (GameManager* gm = GameManager::instance.Get())
    if (LevelData* level = gm->levelData.Get()) mainSpline = level->splineComputer;
  // The callback goes through a Ref and checks it, so it does nothing once this component is gone.
  fw::Ref<RouteSwitch> self = this;
  if (fw::SplineFollower* follower = splineFollower.Get())
    follower->onNode.AddListener(fw::Ref<fw::Object>(this), [self](const fw::SplineFollower::NodeList& passed) {
      if (RouteSwitch* rs = self.Get()) rs->onNodePassed(passed);
    });
}

void RouteSwitch::onNodePassed(const fw::SplineFollower::NodeList& passed) {
  if (passed.empty()) return;
  // One step may pass two nodes; only the first one counts.
  const fw::SplineComputer::NodeLink& first = passed.front();
  fw::SplineNode* node = first.node.Get();
  if (!node) return;
  ItemTag* tag = node->gameObject()->GetComponent<ItemTag>();
  if (!tag) return;
  switch (tag->type) {
    case ItemType::MergeNode:
      fw::Log::Debug("Merge node: switching to main spline.");
      JoinMainSplineAtThisNode(first);
      break;
    case ItemType::SplitNode:
      fw::Log::Debug("Split node: choosing random path.");
      ChooseRandomPath(first);
      break;
    default:
      fw::Log::Debug("Default node.");
      break;
  }
}

double RouteSwitch::Overshoot(const fw::SplineComputer::NodeLink& passed) const {
  const fw::SplineFollower* follower = splineFollower.Get();
  const fw::SplineComputer* current = follower ? follower->spline.Get() : nullptr;
  // With fewer than two points the division below would have no valid divisor, so the overshoot
  // counts as zero.
  if (!current || current->PointCount() < 2) return 0.0;
  // Turns a point index into a fraction of the spline: point 3 of 7 lies at 3 / 6 = 0.5.
  double nodePercent = static_cast<double>(passed.pointIndex) / static_cast<double>(current->PointCount() - 1);
  // A follower that ran into the end of its spline stands on the last point; the rest of its
  // step is still distance past a node on that point.
  return current->CalculateLength(nodePercent, follower->GetUnclippedPercent()) + follower->lastClampedDistance();
}

// Expects a follower to be set, which both callers check. The distance has to be measured before
// the call, because SetSpline replaces the spline that Overshoot reads.
void RouteSwitch::MoveOnto(fw::SplineComputer& target, int pointIndex, double distance) {
  fw::SplineFollower* follower = splineFollower.Get();
  follower->SetSpline(&target);
  target.RebuildImmediate();
  double start = target.PointCount() > 1
                     ? static_cast<double>(pointIndex) / static_cast<double>(target.PointCount() - 1)
                     : 0.0;
  // Walks the leftover distance from the node's point in the follower's direction, so the place is
  // found by length and not by reusing the old percentage, which means a different distance on a
  // spline of another length.
  double percent = target.Travel(start, distance, follower->direction());
  follower->SetPercent(follower->ClipPercent(percent));
}

void RouteSwitch::ChooseRandomPath(const fw::SplineComputer::NodeLink& passed) {
  fw::SplineNode* node = passed.node.Get();
  if (!node || !splineFollower) return;
  std::vector<fw::SplineNode::Connection> connections = node->GetConnections();
  if (connections.empty()) return;
  const fw::SplineNode::Connection& chosen =
      connections[static_cast<size_t>(engine().random().RangeExclusive(0, static_cast<int>(connections.size())))];
  double d = Overshoot(passed);
  fw::SplineComputer* target = chosen.spline.Get();
  if (!target) return;
  // Recorded after the null check, so a connection without a spline leaves no entry; choosing the
  // current spline again does.
  m_choices.push_back(target->gameObject()->name);
  MoveOnto(*target, chosen.pointIndex, d);
}

void RouteSwitch::JoinMainSplineAtThisNode(const fw::SplineComputer::NodeLink& passed) {
  fw::SplineNode* node = passed.node.Get();
  fw::SplineComputer* main = mainSpline.Get();
  if (!node || !splineFollower) return;
  const fw::SplineNode::Connection* entry = nullptr;
  std::vector<fw::SplineNode::Connection> connections = node->GetConnections();
  for (const auto& c : connections)
    if (main && c.spline.Get() == main) {
      entry = &c;
      break;
    }
  if (!entry) {
    fw::Log::Warning("Could not find main spline connection at merge node.");
    return;
  }
  double d = Overshoot(passed);
  // Uses the node's point index on the main track; passed.pointIndex counts along the spline being
  // left.
  MoveOnto(*main, entry->pointIndex, d);
  fw::Log::Debug("Switched back to mainSpline at merge node.");
}
