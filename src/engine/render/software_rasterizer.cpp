/*
 * Lower-cases the renderer string and looks for known names anywhere in it, so surrounding driver
 * text does no harm.
 */
#include "engine/render/software_rasterizer.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace fw {

bool NamesSoftwareRasterizer(std::string_view glRenderer) {
  std::string lower(glRenderer);
  // Taking unsigned char keeps bytes above 127 from reaching tolower as negative values.
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  static constexpr std::array<std::string_view, 4> kNames = {"llvmpipe", "softpipe", "swiftshader", "swrast"};
  return std::any_of(kNames.begin(), kNames.end(), [&](std::string_view n) { return lower.find(n) != std::string::npos; });
}

}  // namespace fw
