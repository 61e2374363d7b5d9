#pragma once
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/type_info.h"

/// Tells a device with a chip known to be too weak for the game: its processor text, its GPU
/// name and its chipset name are matched against fixed lists. The processor list is matched
/// as written (the cores appear in that spelling in a phone's /proc/cpuinfo); the GPU and
/// chipset lists in any case. An entry matches only when it appears whole in the text.
///
/// Besides the phone GPUs, the GPU test knows the software rasterisers of desktop GL drivers
/// (the CPU draws every pixel): such a "GPU" is the weakest there is on any machine, whatever
/// the rest of it is. That list is the engine's own (fw::SoftwareRasterizerNames), so the
/// renderer's workarounds and this verdict never disagree about what counts as one.
///
/// The descriptors come through the Android bridge with their fall-backs: the CPU text is the
/// whole of /proc/cpuinfo, else the engine's processor type; the GPU is GL_RENDERER from
/// GLES20.glGetString, else the engine's graphics device name; the chipset is
/// Build.HARDWARE + " / " + Build.BOARD, else "Unknown". Main thread.
class BlacklistDeviceChecker : public fw::Component {
  FW_COMPONENT(BlacklistDeviceChecker)
 public:
  const std::vector<std::string> badCPUs{"Cortex-A53", "Cortex-A55", "Cortex-A73",
                                         "Cortex-A75", "Cortex-A76", "Cortex-A78"};
  const std::vector<std::string> badGPUs{"mali-g52", "mali-g57", "mali-g68", "ge8320", "adreno 610", "adreno 619"};
  const std::vector<std::string> badSoCs{
      "spreadtrum t606",       "unisoc tiger t606",       "spreadtrum sc7731e",   "spreadtrum sc9863a",
      "unisoc t603",           "unisoc t612",             "mediatek mt6762",      "mediatek mt6765",
      "mediatek mt6761",       "mediatek mt6761v/wbb",    "mediatek mt6765v/xba", "mediatek mt6765v/wbb",
      "mediatek mt6769",       "mediatek mt8768a",        "mediatek mt8163",      "mediatek mt8168b",
      "mediatek mt8765a",      "mediatek mt8768t",        "mediatek mt6739ww",    "mediatek mt6739",
      "mediatek mt6737",       "mediatek mt6762d",        "mediatek mt6785",      "mediatek helio g25",
      "mediatek helio g80",    "mediatek helio p35",      "mediatek helio a22",   "mediatek helio p22",
      "mediatek helio p22t",   "mediatek helio g70",      "mediatek helio g95",   "qualcomm sdm439",
      "qualcomm msm8917",      "qualcomm sdm660",         "qualcomm sdm665",      "qualcomm sdm450",
      "qualcomm sdm632",       "qualcomm sm4350",         "qualcomm sm6125",      "qualcomm sm6225",
      "qualcomm msm8953",      "qualcomm sdm429",         "qualcomm snapdragon 439", "qualcomm snapdragon 662",
      "qualcomm snapdragon 660", "qualcomm snapdragon 450", "qualcomm snapdragon 480", "qualcomm snapdragon 625",
      "allwinner a523",        "allwinner a133",          "allwinner a100",       "rockchip rk3326",
      "rockchip rk3562",       "samsung exynos 7904",     "samsung exynos 9611",  "exynos 7 quad 7570",
      "hisilicon kirin710",    "hisilicon kirin710f"};
  /// Desktop GL drivers that draw on the CPU, matched like badGPUs.
  const std::vector<std::string> softwareGPUs;

  BlacklistDeviceChecker();

  /// True when the CPU, the chipset or the GPU is on a list. The chipset is tried only when the
  /// CPU is not; the GPU always. Logs the three descriptors (a warning on a match).
  bool IsTargetDevice();

  static void Describe(fw::TypeBuilder<BlacklistDeviceChecker>& t);

 private:
  std::string GetCPUInfo();
  std::string GetGPUInfo();
  std::string GetSoCName();
  bool IsBadCPU(const std::string& cpu) const;
  bool IsBadGPU(const std::string& gpu) const;
  bool IsBadSoC(const std::string& soc) const;
};
