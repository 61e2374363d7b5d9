/*
 * Keeps both sides of a junction in step: the node's own list of spline and point pairs, and the
 * record each spline holds of the nodes on its points. Pairs loaded from a scene reach only the
 * node's list, so Awake sends them through AddConnection, which also tells the spline.
 * RemoveConnection and OnDestroy undo both sides.
 */
#include "engine/spline/spline_node.h"

#include <algorithm>

#include "engine/core/assert.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/spline/spline_computer.h"

namespace fw {

void SplineNode::Describe(TypeBuilder<SplineNode>& t) { t.Field("connections", &SplineNode::m_connections); }

void SplineNode::Awake() {
  // Scene data fills the list directly; keep only the connections that make sense and tell
  // their splines.
  std::vector<Connection> authored = std::move(m_connections);
  // A moved-from vector has no guaranteed content, so it is emptied before AddConnection appends
  // to it and searches it for duplicates.
  m_connections.clear();
  for (const auto& c : authored) {
    SplineComputer* spline = c.spline.Get();
    if (!spline) {
      Log::Warning("SplineNode '{}': a connection has no spline; skipped", gameObject()->name);
      continue;
    }
    // AddConnection asserts this same range, so bad scene data is dropped here with a warning. A
    // spline with 5 points accepts 0 to 4.
    if (c.pointIndex < 0 || c.pointIndex >= spline->PointCount()) {
      Log::Warning("SplineNode '{}': point {} is outside spline '{}' ({} points); skipped", gameObject()->name,
                   c.pointIndex, spline->gameObject()->name, spline->PointCount());
      continue;
    }
    AddConnection(spline, c.pointIndex);
  }
}

// Splines that are already gone give null here and need no detaching.
void SplineNode::OnDestroy() {
  for (const auto& c : m_connections)
    if (SplineComputer* spline = c.spline.Get()) spline->DetachNode(this, c.pointIndex);
  m_connections.clear();
}

std::vector<SplineNode::Connection> SplineNode::GetConnections() const {
  std::vector<Connection> out;
  for (const auto& c : m_connections)
    if (c.spline) out.push_back(c);
  return out;
}

void SplineNode::AddConnection(SplineComputer* spline, int pointIndex) {
  FW_ASSERT(spline != nullptr, "connecting a null spline to a node");
  FW_ASSERT(pointIndex >= 0 && pointIndex < spline->PointCount(), "node connection point index out of range");
  Connection c{Ref<SplineComputer>(spline), pointIndex};
  // A pair is listed once, but one spline may appear with several points. AttachNode is called for
  // a repeated pair too.
  if (std::find(m_connections.begin(), m_connections.end(), c) == m_connections.end()) m_connections.push_back(c);
  spline->AttachNode(this, pointIndex);
}

void SplineNode::RemoveConnection(SplineComputer* spline, int pointIndex) {
  Connection c{Ref<SplineComputer>(spline), pointIndex};
  std::erase(m_connections, c);
  if (spline) spline->DetachNode(this, pointIndex);
}

// Returns the earliest added match. The pointer leads into the node's own list, so adding or
// removing connections can invalidate it.
const SplineNode::Connection* SplineNode::FindConnection(const SplineComputer* spline) const {
  for (const auto& c : m_connections)
    if (c.spline && c.spline.Get() == spline) return &c;
  return nullptr;
}

Status FieldTraits<SplineNode::Connection>::Read(const Json& j, SplineNode::Connection& out, const FieldContext& ctx) {
  if (!j.is_object() || !j.contains("spline") || !j.contains("point"))
    return detail::TypeError(ctx, "a connection {\"spline\": id, \"point\": index}", j);
  SplineNode::Connection c;
  if (Status s = FieldTraits<Ref<SplineComputer>>::Read(j["spline"], c.spline, ctx); !s) return s;
  if (Status s = FieldTraits<int>::Read(j["point"], c.pointIndex, ctx); !s) return s;
  // Written only after both fields have parsed, so a failed read leaves the caller's value as it
  // was.
  out = c;
  return {};
}

FW_REGISTER_COMPONENT(SplineNode)

}  // namespace fw
