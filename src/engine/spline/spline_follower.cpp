/*
 * Moves a game object along a spline and reports the nodes it passes. Update or FixedUpdate turns
 * speed and time into a signed distance, MoveBy applies the wrap mode and converts the result back
 * to a percent, Refresh evaluates the spline there, and ApplyTransform writes the object's
 * transform. The current place is stored as a percent of the whole spline, while startPercent and
 * SetPercent count within the clip range. Listeners are called last, once the new place and
 * transform are set, so they can re-route the follower without being overwritten.
 */
#include "engine/spline/spline_follower.h"

#include <algorithm>
#include <cmath>

#include "engine/core/assert.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/spline/spline_node.h"

namespace fw {

namespace {
// Distances this close count as the same place, so that a follower standing on a node does
// not report it again when it moves off.
constexpr double kSamePlace = 1e-6;
}  // namespace

void SplineFollower::NodeEvent::AddListener(Ref<Object> owner, Listener fn) {
  FW_ASSERT(static_cast<bool>(fn), "empty node listener");
  // Remembers whether an owner was given at all. Later an empty owner reference alone could not
  // tell a listener without an owner from one whose owner is gone.
  bool owned = !owner.id().IsNull();
  m_listeners.push_back({owner, owned, std::move(fn)});
}

// Matches by id and only touches owned entries, so a listener added without an owner is not
// removed here.
void SplineFollower::NodeEvent::RemoveListeners(Ref<Object> owner) {
  std::erase_if(m_listeners, [&](const Entry& e) { return e.owned && e.owner.id() == owner.id(); });
}

void SplineFollower::NodeEvent::Invoke(const NodeList& passed) {
  // A copy: listeners may subscribe, unsubscribe or re-route the follower while we run.
  std::vector<Entry> listeners = m_listeners;
  // The owner is tested right before each call, so one that an earlier listener destroyed is
  // passed over. A listener added during the loop first runs on the next Invoke.
  for (const auto& e : listeners)
    if (!e.owned || e.owner) e.fn(passed);
  std::erase_if(m_listeners, [](const Entry& e) { return e.owned && !e.owner; });
}

void SplineFollower::Describe(TypeBuilder<SplineFollower>& t) {
  t.Field("spline", &SplineFollower::spline);
  t.Field("followSpeed", &SplineFollower::followSpeed);
  t.Field("follow", &SplineFollower::follow);
  t.Field("wrapMode", &SplineFollower::wrapMode);
  t.Field("updateMethod", &SplineFollower::updateMethod);
  t.Field("clipFrom", &SplineFollower::clipFrom);
  t.Field("clipTo", &SplineFollower::clipTo);
  t.Field("startPercent", &SplineFollower::startPercent);
  t.Field("motionOffset", &SplineFollower::motionOffset);
  t.Field("applyPosition", &SplineFollower::applyPosition);
  t.Field("applyRotation", &SplineFollower::applyRotation);
  t.Method("Follow", static_cast<void (SplineFollower::*)()>(&SplineFollower::Follow));
}

// Repairs loaded settings before they are used. The clip range has to be in order before
// startPercent is converted, and the direction has to be set before Refresh, which turns the
// object to face it.
void SplineFollower::Awake() {
  const std::string& who = gameObject()->name;
  if (wrapMode != WrapMode::Clamp && wrapMode != WrapMode::Loop && wrapMode != WrapMode::PingPong) {
    Log::Warning("SplineFollower '{}': unknown wrapMode {}, clamping at the ends", who, static_cast<int>(wrapMode));
    wrapMode = WrapMode::Clamp;
  }
  if (updateMethod != UpdateMethod::Update && updateMethod != UpdateMethod::FixedUpdate) {
    Log::Warning("SplineFollower '{}': unknown updateMethod {}, following in Update", who,
                 static_cast<int>(updateMethod));
    updateMethod = UpdateMethod::Update;
  }
  if (clipFrom < 0.0 || clipTo > 1.0 || clipFrom > clipTo) {
    // A reversed range such as 0.8 to 0.2 is read as 0.2 to 0.8, and values beyond the spline are
    // cut to its ends.
    double from = std::clamp(std::min(clipFrom, clipTo), 0.0, 1.0);
    double to = std::clamp(std::max(clipFrom, clipTo), 0.0, 1.0);
    Log::Warning("SplineFollower '{}': clip range [{}, {}] is not inside [0, 1] in order, using [{}, {}]", who,
                 clipFrom, clipTo, from, to);
    clipFrom = from;
    clipTo = to;
  }
  if (followSpeed < 0.0) m_direction = SplineDirection::Backward;
  // The start counts within the clip range: with a clip of 0.2 to 0.6, a startPercent of 0.5
  // places the follower at 0.4 of the spline.
  m_percent = UnclipPercent(std::clamp(startPercent, 0.0, 1.0));
  Refresh();
}

void SplineFollower::Update() {
  if (follow && updateMethod == UpdateMethod::Update) Follow(time().deltaTime);
}

void SplineFollower::FixedUpdate() {
  if (follow && updateMethod == UpdateMethod::FixedUpdate) Follow(time().deltaTime);
}

void SplineFollower::Follow() { Follow(time().deltaTime); }

void SplineFollower::Follow(double dt) {
  // A speed of zero keeps the last direction, so a follower that stops does not turn round.
  if (followSpeed > 0.0) m_direction = SplineDirection::Forward;
  else if (followSpeed < 0.0) m_direction = SplineDirection::Backward;
  double step = followSpeed * dt;
  // MoveBy uses the spline without checking it, and a step that is not finite would spoil the
  // stored percent.
  if (!spline || step == 0.0 || !std::isfinite(step)) return;
  MoveBy(step, true);
}

// Computed from the fields on every call, so clip values changed while running are picked up, in
// either order.
void SplineFollower::ClipRange(double& lo, double& hi) const {
  lo = std::clamp(std::min(clipFrom, clipTo), 0.0, 1.0);
  hi = std::clamp(std::max(clipFrom, clipTo), 0.0, 1.0);
}

double SplineFollower::ClipPercent(double splinePercent) const {
  double lo, hi;
  ClipRange(lo, hi);
  // A clip range of zero width has no inside to measure, so it answers 0 rather than dividing by
  // zero.
  return hi > lo ? std::clamp((splinePercent - lo) / (hi - lo), 0.0, 1.0) : 0.0;
}

double SplineFollower::UnclipPercent(double clipPercent) const {
  double lo, hi;
  ClipRange(lo, hi);
  return lo + (hi - lo) * std::clamp(clipPercent, 0.0, 1.0);
}

// Works in distance, not percent, so that a step covers the same length wherever it falls. The
// path taken is recorded as pieces, split where the follower wraps or turns back, for CollectNodes
// to walk.
void SplineFollower::MoveBy(double signedDistance, bool reportNodes) {
  SplineComputer* s = spline.Get();
  double lo, hi;
  ClipRange(lo, hi);
  const double dLo = s->DistanceAtPercent(lo), dHi = s->DistanceAtPercent(hi);
  const double range = dHi - dLo;
  // The stored percent may lie outside a clip range that was changed since the last move, so the
  // start is pulled in first.
  const double d0 = std::clamp(s->DistanceAtPercent(m_percent), dLo, dHi);
  double d1 = d0 + signedDistance;

  std::vector<Piece> pieces;
  const bool over = d1 > dHi, under = d1 < dLo;
  m_clampedDistance = 0.0;
  // An empty range is handled here in any mode, because the remainder by zero in the other
  // branches is not a number.
  if ((!over && !under) || range <= 0.0 || wrapMode == WrapMode::Clamp) {
    const double clamped = std::clamp(d1, dLo, dHi);
    // Keeps the part of the step that did not fit. With the end at 10, a start at 9 and a step of
    // 3, the follower stops at 10 and 2 is left over.
    if (reportNodes) m_clampedDistance = std::abs(d1 - clamped);
    d1 = clamped;
    pieces.push_back({d0, d1, false});
  } else if (wrapMode == WrapMode::Loop) {
    // A step longer than a lap reports one lap's nodes.
    double excess = std::fmod(over ? d1 - dHi : dLo - d1, range);
    pieces.push_back({d0, over ? dHi : dLo, false});
    // For a range of 0 to 10, a step from 9 to 12 leaves an excess of 2, giving the pieces 9 to 10
    // and 0 to 2. The second piece includes its start, since the follower arrives there by the
    // jump and a node at that end has not been reported yet.
    d1 = over ? dLo + excess : dHi - excess;
    pieces.push_back({over ? dLo : dHi, d1, true});
  } else {
    double excess = std::fmod(over ? d1 - dHi : dLo - d1, range);
    pieces.push_back({d0, over ? dHi : dLo, false});
    // With the same numbers the follower turns at 10 and ends at 8. The second piece leaves out
    // its start, because the first has already reported a node at the turning point.
    d1 = over ? dHi - excess : dLo + excess;
    pieces.push_back({over ? dHi : dLo, d1, false});
    // The speed field itself changes sign, as Follow derives the direction from it on the next
    // step. The direction is set here too, so that Refresh turns the object in this same step.
    followSpeed = -followSpeed;
    m_direction = over ? SplineDirection::Backward : SplineDirection::Forward;
  }

  // Converting to a distance and back can round slightly past a clip end, hence the clamp.
  m_percent = std::clamp(s->PercentAtDistance(d1), lo, hi);
  Refresh();
  if (!reportNodes) return;
  NodeList passed;
  CollectNodes(*s, pieces, passed);
  if (!passed.empty()) onNode.Invoke(passed);
}

void SplineFollower::CollectNodes(const SplineComputer& s, const std::vector<Piece>& pieces, NodeList& out) const {
  const auto& links = s.nodeLinks();
  if (links.empty()) return;
  const int points = s.PointCount();
  for (const Piece& p : pieces) {
    const bool forward = p.to >= p.from;
    for (size_t n = 0; n < links.size(); ++n) {
      // Links are sorted by point index, so walking them backwards on a backward piece lists the
      // nodes in the order they are met.
      const auto& link = links[forward ? n : links.size() - 1 - n];
      // A link can outlive its node, or point past the end after the spline was given fewer
      // points.
      if (!link.node || link.pointIndex < 0 || link.pointIndex >= points) continue;
      double at = s.DistanceAtPercent(s.GetPointPercent(link.pointIndex));
      // A piece normally leaves out its start and includes its end. Moving from 2 to 5 reports a
      // node at 5 but not one at 2, and the next piece starting at 5 does not report it again.
      bool passed = forward ? (p.includeFrom ? at >= p.from - kSamePlace : at > p.from + kSamePlace) &&
                                  at <= p.to + kSamePlace
                            : (p.includeFrom ? at <= p.from + kSamePlace : at < p.from - kSamePlace) &&
                                  at >= p.to - kSamePlace;
      if (passed) out.push_back(link);
    }
  }
}

void SplineFollower::SetPercent(double percent, bool checkTriggers, bool handleJunctions) {
  FW_ASSERT(std::isfinite(percent), "follower percent must be finite");
  double target = UnclipPercent(percent);
  m_clampedDistance = 0.0;
  SplineComputer* s = spline.Get();
  // Either flag alone is enough to report nodes; without both, the follower is just placed.
  if (!s || !(checkTriggers || handleJunctions)) {
    m_percent = target;
    Refresh();
    return;
  }
  // Measured before m_percent is overwritten, as it marks where the jump began. The stretch
  // between the two places is treated as one direct piece, whatever the wrap mode.
  double from = s->DistanceAtPercent(m_percent);
  double to = s->DistanceAtPercent(target);
  m_percent = target;
  Refresh();
  NodeList passed;
  CollectNodes(*s, {{from, to, false}}, passed);
  if (!passed.empty()) onNode.Invoke(passed);
}

void SplineFollower::SetDistance(double distanceFromStart, bool checkTriggers, bool handleJunctions) {
  FW_ASSERT(std::isfinite(distanceFromStart), "follower distance must be finite");
  SplineComputer* s = spline.Get();
  if (!s) return;
  // The distance counts from the start of the spline, not of the clip range, so it is converted to
  // a clip percent, which SetPercent turns back. A place outside the range ends up at its nearer
  // end.
  SetPercent(ClipPercent(s->PercentAtDistance(distanceFromStart)), checkTriggers, handleJunctions);
}

// The percent is kept, so the follower appears at the same fraction of the new spline. With null
// the object stays where it is.
void SplineFollower::SetSpline(SplineComputer* newSpline) {
  spline = Ref<SplineComputer>(newSpline);
  Refresh();
}

void SplineFollower::SetMotionOffset(const glm::vec2& offset) {
  motionOffset = offset;
  // The last evaluated sample is still valid, so only the transform is written again.
  ApplyTransform();
}

void SplineFollower::Refresh() {
  SplineComputer* s = spline.Get();
  if (!s) return;
  double lo, hi;
  ClipRange(lo, hi);
  m_percent = std::clamp(m_percent, lo, hi);
  m_result = s->Evaluate(m_percent);
  ApplyTransform();
}

void SplineFollower::ApplyTransform() {
  if (!spline) return;
  Transform& tr = transform();
  // The offset uses the sample's own right axis, not the turned one below, so a follower going
  // backward stays on the same side of the path.
  if (applyPosition)
    tr.SetPosition(m_result.position + m_result.right * motionOffset.x + m_result.up * motionOffset.y);
  if (applyRotation) {
    // Going backward flips right and forward together. Flipping only one would make the basis a
    // mirror image, which a quaternion cannot express.
    float facing = m_direction == SplineDirection::Forward ? 1.0f : -1.0f;
    glm::mat3 basis(m_result.right * facing, m_result.up, m_result.forward * facing);
    tr.SetRotation(glm::normalize(glm::quat_cast(basis)));
  }
}

FW_REGISTER_COMPONENT(SplineFollower)

}  // namespace fw
