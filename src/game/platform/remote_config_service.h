#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <variant>

/// A remote-configuration value as the service hands it out: text, with the service's own
/// conversions to the other types.
struct RemoteValue {
  enum class Source { Static, Default, Remote };
  std::string text;
  Source source = Source::Static;

  /// "true"/"1"/"yes"/"on" (any case) are true; everything else is false.
  bool AsBool() const;
  /// A decimal integer (a decimal number is truncated, one beyond the 64-bit range is clamped
  /// to its nearest end with a warning); anything else is 0.
  int64_t AsLong() const;
  /// A decimal number; anything else is 0.
  double AsDouble() const;
};

using RemoteDefault = std::variant<std::string, bool, int64_t, double>;

/// The remote-configuration service. Completion handlers may run on any thread.
class RemoteConfigService {
 public:
  enum class FetchStatus { NoFetchYet, Success, Failure, Pending };

  virtual ~RemoteConfigService() = default;
  virtual void SetDefaults(std::map<std::string, RemoteDefault> defaults, std::function<void()> done) = 0;
  virtual void Fetch(double cacheExpirationSeconds, std::function<void()> done) = 0;
  virtual FetchStatus lastFetchStatus() const = 0;
  /// Milliseconds since the epoch of the last successful fetch, 0 if none.
  virtual int64_t lastFetchTimeMs() const = 0;
  /// Makes the last fetched values the ones GetValue returns; done(true) if anything changed.
  virtual void Activate(std::function<void(bool changed)> done) = 0;
  /// Activated value, else default, else the static empty value.
  virtual RemoteValue GetValue(std::string_view key) const = 0;
};

std::string_view FetchStatusName(RemoteConfigService::FetchStatus status);
