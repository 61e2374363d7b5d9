#pragma once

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
};

}  // namespace fw
