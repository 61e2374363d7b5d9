#include "engine/core/main_thread_queue.h"

#include <exception>

#include "engine/core/log.h"

namespace fw {

void MainThreadQueue::Post(std::function<void()> work) {
  std::lock_guard lock(m_mutex);
  m_items.push_back(std::move(work));
}

size_t MainThreadQueue::Drain() {
  std::vector<std::function<void()>> items;
  {
    std::lock_guard lock(m_mutex);
    items.swap(m_items);
  }
  // One failing item must not drop the ones posted after it, nor escape into the frame.
  for (auto& item : items) {
    try {
      item();
    } catch (const std::exception& e) {
      Log::Error("work handed to the main thread failed: {}", e.what());
    } catch (...) {
      Log::Error("work handed to the main thread failed: an unknown exception");
    }
  }
  return items.size();
}

size_t MainThreadQueue::Pending() const {
  std::lock_guard lock(m_mutex);
  return m_items.size();
}

}  // namespace fw
