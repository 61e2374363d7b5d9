#pragma once
#include "engine/core/component.h"
#include "engine/core/type_info.h"

/// Holds the backdrop drawn behind the bottom banner; the screen flow shows it when it starts.
/// While the backdrop shows, the 3D views are drawn above it (Screen::coveredBottom): the road
/// ahead, the hands and the bars are framed in what the banner leaves.
class BannerBGManager : public fw::Component {
  FW_COMPONENT(BannerBGManager)
 public:
  static inline fw::Ref<BannerBGManager> Instance;
  fw::Ref<fw::GameObject> bottombg;

  static void Describe(fw::TypeBuilder<BannerBGManager>& t) { t.Field("bottombg", &BannerBGManager::bottombg); }
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void LateUpdate() override;
  void OnDestroy() override;

  /// Screen pixels the backdrop covers along the bottom edge now (0 while hidden).
  int CoveredPixels() const;
};
