#pragma once
#include <array>
#include <string>
#include <vector>

#include "engine/core/result.h"
#include "game/platform/ad_types.h"

/// How a simulated ad network behaves: per-format fill and timing, errors, show failures,
/// outages and (for testing the game's robustness) misbehaving callbacks. Read from
/// assets/ads/<name>.json.
struct AdNetworkProfile {
  struct Format {
    double fillRate = 0.9;              ///< share of loads that bring an ad (0..1)
    double latencyMin = 0.5, latencyMax = 2.0;  ///< seconds of real time per load
    double ecpmMin = 1.0, ecpmMax = 5.0;        ///< USD per thousand impressions
    double watchSeconds = 5.0;          ///< full-screen: how long the creative runs
  };
  struct ErrorCode {
    int code = 0;
    std::string name;
    std::string message;
  };
  struct Outage {
    double start = 0;     ///< seconds since the network started
    double duration = 0;  ///< seconds
  };

  std::string name = "healthy";
  std::array<Format, kAdFormatCount> formats{};
  /// Share of loads that fail with one of `errors` (besides plain no-fill).
  double errorRate = 0.0;
  std::vector<ErrorCode> errors;
  /// Share of shows of a loaded ad that fail.
  double showFailureRate = 0.0;
  std::vector<Outage> outages;
  /// Unit identifiers the network refuses outright.
  std::vector<std::string> rejectedUnits;
  /// Delivery faults: an event delivered twice, never, or late (after later ones).
  double duplicateRate = 0.0;
  double dropRate = 0.0;
  double delayRate = 0.0;
  double delaySeconds = 1.5;
  /// Seconds the network takes to start (SDK initialisation).
  double initSeconds = 0.5;

  static AdNetworkProfile Healthy();
  /// Parses a profile document; errors name the path of the bad value.
  static fw::Result<AdNetworkProfile> Parse(const std::string& text, const std::string& file);
  /// Reads assets/ads/<name>.json; a missing or malformed file is logged and gives Healthy().
  static AdNetworkProfile LoadOrDefault(const std::string& assetsDir, const std::string& name);

  bool InOutage(double now) const;
};
