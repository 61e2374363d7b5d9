/*
 * Keeps three separate lists, ad units, request options and display templates, and joins them by
 * index at call time: a load names a unit and an options entry, a show names a unit and a
 * template. Retry state exists twice, once in each unit and once for the pool as a whole. The
 * FieldTraits specializations at the end declare how units, templates and options are read from
 * JSON.
 */
#pragma once
#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/core/component.h"
#include "engine/core/routine.h"
#include "engine/core/type_info.h"
#include "game/ads/ad_action.h"
#include "game/platform/primary_ad_sdk.h"

/// The primary network's native-ad pool: overlay ads the SDK draws from configurable templates.
class NativeAd final : public fw::Component {
  FW_COMPONENT(NativeAd)
 public:
  struct NativeAdUnit {
    std::string AdUnitID;
    bool ExcludeFromAutoplay = false;
    bool isNativeLoaded = false;
    std::shared_ptr<PrimaryNativeAd> ad;
    fw::RoutineHandle _adReloadRoutine;
    int _adRequestsSent = 0;
    // Starts at 0 while the pool's m_nextToken starts at 1, so a fresh unit differs from the first
    // token.
    uint64_t loadToken = 0;
  };
  struct NativeAdTemplate {
    enum class Size { Small = 0, Medium = 1 };
    struct NativeTextStyle {
      bool OverrideText = false;
      glm::vec4 BackgroundColor{0, 0, 0, 0};
      glm::vec4 TextColor{1, 1, 1, 1};
      int FontSize = 14;
      int Style = 0;
    };
    AdPosition Position = AdPosition::Bottom;
    glm::ivec2 CustomPosition{0, 0};
    Size _size = Size::Small;
    glm::ivec2 CustomSize{0, 0};
    glm::vec4 _bgColor{1, 1, 1, 1};
    NativeTextStyle _primaryText, _secondaryText, _tertiaryText, _callToActionText;
    NativeTemplateStyleSpec TemplateStyle() const;
  };
  static constexpr const char* TEST_AD_ID = "ca-app-pub-0000000000000000/1000000006";

  std::vector<NativeAdUnit> _nativeAdUnits;
  std::vector<NativeAdOptionsSpec> _nativeAdOptions;
  std::vector<NativeAdTemplate> _nativeAdTemplates;
  int _adIDIndex = 0;
  int _lastAdIndex = 0;
  int _adRequestsSent = 0;
  fw::RoutineHandle _adReloadRoutine;

  static void Describe(fw::TypeBuilder<NativeAd>& t);
  int AdIDIndex();
  void LoadNativeAd(int adIndex, int optionsIndex, AdAction onAdRequested = {}, AdAction onLoadSuccess = {}, AdAction onLoadFail = {});
  // Passes unit index -1, which is no position in the list, with options entry 0 and empty
  // callbacks.
  void LoadNativeAdAuto() { LoadNativeAd(-1, 0); }
  void LoadNativeAdAtIndex(int adIndex) { LoadNativeAd(adIndex, 0); }
  void ShowNativeAd(int adIndex, int templateIndex, AdAction onViewSuccess = {});
  void ToggleNativeAd(int adIndex, bool show);
  bool IsAdAvailable(int adIndex) const;
  void DestroyNativeAd(int adIndex, bool stopReloading);

 private:
  void LoadUnit(int index, int optionsIndex, bool retry, AdAction onAdRequested, AdAction onLoadSuccess, AdAction onLoadFail);
  void ResetPool();
  void ResetUnit(int index);
  uint64_t m_nextToken = 1;
};

// These specializations must be declared before any code that would instantiate FieldTraits for
// the same types. They follow the class because its nested types can only be named once NativeAd
// is complete.
template <>
struct fw::FieldTraits<NativeAd::NativeAdUnit> {
  static fw::Status Read(const fw::Json& j, NativeAd::NativeAdUnit& out, const fw::FieldContext& ctx);
};
template <>
struct fw::FieldTraits<NativeAd::NativeAdTemplate> {
  static fw::Status Read(const fw::Json& j, NativeAd::NativeAdTemplate& out, const fw::FieldContext& ctx);
};
template <>
struct fw::FieldTraits<NativeAdOptionsSpec> {
  static fw::Status Read(const fw::Json& j, NativeAdOptionsSpec& out, const fw::FieldContext& ctx);
};
