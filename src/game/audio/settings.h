#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/type_info.h"
#include "engine/ui/sprite.h"

namespace fw {
class AudioMixer;
namespace ui {
class Image;
class Slider;
class Text;
}  // namespace ui
}  // namespace fw

namespace Pemberlin::Essentials::Audio {

/// The settings panel: music, sound and vibration switches as 0/1 sliders with on/off icons.
/// Music and sound act on their mixers' "Volume" (0 dB on, -80 dB off) the moment they flip;
/// the keys are the ones the audio manager reads.
class Settings : public fw::Component {
  FW_COMPONENT(Settings)
 public:
  static constexpr const char* SFX = "Sfx";
  static constexpr const char* MUSIC = "Music";
  static constexpr const char* VIBRATION = "Haptic";

  std::shared_ptr<fw::AudioMixer> musicMixer;
  std::shared_ptr<fw::AudioMixer> sfxMixer;
  std::vector<fw::Ref<fw::ui::Slider>> MusicSlider, SfxSlider, HapticSlider;
  fw::Ref<fw::ui::Text> _gameVersion;
  std::vector<fw::Ref<fw::ui::Image>> MusicImage, SfxImage, HapticImage;
  /// Entry 0: off, entry 1: on.
  std::vector<fw::ui::Sprite> EnableDisable;

  static void Describe(fw::TypeBuilder<Settings>& t);
  void Start() override;

  void UpdateSettings();
  /// Sets both mixers' "Volume" from the saved switches, sliders untouched: for the scene's
  /// start, while the panel is still closed (the audio manager calls it on its first frame).
  void ApplySavedToMixers();
  void SfxButton();
  void MusicButton();
  void HapticButton();

 private:
  struct Group {
    const char* key;
    std::vector<fw::Ref<fw::ui::Slider>>* sliders;
    fw::AudioMixer* mixer;
    std::vector<fw::Ref<fw::ui::Image>>* images;
  };
  Group GroupOf(const char* key);
  void Recall(const Group& g);
  void Flip(const Group& g);
  void Show(const Group& g, bool on);
  static void SetVolume(fw::AudioMixer* mixer, float sliderValue);
};

}  // namespace Pemberlin::Essentials::Audio
