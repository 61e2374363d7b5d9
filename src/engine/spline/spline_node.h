#pragma once
#include <vector>

#include "engine/core/component.h"
#include "engine/core/type_info.h"

namespace fw {

class SplineComputer;

/// A junction: one place shared by several splines, each at one of its points. The node keeps
/// the list of its connections and each connected spline knows which of its points carry a
/// node, so that followers can report the nodes they pass. The node does not move the points;
/// the level places them together.
///
/// Scene form: {"type": "SplineNode", "connections": [{"spline": "mainId", "point": 12}, ...]}.
/// Main thread only.
class SplineNode final : public Component {
  FW_COMPONENT(SplineNode)

 public:
  struct Connection {
    Ref<SplineComputer> spline;
    int pointIndex = 0;
    bool operator==(const Connection&) const = default;
  };

  static void Describe(TypeBuilder<SplineNode>& t);

  void Awake() override;
  void OnDestroy() override;

  /// Live connections, in the order they were added.
  std::vector<Connection> GetConnections() const;
  /// Joins a spline's point to this node (and tells the spline).
  void AddConnection(SplineComputer* spline, int pointIndex);
  void RemoveConnection(SplineComputer* spline, int pointIndex);
  /// The connection to a given spline, or null.
  const Connection* FindConnection(const SplineComputer* spline) const;

 private:
  std::vector<Connection> m_connections;
};

/// {"spline": id, "point": index}
template <>
struct FieldTraits<SplineNode::Connection> {
  static Status Read(const Json& j, SplineNode::Connection& out, const FieldContext& ctx);
};

}  // namespace fw
