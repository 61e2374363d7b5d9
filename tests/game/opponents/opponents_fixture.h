#pragma once
// Small tracks built in code for the opponent tests: straight splines along +z, nodes joining
// them, and riders with a follower.
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/game_object.h"
#include "engine/spline/spline_computer.h"
#include "engine/spline/spline_follower.h"
#include "engine/spline/spline_node.h"
#include "game/race/item_tag.h"
#include "support/test_context.h"

namespace opponents_test {

/// A straight spline from `from` along `dir`, `points` points `spacing` apart.
inline fw::SplineComputer* Straight(fw::testing::TestContext& ctx, const std::string& name, glm::vec3 from,
                                    glm::vec3 dir, int points, float spacing) {
  std::vector<glm::vec3> p;
  for (int i = 0; i < points; ++i) p.push_back(from + glm::normalize(dir) * (spacing * static_cast<float>(i)));
  auto* s = ctx.SpawnWith<fw::SplineComputer>(name);
  s->SetPoints(p);
  s->RebuildImmediate();
  return s;
}

/// A node joining points of splines, tagged with a kind (or untagged).
inline fw::SplineNode* Node(fw::testing::TestContext& ctx, const std::vector<std::pair<fw::SplineComputer*, int>>& links,
                            const ItemType* kind) {
  auto* node = ctx.SpawnWith<fw::SplineNode>("node");
  for (auto& [spline, point] : links) node->AddConnection(spline, point);
  if (kind) node->gameObject()->AddComponent<ItemTag>()->type = *kind;
  return node;
}

inline fw::SplineFollower* Follower(fw::testing::TestContext& ctx, fw::SplineComputer* spline, const std::string& name = "rider") {
  auto* f = ctx.SpawnWith<fw::SplineFollower>(name);
  f->follow = false;
  f->SetSpline(spline);
  return f;
}

}  // namespace opponents_test
