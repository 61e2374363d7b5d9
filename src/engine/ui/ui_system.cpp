/*
 * Turns the canvas hierarchy into a flat, pre-order list of elements, and answers both hit tests
 * and drawing from that list. Each layout also records the inputs it read in a parallel array, so
 * a later refresh can compare them with the live objects and redo only the subtrees that differ.
 * That works because a subtree occupies one contiguous run of slots, which a partial layout
 * overwrites in place. The order within a frame matters: layout, then input events, then a
 * refresh, then the draw list.
 */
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
  // The layout comes first because event processing hit-tests against its elements. The flag is
  // set before the events run, so a refresh from then on may reuse this layout.
  UpdateLayout();
  m_layoutThisFrame = true;
  if (const Input* input = m_engine.GetSystem<Input>()) m_events.Process(*input, m_engine.time().realtimeSinceStartup);
}

void UiSystem::Render() {
  // Game code between the two hooks touches little of the layout (a needle, an icon): lay out
  // again only what it moved.
  RefreshLayout();
  m_layoutThisFrame = false;  // element pointers may dangle once the frame's destroys run
  if (m_buildsDrawList) BuildDrawList();
}

void UiSystem::RefreshCanvases() {
  // The world search runs only when the count of added canvases differs from the last one seen.
  // Inactive canvases are kept in the list too, because switching one on later does not change
  // that count.
  World& world = m_engine.world();
  uint64_t added = world.AddedCount(ui::Canvas::StaticType());
  if (added == m_canvasVersion) return;
  m_canvasVersion = added;
  m_canvases.clear();
  for (ui::Canvas* c : world.FindObjectsOfType<ui::Canvas>(true)) m_canvases.push_back(Ref<ui::Canvas>(c));
}

void UiSystem::CollectRoots(std::vector<ui::Canvas*>& out) {
  RefreshCanvases();
  out.clear();
  for (const Ref<ui::Canvas>& ref : m_canvases) {
    ui::Canvas* c = ref.Get();
    // Liveness and activity are tested on each call, since the cached list says nothing about
    // them.
    if (c && !c->isDestroyRequested() && !c->gameObject()->isDestroyRequested() && c->enabled() &&
        c->gameObject()->activeInHierarchy() && c->isRootCanvas())
      out.push_back(c);
  }
  // Equal sorting orders fall back to the serial, so the order is the same on each call. It has to
  // be: SameStructure compares the root lists element by element.
  std::stable_sort(out.begin(), out.end(), [](const ui::Canvas* a, const ui::Canvas* b) {
    return a->sortingOrder != b->sortingOrder ? a->sortingOrder < b->sortingOrder : a->serial() < b->serial();
  });
}

void UiSystem::UpdateLayout() {
  ++m_layoutCount;
  m_elements.clear();
  m_inputs.clear();
  m_rootFrames.clear();
  // The counts are stored with the layout they belong to, and SameStructure compares them later. A
  // partial layout leaves them alone, as it runs only when they still match.
  m_layoutComponents = m_engine.world().componentCount();
  m_layoutObjects = m_engine.world().objectCount();
  CollectRoots(m_roots);
  for (ui::Canvas* c : m_roots) {
    m_rootFrames.push_back(c->RootFrame());
    // A root starts with full alpha, raycasts allowed and no clip. It takes the canvas's frame as
    // it is, and its own RectTransform is not consulted.
    Visit(c->gameObject(), m_rootFrames.back(), 1.0f, true, glm::vec4(0.0f), false, true, kNoParent);
  }
}

namespace {
// The comparison is exact, so the smallest change of screen size or scale leads to a whole layout.
bool SameFrame(const UiFrame& a, const UiFrame& b) {
  return a.rect.min == b.rect.min && a.rect.max == b.rect.max && a.toScreen == b.toScreen && a.canvasScale == b.canvasScale;
}
// Null counts as not gone, because many elements have no group, mask or graphic.
bool Gone(const Component* c) { return c && c->isDestroyRequested(); }
}  // namespace

void UiSystem::RefreshLayout() {
  if (!m_layoutThisFrame || !SameStructure()) {
    UpdateLayout();
    return;
  }
  // In order, so a changed element inside a subtree already laid out again is skipped.
  size_t doneUntil = 0;
  for (size_t i : m_changed) {
    // With a change at index 2 whose subtree is 3, slots 2 to 4 are rewritten and doneUntil
    // becomes 5, so a change at 4 is skipped while one at 5 is handled.
    if (i < doneUntil) continue;
    RelayOut(i);
    doneUntil = i + m_inputs[i].subtree;
  }
}

void UiSystem::RelayOut(size_t index) {
  ++m_partialCount;
  const LayoutInputs& in = m_inputs[index];
  GameObject* go = m_elements[index].object;
  // From here Visit overwrites slots starting at this index instead of appending. This relies on
  // SameStructure having confirmed that the subtree still has the same objects in the same order.
  m_rewrite = index;
  if (in.parent == kNoParent) {
    // The search finds a match because SameStructure has just confirmed the roots, and
    // m_rootFrames runs parallel to m_roots.
    auto root = std::find_if(m_roots.begin(), m_roots.end(), [go](const ui::Canvas* c) { return c->gameObject() == go; });
    Visit(go, m_rootFrames[static_cast<size_t>(root - m_roots.begin())], 1.0f, true, glm::vec4(0.0f), false, true,
          kNoParent);
  } else {
    // The parent's stored results are current: had the parent changed, its own pass would have
    // covered this slot. The references stay valid during Visit because rewriting never grows the
    // vectors.
    const UiElement& p = m_elements[in.parent];
    const LayoutInputs& pin = m_inputs[in.parent];
    Visit(go, p.frame, p.alpha, p.blocksRaycasts, pin.childClip, pin.childHasClip, false, in.parent);
  }
  // Back to append mode, which the next whole layout depends on.
  m_rewrite = kNoParent;
}

bool UiSystem::SameStructure() {
  m_changed.clear();
  const World& world = m_engine.world();
  // A component added anywhere may be a graphic, group, mask or canvas on a laid-out object.
  if (world.componentCount() != m_layoutComponents || world.objectCount() != m_layoutObjects) return false;
  CollectRoots(m_scratchRoots);
  if (m_scratchRoots != m_roots) return false;
  for (size_t i = 0; i < m_roots.size(); ++i)
    if (!SameFrame(m_roots[i]->RootFrame(), m_rootFrames[i])) return false;

  for (size_t i = 0; i < m_elements.size(); ++i) {
    const LayoutInputs& in = m_inputs[i];
    GameObject* go = m_elements[i].object;
    // A component about to be destroyed forces a whole layout, since the recorded pointer could
    // not be used for comparison afterwards.
    if (Gone(in.rect) || Gone(in.group) || Gone(in.mask) || Gone(in.graphic)) return false;
    bool changed = false;
    if (in.rect) {
      const auto* rt = static_cast<const ui::RectTransform*>(in.rect);
      // The transform version covers movement that the four rect fields do not show.
      changed = rt->anchorMin != in.anchorMin || rt->anchorMax != in.anchorMax || rt->pivot != in.pivot ||
                rt->sizeDelta != in.sizeDelta || go->transform().version() != in.transformVersion;
    }
    if (in.group) {
      const auto* g = static_cast<const ui::CanvasGroup*>(in.group);
      changed = changed || g->enabled() != in.groupEnabled || g->alpha != in.groupAlpha ||
                g->ignoreParentGroups != in.groupIgnoresParents || g->blocksRaycasts != in.groupBlocks;
    }
    if (in.mask && in.mask->enabled() != in.maskEnabled) changed = true;
    if (changed) m_changed.push_back(i);
    // The children laid out must be exactly the ones that would be visited now, in order.
    size_t next = i + 1;
    // Take a panel at 0 with two children, the first having one child of its own. The subtree
    // sizes are 4, 2, 1, 1, so next goes 1, 3, 4 and ends exactly at 0 + 4. An extra or reordered
    // child fails inside the loop, a missing one at the check after it.
    const Transform& t = go->transform();
    for (size_t c = 0; c < t.childCount(); ++c) {
      GameObject* child = t.GetChild(c)->gameObject();
      if (!child->activeSelf() || child->isDestroyRequested()) continue;
      if (next >= i + in.subtree || m_elements[next].object != child) return false;
      next += m_inputs[next].subtree;
    }
    if (next != i + in.subtree) return false;
  }
  return true;
}

void UiSystem::Visit(GameObject* go, const UiFrame& parent, float alpha, bool blocks, const glm::vec4& clip, bool hasClip,
                     bool isCanvasRoot, size_t parentIndex) {
  UiElement e;
  LayoutInputs in;
  in.parent = parentIndex;
  e.object = go;
  e.frame = parent;
  if (!isCanvasRoot)
    if (const auto* rt = go->GetComponent<ui::RectTransform>()) {
      e.frame = rt->ComputeFrame(parent);
      in.rect = rt;
      in.anchorMin = rt->anchorMin;
      in.anchorMax = rt->anchorMax;
      in.pivot = rt->pivot;
      in.sizeDelta = rt->sizeDelta;
      in.transformVersion = go->transform().version();  // after the sync above may have written it
    }
  if (const auto* g = go->GetComponent<ui::CanvasGroup>()) {
    in.group = g;
    in.groupEnabled = g->enabled();
    in.groupAlpha = g->alpha;
    in.groupIgnoresParents = g->ignoreParentGroups;
    in.groupBlocks = g->blocksRaycasts;
    if (g->enabled()) {
      // A group of 0.5 under an inherited 0.5 gives 0.25, or 0.5 when it ignores its parents. A
      // disabled group passes the inherited values through.
      alpha = g->ignoreParentGroups ? g->alpha : alpha * g->alpha;
      blocks = g->ignoreParentGroups ? g->blocksRaycasts : blocks && g->blocksRaycasts;
    }
  }
  e.alpha = alpha;
  e.blocksRaycasts = blocks;
  e.clip = clip;
  e.hasClip = hasClip;
  e.graphic = go->GetComponent<ui::Graphic>();
  in.graphic = e.graphic;
  const auto* m = go->GetComponent<ui::RectMask2D>();
  in.mask = m;
  in.maskEnabled = m && m->enabled();
  // The slot is claimed before the children are visited, which gives parents lower indices than
  // their descendants and so draws them underneath.
  size_t index = m_elements.size();
  if (m_rewrite != kNoParent) {
    index = m_rewrite++;
    m_elements[index] = e;
    m_inputs[index] = in;
  } else {
    m_elements.push_back(e);
    m_inputs.push_back(in);
  }

  // An element's own mask narrows only what its children receive; the element itself keeps the
  // clip it inherited.
  glm::vec4 childClip = clip;
  bool childHasClip = hasClip;
  if (m && m->enabled()) {
    const UiFrame& f = e.frame;
    // All four corners are mapped because the transform may rotate the rectangle. The clip is
    // their axis-aligned bounding box.
    glm::vec2 corners[4] = {f.ToScreen(f.rect.min), f.ToScreen({f.rect.min.x, f.rect.max.y}), f.ToScreen(f.rect.max),
                            f.ToScreen({f.rect.max.x, f.rect.min.y})};
    glm::vec2 lo = corners[0], hi = corners[0];
    for (auto& c : corners) {
      lo = glm::min(lo, c);
      hi = glm::max(hi, c);
    }
    glm::vec4 mine(lo, hi);
    // Nested masks intersect: (0, 0, 100, 100) with (50, 20, 150, 80) gives (50, 20, 100, 80).
    // Masks that do not overlap give a minimum above the maximum, which no point can satisfy in
    // Hits.
    if (childHasClip) mine = glm::vec4(glm::max(glm::vec2(mine), glm::vec2(clip)), glm::min(glm::vec2(mine.z, mine.w), glm::vec2(clip.z, clip.w)));
    childClip = mine;
    childHasClip = true;
  }
  m_inputs[index].childClip = childClip;
  m_inputs[index].childHasClip = childHasClip;
  // By index, without a copy: layout never changes the hierarchy. e is a copy: m_elements grows below.
  const Transform& t = go->transform();
  for (size_t i = 0; i < t.childCount(); ++i) {
    GameObject* c = t.GetChild(i)->gameObject();
    if (!c->activeSelf() || c->isDestroyRequested()) continue;
    Visit(c, e.frame, alpha, blocks, childClip, childHasClip, false, index);
  }
  // The next free slot minus this one is the subtree size, in either mode.
  m_inputs[index].subtree = (m_rewrite != kNoParent ? m_rewrite : m_elements.size()) - index;
}

bool UiSystem::Hits(const UiElement& e, glm::vec2 p) const {
  const ui::Graphic* g = e.graphic;
  if (!g || !g->raycastTarget || !e.blocksRaycasts) return false;
  // Read from the live objects, as an event handler may have disabled or destroyed something since
  // the layout. Alpha is not tested, so a fully transparent graphic can still be hit.
  if (!g->isActiveAndEnabled() || e.object->isDestroyRequested() || !e.object->activeInHierarchy()) return false;
  if (e.hasClip && (p.x < e.clip.x || p.y < e.clip.y || p.x > e.clip.z || p.y > e.clip.w)) return false;
  return e.frame.rect.Contains(e.frame.ToLocal(p));
}

GameObject* UiSystem::Raycast(glm::vec2 p) const {
  // Later elements are drawn over earlier ones, so the search runs backwards.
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
      // Rounded outwards to whole pixels: 10.4 to 20.2 becomes x 10 with width 21 - 10 = 11. An
      // inverted clip is held at zero and the element skipped, because a negative size is what
      // marks "no clip" below.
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
  // The keys' focus: a bright frame just outside the focused control.
  if (GameObject* focus = m_events.focused()) {
    // Runs after the graphics, so the frame lies on top of them, and without a clip, so masks do
    // not cut it. A focused object that has no element in the layout gets no frame.
    for (const UiElement& e : m_elements) {
      if (e.object != focus || !focus->activeInHierarchy()) continue;
      glm::vec2 lo(1e30f), hi(-1e30f);
      for (glm::vec2 corner : {e.frame.rect.min, e.frame.rect.max, glm::vec2(e.frame.rect.min.x, e.frame.rect.max.y),
                               glm::vec2(e.frame.rect.max.x, e.frame.rect.min.y)}) {
        glm::vec2 p = e.frame.ToScreen(corner);
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
      }
      // Scales below 1 count as 1, so the frame never gets thinner than 3 pixels. At scale 2 the
      // pad is 8 and the band 6, which leaves a gap of 2 around the control.
      float pad = 4.0f * std::max(1.0f, e.frame.canvasScale), w = 3.0f * std::max(1.0f, e.frame.canvasScale);
      lo -= glm::vec2(pad);
      hi += glm::vec2(pad);
      const glm::vec4 color(1.0f, 0.85f, 0.2f, 0.95f);
      b.SetClip({0, 0, -1, -1});
      // The corners are already in screen pixels, so the transform must be the identity.
      b.SetTransform(glm::mat3(1.0f));
      b.SetColorMultiplier(glm::vec4(1.0f));
      b.SetTexture(nullptr);
      b.Quad(lo, glm::vec2(hi.x, lo.y + w), glm::vec2(0), glm::vec2(1), color);
      b.Quad(glm::vec2(lo.x, hi.y - w), hi, glm::vec2(0), glm::vec2(1), color);
      // The side bars stop where the top and bottom bars begin; overlapping corners would blend
      // the translucent colour twice.
      b.Quad(glm::vec2(lo.x, lo.y + w), glm::vec2(lo.x + w, hi.y - w), glm::vec2(0), glm::vec2(1), color);
      b.Quad(glm::vec2(hi.x - w, lo.y + w), glm::vec2(hi.x, hi.y - w), glm::vec2(0), glm::vec2(1), color);
      break;
    }
  }
  // Commands that ended up empty (a graphic that drew nothing after switching texture).
  auto& cmds = m_drawList.commands;
  cmds.erase(std::remove_if(cmds.begin(), cmds.end(), [](const UiDrawCommand& c) { return c.indexCount == 0; }), cmds.end());
}

UiSystem* AddUi(Engine& engine) { return engine.AddSystem(std::make_unique<UiSystem>(engine)); }

}  // namespace fw
