#include "engine/core/object.h"

#include "engine/core/assert.h"

namespace fw {
namespace {
uint64_t g_nextSerial = 1;
}

ObjectRegistry& ObjectRegistry::Instance() {
  static ObjectRegistry registry;
  return registry;
}

ObjectId ObjectRegistry::Register(Object* object) {
  uint32_t index;
  if (!m_free.empty()) {
    index = m_free.back();
    m_free.pop_back();
  } else {
    index = static_cast<uint32_t>(m_slots.size());
    m_slots.push_back({});
  }
  Slot& s = m_slots[index];
  s.object = object;
  if (++s.generation == 0) s.generation = 1;  // 0 means null
  ++m_live;
  return {index, s.generation};
}

void ObjectRegistry::Unregister(ObjectId id) {
  FW_ASSERT(id.index < m_slots.size() && m_slots[id.index].generation == id.generation, "unregistering a stale id");
  Slot& s = m_slots[id.index];
  s.object = nullptr;
  if (++s.generation == 0) s.generation = 1;
  m_free.push_back(id.index);
  --m_live;
}

Object::Object() : m_id(ObjectRegistry::Instance().Register(this)), m_serial(g_nextSerial++) {}

Object::~Object() { ObjectRegistry::Instance().Unregister(m_id); }

}  // namespace fw
