/*
 * Decides whether an OpenGL renderer string names a CPU rasteriser by lowering its case and
 * searching it for each entry of one fixed list.
 */
#include "engine/render/software_rasterizer.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace fw {

std::span<const std::string_view> SoftwareRasterizerNames() {
  static constexpr std::array<std::string_view, 5> kNames = {"llvmpipe", "softpipe", "swiftshader", "swrast",
                                                             "software rasterizer"};
  return kNames;
}

bool NamesSoftwareRasterizer(std::string_view glRenderer) {
  std::string lower(glRenderer);
  // std::tolower needs a value in unsigned char range; a negative char would be undefined
  // behaviour.
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  auto names = SoftwareRasterizerNames();
  return std::any_of(names.begin(), names.end(), [&](std::string_view n) { return lower.find(n) != std::string::npos; });
}

}  // namespace fw
