/*
 * Holds the process-wide service registry and the text conversions around it: remote values to
 * bool, integer and double, and status enums to and from names. The conversions never throw on bad
 * text; they fall back to false, 0 or a failure status. AsLong builds on AsDouble for anything
 * that is not a plain integer.
 */
#include "game/platform/platform_services.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "engine/core/log.h"
#include "engine/io/printable_text.h"

#include "game/platform/analytics_service.h"
#include "game/platform/remote_config_service.h"

PlatformServices& Platform() {
  static PlatformServices services;
  return services;
}

namespace {
// The casts matter: isspace is undefined for a negative char, which bytes above 127 can be.
std::string Trimmed(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return std::string(s.substr(b, e - b));
}
}  // namespace

bool RemoteValue::AsBool() const {
  std::string t = Trimmed(text);
  std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return t == "true" || t == "1" || t == "yes" || t == "on";
}

// The integer parse comes first because a double cannot hold every 64-bit integer:
// 9007199254740993 would come back as 9007199254740992. It must consume the whole text, so "3.9"
// stops at the point, goes through AsDouble and is truncated to 3.
int64_t RemoteValue::AsLong() const {
  std::string t = Trimmed(text);
  int64_t v = 0;
  auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (ec == std::errc() && p == t.data() + t.size()) return v;
  double d = AsDouble();
  // strtod accepts "nan", and converting that to an integer is undefined.
  if (std::isnan(d)) return 0;
  // Converting a double beyond the 64-bit range is undefined: clamp to the nearest end. 2^63 is
  // exactly representable, so every double below it converts.
  constexpr double kTop = 9223372036854775808.0;
  if (d >= kTop || d < -kTop) {
    int64_t clamped = d > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    fw::Log::Warning("remote value \"{}\" is beyond the 64-bit integer range; read as {}", fw::PrintableText(t, 60), clamped);
    return clamped;
  }
  return static_cast<int64_t>(d);
}

double RemoteValue::AsDouble() const {
  std::string t = Trimmed(text);
  if (t.empty()) return 0;
  char* end = nullptr;
  double v = std::strtod(t.c_str(), &end);
  // Trailing characters void the whole number: "12px" gives 0, not 12.
  return end && *end == '\0' ? v : 0;
}

std::string_view DependencyStatusName(DependencyStatus s) {
  switch (s) {
    case DependencyStatus::Available: return "Available";
    case DependencyStatus::UnavailableDisabled: return "UnavailableDisabled";
    case DependencyStatus::UnavailableInvalid: return "UnavailableInvalid";
    case DependencyStatus::UnavailableMissing: return "UnavailableMissing";
    case DependencyStatus::UnavailablePermission: return "UnavailablePermission";
    case DependencyStatus::UnavailableUpdaterequired: return "UnavailableUpdaterequired";
    case DependencyStatus::UnavailableUpdating: return "UnavailableUpdating";
    case DependencyStatus::UnavailableOther: return "UnavailableOther";
  }
  return "UnavailableOther";
}

// Walks the enum from 0 and compares names, so the values must stay contiguous with
// UnavailableOther last. The match is case-sensitive: "available" finds nothing and reads as
// UnavailableOther.
DependencyStatus DependencyStatusFromName(std::string_view name) {
  for (int i = 0; i <= static_cast<int>(DependencyStatus::UnavailableOther); ++i) {
    auto s = static_cast<DependencyStatus>(i);
    if (DependencyStatusName(s) == name) return s;
  }
  return DependencyStatus::UnavailableOther;
}

std::string_view FetchStatusName(RemoteConfigService::FetchStatus s) {
  switch (s) {
    case RemoteConfigService::FetchStatus::NoFetchYet: return "NoFetchYet";
    case RemoteConfigService::FetchStatus::Success: return "Success";
    case RemoteConfigService::FetchStatus::Failure: return "Failure";
    case RemoteConfigService::FetchStatus::Pending: return "Pending";
  }
  // Reached only by a value outside the enumerators, which reads as a failure.
  return "Failure";
}
