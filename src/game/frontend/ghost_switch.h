#pragma once
#include <vector>

#include "engine/core/component.h"
#include "engine/core/type_info.h"
#include "engine/ui/sprite.h"

namespace fw {
class PreferenceStore;
namespace ui {
class Image;
}
}  // namespace fw

/// The settings' "Ghost" switch: whether the next races show the ghost of the level's best
/// run. Saved under PrefKeys::Ghost the moment it flips, on until switched off.
class GhostSwitch : public fw::Component {
  FW_COMPONENT(GhostSwitch)
 public:
  fw::Ref<fw::ui::Image> image;
  /// Entry 0: off, entry 1: on.
  std::vector<fw::ui::Sprite> EnableDisable;

  static void Describe(fw::TypeBuilder<GhostSwitch>& t);
  void OnEnable() override;
  void Flip();

  static bool On(const fw::PreferenceStore& prefs);

 private:
  void Show(bool on);
};
