#include "engine/core/main_thread_queue.h"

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
  for (auto& item : items) item();
  return items.size();
}

size_t MainThreadQueue::Pending() const {
  std::lock_guard lock(m_mutex);
  return m_items.size();
}

}  // namespace fw
