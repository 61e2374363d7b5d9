#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace fw {

/// Opens web pages (store page, privacy policy) in the desktop's browser.
///
/// Only http:// and https:// addresses made of printable ASCII are accepted; anything else is
/// refused with a warning naming the address. An accepted address goes, in this order, to the
/// recorder if one is set (tests), to the log only if the current engine is headless, or to
/// "xdg-open" started directly (no shell) and not waited for; the child is reaped in the
/// background. Main thread.
class UrlOpener {
 public:
  using Recorder = std::function<void(const std::string& url)>;

  /// True if the address was accepted (recorded, logged or handed to the opener).
  static bool Open(std::string_view url);
  /// Accepted addresses go to `recorder` instead of the desktop; an empty function restores
  /// the normal behaviour.
  static void SetRecorder(Recorder recorder);
};

/// UrlOpener::Open.
bool OpenUrl(std::string_view url);

}  // namespace fw
