#pragma once
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/engine_system.h"
#include "engine/core/object.h"
#include "engine/graphics/ui_draw_list.h"
#include "engine/ui/event_system.h"
#include "engine/ui/ui_frame.h"

namespace fw {

class Engine;
class GameObject;

namespace ui {
class Canvas;
class Graphic;

/// One visible UI object of a frame's layout, in draw order.
struct UiElement {
  GameObject* object = nullptr;
  Graphic* graphic = nullptr;  ///< null for a pure layout object
  UiFrame frame;
  float alpha = 1.0f;          ///< product of the CanvasGroups above
  bool blocksRaycasts = true;
  /// Screen clip from RectMask2Ds above, pixels (min x, min y, max x, max y); hasClip false: none.
  glm::vec4 clip{0.0f};
  bool hasClip = false;
};
}  // namespace ui

/// Lays out every root Canvas, routes the frame's touches to the UI and builds the draw list.
///
/// BeginFrame: layout from the current screen size, then the event system delivers pointer
/// events (so add Input before this system). Render: layout again if anything the layout reads
/// changed since BeginFrame, then rebuild drawList(), which the renderer draws over the 3D
/// scene (so add this system before the renderer).
/// Frame-local pointers inside elements() are valid only until the end of the frame.
class UiSystem final : public EngineSystem {
 public:
  explicit UiSystem(Engine& engine);
  ~UiSystem() override;

  const char* name() const override { return "UI"; }
  void BeginFrame() override;
  void Render() override;

  /// Triangles in screen pixels, bottom-left origin, back to front; rebuilt every Render.
  /// Texture coordinates: (0, 0) is the left end of an Image's first (top) row. Triangles are
  /// not wound consistently, so draw them without face culling, alpha-blended.
  const UiDrawList& drawList() const { return m_drawList; }
  ui::EventSystem& eventSystem() { return m_events; }

  /// Recomputes the layout now (tests and tools; the frame hooks call it themselves).
  void UpdateLayout();
  /// Brings this frame's layout up to date without starting over where it can: when the
  /// hierarchy under the canvases, the canvases and the screen are as they were, only the
  /// subtrees whose rect transform, canvas group or mask changed are laid out again; otherwise
  /// (or with no layout made this frame) the whole layout is redone. Conservative: a component
  /// or object added anywhere in the world counts as a change of the hierarchy.
  void RefreshLayout();
  /// Whole layouts computed so far (UpdateLayout calls, from the frame hooks or not).
  uint64_t layoutCount() const { return m_layoutCount; }
  /// Subtrees laid out again by RefreshLayout.
  uint64_t partialLayoutCount() const { return m_partialCount; }
  /// Rebuilds the draw list from the current layout.
  void BuildDrawList();
  /// Off, the frame hook leaves the draw list alone: a headless run draws nothing, and building
  /// it (the text meshes above all) was a twentieth of such a run. Layout and taps are unchanged.
  void SetBuildsDrawList(bool on) { m_buildsDrawList = on; }
  const std::vector<ui::UiElement>& elements() const { return m_elements; }

  /// The topmost raycast target under a screen point (pixels, bottom-left origin), or null.
  GameObject* Raycast(glm::vec2 screenPoint) const;
  /// Every raycast target under the point, topmost first.
  std::vector<GameObject*> RaycastAll(glm::vec2 screenPoint) const;

 private:
  void Visit(GameObject* go, const ui::UiFrame& parent, float alpha, bool blocks, const glm::vec4& clip, bool hasClip,
             bool isCanvasRoot, size_t parentIndex);
  // The structure check of RefreshLayout; fills m_changed with the elements whose own inputs moved.
  bool SameStructure();
  void RelayOut(size_t index);
  bool Hits(const ui::UiElement& e, glm::vec2 p) const;

  void RefreshCanvases();
  void CollectRoots(std::vector<ui::Canvas*>& out);

  // What one element's layout was computed from, beside m_elements. Pointers are frame-local
  // like the elements': they are read only between BeginFrame and Render of one frame.
  struct LayoutInputs {
    const Component* rect = nullptr;
    glm::vec2 anchorMin{0.0f}, anchorMax{0.0f}, pivot{0.0f}, sizeDelta{0.0f};
    uint64_t transformVersion = 0;
    const Component* group = nullptr;
    float groupAlpha = 1.0f;
    bool groupEnabled = false, groupIgnoresParents = false, groupBlocks = false;
    const Component* mask = nullptr;
    bool maskEnabled = false;
    const Component* graphic = nullptr;
    size_t subtree = 1;  ///< elements in this one's subtree, itself included
    size_t parent = kNoParent;
    glm::vec4 childClip{0.0f};  ///< the clip handed to the children
    bool childHasClip = false;
  };
  static constexpr size_t kNoParent = ~size_t{0};

  Engine& m_engine;
  ui::EventSystem m_events;
  UiDrawList m_drawList;
  bool m_buildsDrawList = true;
  std::vector<ui::UiElement> m_elements;
  // Every canvas in the world, active or not, rebuilt only when a canvas was added; destroyed
  // ones read empty. Each layout filters and sorts the live root ones into m_roots.
  std::vector<Ref<ui::Canvas>> m_canvases;
  std::vector<ui::Canvas*> m_roots;
  uint64_t m_canvasVersion = ~uint64_t{0};
  std::vector<LayoutInputs> m_inputs;
  std::vector<ui::UiFrame> m_rootFrames;
  std::vector<ui::Canvas*> m_scratchRoots;
  std::vector<size_t> m_changed;
  size_t m_rewrite = kNoParent;  // next slot a partial layout writes, or kNoParent when appending
  size_t m_layoutComponents = 0, m_layoutObjects = 0;
  bool m_layoutThisFrame = false;
  uint64_t m_layoutCount = 0;
  uint64_t m_partialCount = 0;
};

/// Adds the UI system to the engine (after Input, before the renderer).
UiSystem* AddUi(Engine& engine);

}  // namespace fw
