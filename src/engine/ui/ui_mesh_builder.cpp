/*
 * Turns local-space shapes into screen-space vertices and indices, grouping consecutive triangles
 * with equal texture and clip into one command. Setters only store state: transform and colour
 * apply when a vertex is added, texture and clip when a triangle is.
 */
#include "engine/ui/ui_mesh_builder.h"

namespace fw::ui {

void UiMeshBuilder::EnsureCommand() {
  auto& cmds = m_list.commands;
  if (!cmds.empty()) {
    UiDrawCommand& last = cmds.back();
    // Any negative width means no clip, so the other components need not match.
    bool sameClip = last.clip == m_clip || (last.clip.z < 0 && m_clip.z < 0);
    if (last.texture == m_texture && sameClip) return;
    // No indices were added since it was created, so its firstIndex still holds.
    if (last.indexCount == 0) {  // nothing drawn with it yet: reuse
      last.texture = m_texture;
      last.clip = m_clip;
      return;
    }
  }
  UiDrawCommand c;
  c.texture = m_texture;
  c.clip = m_clip;
  c.firstIndex = static_cast<uint32_t>(m_list.indices.size());
  cmds.push_back(std::move(c));
}

uint32_t UiMeshBuilder::Vertex(glm::vec2 local, glm::vec2 uv, const glm::vec4& color) {
  UiVertex v;
  v.position = glm::vec2(m_toScreen * glm::vec3(local, 1.0f));
  v.uv = uv;
  v.color = color * m_multiplier;
  m_list.vertices.push_back(v);
  return static_cast<uint32_t>(m_list.vertices.size() - 1);
}

void UiMeshBuilder::Triangle(uint32_t a, uint32_t b, uint32_t c) {
  // Must precede the pushes, because a new command takes the current index count as its
  // firstIndex.
  EnsureCommand();
  m_list.indices.push_back(a);
  m_list.indices.push_back(b);
  m_list.indices.push_back(c);
  m_list.commands.back().indexCount += 3;
}

void UiMeshBuilder::Quad(glm::vec2 min, glm::vec2 max, glm::vec2 uvAtMin, glm::vec2 uvAtMax, const glm::vec4& color) {
  uint32_t a = Vertex(min, uvAtMin, color);
  uint32_t b = Vertex({min.x, max.y}, {uvAtMin.x, uvAtMax.y}, color);
  uint32_t c = Vertex(max, uvAtMax, color);
  uint32_t d = Vertex({max.x, min.y}, {uvAtMax.x, uvAtMin.y}, color);
  Triangle(a, b, c);
  Triangle(a, c, d);
}

}  // namespace fw::ui
