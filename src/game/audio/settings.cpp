/*
 * Keeps the three saved switches, the panel's sliders and icons, and the mixers' volumes in step.
 * A button goes through GroupOf to Flip, which saves the new state before Show puts it on the
 * panel and the mixer; opening the panel takes the same path through Recall, without the flip. The
 * preference store holds the truth, and the widgets only mirror it.
 */
#include "game/audio/settings.h"

#include <cstring>

#include "engine/audio/audio_mixer.h"
#include "engine/core/engine.h"
#include "engine/device/system_info.h"
#include "engine/prefs/preference_store.h"
#include "engine/ui/image.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"

namespace Pemberlin::Essentials::Audio {

void Settings::Describe(fw::TypeBuilder<Settings>& t) {
  t.Field("musicMixer", &Settings::musicMixer)
      .Field("sfxMixer", &Settings::sfxMixer)
      .Field("MusicSlider", &Settings::MusicSlider)
      .Field("SfxSlider", &Settings::SfxSlider)
      .Field("HapticSlider", &Settings::HapticSlider)
      .Field("_gameVersion", &Settings::_gameVersion)
      .Field("MusicImage", &Settings::MusicImage)
      .Field("SfxImage", &Settings::SfxImage)
      .Field("HapticImage", &Settings::HapticImage)
      .Field("EnableDisable", &Settings::EnableDisable)
      .Method("SfxButton", &Settings::SfxButton)
      .Method("MusicButton", &Settings::MusicButton)
      .Method("HapticButton", &Settings::HapticButton);
}
FW_REGISTER_COMPONENT(Settings)

void Settings::Start() { UpdateSettings(); }

// Keys are compared by their text, and one that is neither SFX nor MUSIC yields the vibration
// group. The group points into this object's members, so it must not outlive the panel.
Settings::Group Settings::GroupOf(const char* key) {
  if (std::strcmp(key, SFX) == 0) return {SFX, &SfxSlider, sfxMixer.get(), &SfxImage};
  if (std::strcmp(key, MUSIC) == 0) return {MUSIC, &MusicSlider, musicMixer.get(), &MusicImage};
  return {VIBRATION, &HapticSlider, nullptr, &HapticImage};
}

void Settings::UpdateSettings() {
  fw::PreferenceStore& prefs = engine().prefs();
  // A switch that was never saved is written as 1, so it starts on.
  for (const char* key : {MUSIC, SFX, VIBRATION})
    if (!prefs.HasKey(key)) (void)prefs.SetInt(key, 1);
  Recall(GroupOf(SFX));
  Recall(GroupOf(MUSIC));
  Recall(GroupOf(VIBRATION));
  if (fw::ui::Text* version = _gameVersion.Get()) {
    const fw::SystemInfo* info = fw::SystemInfo::Current();
    version->SetText("v " + (info ? info->appVersion() : std::string()));
  }
}

void Settings::ApplySavedToMixers() {
  // Vibration is left out because its group has no mixer.
  for (const char* key : {SFX, MUSIC}) {
    Group g = GroupOf(key);
    SetVolume(g.mixer, engine().prefs().GetInt(key, 1) != 0 ? 1.0f : 0.0f);
  }
}

void Settings::SetVolume(fw::AudioMixer* mixer, float sliderValue) {
  // Linear in decibels: 1 gives 0 dB, 0.5 gives -40 and 0 gives -80.
  if (mixer) mixer->SetFloat("Volume", (1.0f - sliderValue) * -80.0f);
}

void Settings::Recall(const Group& g) { Show(g, engine().prefs().GetInt(g.key, 1) != 0); }

void Settings::Flip(const Group& g) {
  // The new state is the opposite of the saved one. A missing key reads as 1, so its first flip
  // switches off.
  bool on = engine().prefs().GetInt(g.key, 1) == 0;
  (void)engine().prefs().SetInt(g.key, on ? 1 : 0);
  Show(g, on);
}

void Settings::Show(const Group& g, bool on) {
  // Setting without notice keeps the sliders' change listeners from answering a change made here.
  for (auto& ref : *g.sliders)
    if (fw::ui::Slider* s = ref.Get()) s->SetValueWithoutNotify(on ? 1.0f : 0.0f);
  if (g.mixer) {
    float first = on ? 1.0f : 0.0f;
    if (!g.sliders->empty())
      if (fw::ui::Slider* s = (*g.sliders)[0].Get()) first = s->value();
    // The first slider's value, read back after it was set, decides the volume; without one, the
    // switch does.
    SetVolume(g.mixer, first);
  }
  for (auto& ref : *g.images)
    if (fw::ui::Image* img = ref.Get(); img && EnableDisable.size() >= 2) img->sprite = EnableDisable[on ? 1 : 0];
}

void Settings::SfxButton() { Flip(GroupOf(SFX)); }
void Settings::MusicButton() { Flip(GroupOf(MUSIC)); }
void Settings::HapticButton() { Flip(GroupOf(VIBRATION)); }

}  // namespace Pemberlin::Essentials::Audio
