#include "game/ads/banner_bg_manager.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/ui/rect_transform.h"

FW_REGISTER_COMPONENT(BannerBGManager)

void BannerBGManager::Awake() {
  if (!Instance.IsValid()) Instance = this;
}

void BannerBGManager::OnEnable() { gameObject()->SetActive(true); }

void BannerBGManager::OnDisable() { engine().screen().coveredBottom = 0; }

int BannerBGManager::CoveredPixels() const {
  fw::GameObject* bg = bottombg.Get();
  if (!bg || !bg->activeInHierarchy()) return 0;
  auto* rt = bg->GetComponent<fw::ui::RectTransform>();
  if (!rt) return 0;
  float top = 0;
  for (const glm::vec2& c : rt->GetScreenCorners()) top = std::max(top, c.y);
  return static_cast<int>(std::ceil(top - 1e-3f));
}

// After every update: the canvas may have been rescaled for a new screen size this frame, and
// the renderer reads the strip after the updates.
void BannerBGManager::LateUpdate() { engine().screen().coveredBottom = CoveredPixels(); }

void BannerBGManager::OnDestroy() {
  if (Instance.Get() == this) Instance.Reset();
  engine().screen().coveredBottom = 0;
}
