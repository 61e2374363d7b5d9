#pragma once
#include <glm/vec2.hpp>

#include "engine/core/component.h"
#include "engine/core/type_info.h"

namespace fw::ui {
class RectTransform;
}

enum class SlideType { FromBottom = 0, FromTop = 1, FromLeft = 2, FromRight = 3 };

/// A panel that enters from a screen edge each time it is enabled and glides to where it was
/// authored. The approach is a fixed fraction per frame and ignores the time scale, so it also
/// runs on the pause panel.
class UI_SlideIn : public fw::Component {
  FW_COMPONENT(UI_SlideIn)
 public:
  SlideType slideType = SlideType::FromBottom;
  fw::Ref<fw::ui::RectTransform> rectObject;
  glm::vec2 anchoredPosition{0.0f};
  glm::vec2 startingPosition{0.0f};
  float smooth = 0.0f;

  static void Describe(fw::TypeBuilder<UI_SlideIn>& t);
  void Awake() override;
  void OnEnable() override;
  void Update() override;

  void OpenWindow();
  void CloseWindow();

 private:
  void Place();
  bool m_awake = false;
};
