#include "engine/ui/ui_system.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_mask_2d.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_mesh_builder.h"

namespace fw {

using ui::UiElement;
using ui::UiFrame;

UiSystem::UiSystem(Engine& engine) : m_engine(engine), m_events(*this) {}
UiSystem::~UiSystem() = default;

void UiSystem::BeginFrame() {
  UpdateLayout();
  if (const Input* input = m_engine.GetSystem<Input>()) m_events.Process(*input, m_engine.time().realtimeSinceStartup);
}

void UiSystem::Render() {
  UpdateLayout();
  BuildDrawList();
}

void UiSystem::RefreshCanvases() {
  World& world = m_engine.world();
  uint64_t added = world.AddedCount(ui::Canvas::StaticType());
  if (added == m_canvasVersion) return;
  m_canvasVersion = added;
  m_canvases.clear();
  for (ui::Canvas* c : world.FindObjectsOfType<ui::Canvas>(true)) m_canvases.push_back(Ref<ui::Canvas>(c));
}

void UiSystem::UpdateLayout() {
  m_elements.clear();
  RefreshCanvases();
  m_roots.clear();
  for (const Ref<ui::Canvas>& ref : m_canvases) {
    ui::Canvas* c = ref.Get();
    if (c && !c->isDestroyRequested() && !c->gameObject()->isDestroyRequested() && c->enabled() &&
        c->gameObject()->activeInHierarchy() && c->isRootCanvas())
      m_roots.push_back(c);
  }
  if (m_roots.empty()) return;
  std::stable_sort(m_roots.begin(), m_roots.end(), [](const ui::Canvas* a, const ui::Canvas* b) {
    return a->sortingOrder != b->sortingOrder ? a->sortingOrder < b->sortingOrder : a->serial() < b->serial();
  });
  for (ui::Canvas* c : m_roots) Visit(c->gameObject(), c->RootFrame(), 1.0f, true, glm::vec4(0.0f), false, true);
}

void UiSystem::Visit(GameObject* go, const UiFrame& parent, float alpha, bool blocks, const glm::vec4& clip, bool hasClip,
                     bool isCanvasRoot) {
  UiElement e;
  e.object = go;
  e.frame = parent;
  if (!isCanvasRoot)
    if (const auto* rt = go->GetComponent<ui::RectTransform>()) e.frame = rt->ComputeFrame(parent);
  if (const auto* g = go->GetComponent<ui::CanvasGroup>(); g && g->enabled()) {
    alpha = g->ignoreParentGroups ? g->alpha : alpha * g->alpha;
    blocks = g->ignoreParentGroups ? g->blocksRaycasts : blocks && g->blocksRaycasts;
  }
  e.alpha = alpha;
  e.blocksRaycasts = blocks;
  e.clip = clip;
  e.hasClip = hasClip;
  e.graphic = go->GetComponent<ui::Graphic>();
  m_elements.push_back(e);

  glm::vec4 childClip = clip;
  bool childHasClip = hasClip;
  if (const auto* m = go->GetComponent<ui::RectMask2D>(); m && m->enabled()) {
    const UiFrame& f = e.frame;
    glm::vec2 corners[4] = {f.ToScreen(f.rect.min), f.ToScreen({f.rect.min.x, f.rect.max.y}), f.ToScreen(f.rect.max),
                            f.ToScreen({f.rect.max.x, f.rect.min.y})};
    glm::vec2 lo = corners[0], hi = corners[0];
    for (auto& c : corners) {
      lo = glm::min(lo, c);
      hi = glm::max(hi, c);
    }
    glm::vec4 mine(lo, hi);
    if (childHasClip) mine = glm::vec4(glm::max(glm::vec2(mine), glm::vec2(clip)), glm::min(glm::vec2(mine.z, mine.w), glm::vec2(clip.z, clip.w)));
    childClip = mine;
    childHasClip = true;
  }
  // By index, without a copy: layout never changes the hierarchy. e is a copy: m_elements grows below.
  const Transform& t = go->transform();
  for (size_t i = 0; i < t.childCount(); ++i) {
    GameObject* c = t.GetChild(i)->gameObject();
    if (!c->activeSelf() || c->isDestroyRequested()) continue;
    Visit(c, e.frame, alpha, blocks, childClip, childHasClip, false);
  }
}

bool UiSystem::Hits(const UiElement& e, glm::vec2 p) const {
  const ui::Graphic* g = e.graphic;
  if (!g || !g->raycastTarget || !e.blocksRaycasts) return false;
  if (!g->isActiveAndEnabled() || e.object->isDestroyRequested() || !e.object->activeInHierarchy()) return false;
  if (e.hasClip && (p.x < e.clip.x || p.y < e.clip.y || p.x > e.clip.z || p.y > e.clip.w)) return false;
  return e.frame.rect.Contains(e.frame.ToLocal(p));
}

GameObject* UiSystem::Raycast(glm::vec2 p) const {
  for (auto it = m_elements.rbegin(); it != m_elements.rend(); ++it)
    if (Hits(*it, p)) return it->object;
  return nullptr;
}

std::vector<GameObject*> UiSystem::RaycastAll(glm::vec2 p) const {
  std::vector<GameObject*> out;
  for (auto it = m_elements.rbegin(); it != m_elements.rend(); ++it)
    if (Hits(*it, p)) out.push_back(it->object);
  return out;
}

void UiSystem::BuildDrawList() {
  m_drawList.Clear();
  ui::UiMeshBuilder b(m_drawList);
  for (const UiElement& e : m_elements) {
    ui::Graphic* g = e.graphic;
    if (!g || !g->isActiveAndEnabled() || e.alpha <= 0.0f) continue;
    if (g->color.a * g->tint().a <= 0.0f) continue;
    if (e.hasClip) {
      glm::ivec4 clip(static_cast<int>(std::floor(e.clip.x)), static_cast<int>(std::floor(e.clip.y)), 0, 0);
      clip.z = std::max(0, static_cast<int>(std::ceil(e.clip.z)) - clip.x);
      clip.w = std::max(0, static_cast<int>(std::ceil(e.clip.w)) - clip.y);
      if (clip.z == 0 || clip.w == 0) continue;
      b.SetClip(clip);
    } else {
      b.SetClip({0, 0, -1, -1});
    }
    b.SetTransform(e.frame.toScreen);
    b.SetColorMultiplier(glm::vec4(1.0f, 1.0f, 1.0f, e.alpha));
    b.SetTexture(nullptr);
    g->Populate(b, e.frame.rect, e.frame.canvasScale);
  }
  // Commands that ended up empty (a graphic that drew nothing after switching texture).
  auto& cmds = m_drawList.commands;
  cmds.erase(std::remove_if(cmds.begin(), cmds.end(), [](const UiDrawCommand& c) { return c.indexCount == 0; }), cmds.end());
}

UiSystem* AddUi(Engine& engine) { return engine.AddSystem(std::make_unique<UiSystem>(engine)); }

}  // namespace fw
