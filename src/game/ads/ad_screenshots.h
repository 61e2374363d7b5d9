#pragma once
#include <string>
#include <utility>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/type_info.h"

/// Takes window screenshots at given seconds of real time (ads stop game time, so the
/// renderer's game-time screenshot would wait for ever behind one) and quits after the last.
/// A developer tool for pictures of the ad overlay: --ad-screenshots "33:rewarded.png,59:x.png".
class AdScreenshots : public fw::Component {
  FW_COMPONENT(AdScreenshots)
 public:
  std::vector<std::pair<float, std::string>> shots;
  static void Describe(fw::TypeBuilder<AdScreenshots>&) {}
  /// Parses "seconds:path" pairs separated by commas; bad entries are logged and skipped.
  static std::vector<std::pair<float, std::string>> Parse(const std::string& list);
  void Start() override;

 private:
  fw::Routine Take();
};
