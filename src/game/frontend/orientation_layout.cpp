/*
 * Switches a rectangle between its authored placement and a portrait one. Awake saves the authored
 * values before Apply first overwrites them, and LateUpdate calls Apply again only when the
 * screen's orientation has changed.
 */
#include "game/frontend/orientation_layout.h"

#include "engine/core/engine.h"
#include "engine/ui/rect_transform.h"

void OrientationLayout::Describe(fw::TypeBuilder<OrientationLayout>& t) {
  t.Field("portraitAnchorMin", &OrientationLayout::portraitAnchorMin)
      .Field("portraitAnchorMax", &OrientationLayout::portraitAnchorMax)
      .Field("portraitPivot", &OrientationLayout::portraitPivot)
      .Field("portraitPosition", &OrientationLayout::portraitPosition);
}
FW_REGISTER_COMPONENT(OrientationLayout)

void OrientationLayout::Awake() {
  m_rect = GetComponent<fw::ui::RectTransform>();
  if (fw::ui::RectTransform* r = m_rect.Get()) {
    m_anchorMin = r->anchorMin;
    m_anchorMax = r->anchorMax;
    m_pivot = r->pivot;
    m_position = r->anchoredPosition();
  }
  Apply();
}

void OrientationLayout::LateUpdate() {
  const fw::Screen& s = engine().screen();
  // A square screen counts as landscape. Between turns nothing is written, so a position set by
  // other code lasts until the next turn.
  if (!m_applied || (s.height > s.width) != m_portrait) Apply();
}

void OrientationLayout::Apply() {
  fw::ui::RectTransform* r = m_rect.Get();
  // Returning before m_applied is set makes LateUpdate try again every frame while the rectangle
  // is missing.
  if (!r) return;
  const fw::Screen& s = engine().screen();
  m_portrait = s.height > s.width;
  m_applied = true;
  r->SetAnchors(m_portrait ? portraitAnchorMin : m_anchorMin, m_portrait ? portraitAnchorMax : m_anchorMax);
  r->pivot = m_portrait ? portraitPivot : m_pivot;
  r->SetAnchoredPosition(m_portrait ? portraitPosition : m_position);
}
