#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

/// Result of the analytics service's start-up check.
enum class DependencyStatus {
  Available = 0,
  UnavailableDisabled,
  UnavailableInvalid,
  UnavailableMissing,
  UnavailablePermission,
  UnavailableUpdaterequired,
  UnavailableUpdating,
  UnavailableOther,
};
std::string_view DependencyStatusName(DependencyStatus status);
/// Parses a status name as written in settings ("UnavailableOther"); unknown names are Other.
DependencyStatus DependencyStatusFromName(std::string_view name);

struct AnalyticsParameter {
  std::string name;
  std::variant<std::string, int64_t, double> value;
};

/// The analytics service the game reports to. Completion handlers may run on any thread;
/// callers bring their effects onto the main thread themselves.
class AnalyticsService {
 public:
  virtual ~AnalyticsService() = default;
  virtual void CheckAndFixDependencies(std::function<void(DependencyStatus)> done) = 0;
  virtual void SetAnalyticsCollectionEnabled(bool enabled) = 0;
  virtual void LogEvent(std::string_view name, std::vector<AnalyticsParameter> parameters = {}) = 0;
  /// Delivers (true, id) or (false, "").
  virtual void GetAnalyticsInstanceId(std::function<void(bool ok, std::string id)> done) = 0;
  /// Blocks until everything asked so far has been carried out and its completion handler has
  /// run (for quitting: the answers can then be taken on the main thread before the end).
  virtual void Flush() {}
};

/// Names the service gives the screen-view event and its parameter.
inline constexpr std::string_view kScreenViewEvent = "screen_view";
inline constexpr std::string_view kScreenNameParameter = "screen_name";
