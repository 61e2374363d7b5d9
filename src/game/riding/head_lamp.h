#pragma once
#include "engine/core/component.h"
#include "engine/core/type_info.h"

namespace fw {
class Light;
}

/// The headlamp of a bicycle: its light shines only while the loaded level has no sun (a
/// night level), so that it never paints a hot spot on the road by day. The level can load
/// before or after the bicycle (a reload from the selection screen), so the lamp follows the
/// race controller's level every frame rather than being told once.
class HeadLamp : public fw::Component {
  FW_COMPONENT(HeadLamp)
 public:
  /// The light it switches; empty: the Light on its own object.
  fw::Ref<fw::Light> lamp;

  static void Describe(fw::TypeBuilder<HeadLamp>& t);
  void Awake() override;
  void Update() override;

  /// Whether the lamp should shine now: a level is loaded and it has no sun.
  static bool WantsLight();

 private:
  void Apply();
};
