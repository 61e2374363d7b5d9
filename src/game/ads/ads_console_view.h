#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/type_info.h"

namespace fw {
class ImGuiLayer;
}

/// The log console's "Ads" view: a window beside the console listing the ad decision records,
/// newest first (placement, level, launch, outcome and reason, and each gate with its input
/// and result), with a placement filter and a switch to show only requests that found no ad.
/// The ad overlay adds it to every log console. Headless it keeps its rows without drawing.
class AdsConsoleView : public fw::Component {
  FW_COMPONENT(AdsConsoleView)
 public:
  std::string filter;
  bool onlyNotShown = false;

  static void Describe(fw::TypeBuilder<AdsConsoleView>& t);
  void Start() override;
  void OnDestroy() override;

  /// The rows the view shows now, newest first (tools and tests).
  std::vector<std::string> Rows() const;

 private:
  void Draw();
  std::shared_ptr<fw::ImGuiLayer> m_layer;
  int m_panel = 0;
  char m_filterBuffer[128] = {};
};
