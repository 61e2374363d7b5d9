#pragma once
#include "engine/core/component.h"
#include "engine/core/type_info.h"

/// Holds the backdrop drawn behind the bottom banner; the screen flow shows it when it starts.
class BannerBGManager : public fw::Component {
  FW_COMPONENT(BannerBGManager)
 public:
  static inline fw::Ref<BannerBGManager> Instance;
  fw::Ref<fw::GameObject> bottombg;

  static void Describe(fw::TypeBuilder<BannerBGManager>& t) { t.Field("bottombg", &BannerBGManager::bottombg); }
  void Awake() override;
  void OnEnable() override;
  void OnDestroy() override;
};
