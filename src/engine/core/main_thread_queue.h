#pragma once
#include <functional>
#include <mutex>
#include <vector>

namespace fw {

/// Hands work from worker threads to the main thread. Workers Post(); the engine Drain()s at the
/// start of every frame, so posted work runs at a frame boundary in the order it was posted.
class MainThreadQueue {
 public:
  void Post(std::function<void()> work);
  /// Runs everything posted before the call. Work posted while draining waits for the next frame.
  size_t Drain();
  size_t Pending() const;

 private:
  mutable std::mutex m_mutex;
  std::vector<std::function<void()>> m_items;
};

}  // namespace fw
