#pragma once
#include <functional>
#include <string_view>

namespace fw {

/// Process-wide network switches for web requests.
///
/// The offline override makes every web request started while it is on fail at the next frame
/// with the network error "offline", without touching the network: tests and debug menus use it
/// to play flight mode. Requests already in flight finish normally. The device layer's
/// reachability value is separate; this switch only concerns requests. Any thread.
class Network {
 public:
  static void SetOfflineOverride(bool offline);
  static bool OfflineOverride();

  /// Asked before every http(s) request goes out (any thread, so it must be thread-safe);
  /// false fails the request as "offline", unsent. Test executables set one that lets only
  /// this machine through. Set it before the first request; empty: everything goes.
  using RequestGuard = std::function<bool(std::string_view url)>;
  static void SetRequestGuard(RequestGuard guard);
  /// Neither the offline override nor the guard holds `url` back.
  static bool MaySend(std::string_view url);
};

}  // namespace fw
