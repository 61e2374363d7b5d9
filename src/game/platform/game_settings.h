#pragma once
#include <string>

#include "engine/core/result.h"

/// Addresses and switches of the outside services, read from assets/config/settings.json and
/// overridable on the command line. Nothing here is secret; none of it is logged beyond the
/// addresses.
struct GameSettings {
  /// An HTTPS address of a site that is always up; a 2xx answer means online.
  std::string probeUrl = "https://connectivitycheck.gstatic.com/generate_204";
  float probeIntervalSeconds = 30.0f;
  /// The remote-configuration document (https:// or file://). Empty: every fetch fails and the
  /// shipped defaults stay in force.
  std::string remoteConfigUrl;
  /// Where analytics events are uploaded in batches (https://). Empty: they stay in the local log.
  std::string eventUploadUrl;
  /// What the analytics service's start-up check reports ("Available" or a failure name).
  std::string analyticsDependencyStatus = "Available";

  /// Reads the file; unknown keys are ignored with a warning, a bad value keeps the built-in
  /// one. "{assets}" in an address is replaced by the assets folder.
  static GameSettings Load(const std::string& path, const std::string& assetsDir);
  static GameSettings& Current();
};
