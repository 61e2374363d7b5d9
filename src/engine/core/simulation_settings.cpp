#include "engine/core/simulation_settings.h"

#include <algorithm>
#include <cmath>

namespace fw {

void SimulationSettings::Register(std::string name, std::function<double()> get, std::function<bool(double)> set) {
  Unregister(name);
  m_entries.push_back({std::move(name), std::move(get), std::move(set)});
}

void SimulationSettings::Unregister(std::string_view name) {
  std::erase_if(m_entries, [name](const Entry& e) { return e.name == name; });
}

SimulationSettings::Values SimulationSettings::Snapshot() const {
  Values out;
  out.reserve(m_entries.size());
  for (const Entry& e : m_entries) out.emplace_back(e.name, e.get());
  return out;
}

std::optional<double> SimulationSettings::Get(std::string_view name) const {
  const Entry* e = Find(name);
  return e ? std::optional<double>(e->get()) : std::nullopt;
}

SimulationSettings::SetResult SimulationSettings::Set(std::string_view name, double value) {
  const Entry* e = Find(name);
  if (!e) return SetResult::Unknown;
  if (!std::isfinite(value) || !e->set(value)) return SetResult::OutOfRange;
  return SetResult::Set;
}

const SimulationSettings::Entry* SimulationSettings::Find(std::string_view name) const {
  auto it = std::find_if(m_entries.begin(), m_entries.end(), [name](const Entry& e) { return e.name == name; });
  return it == m_entries.end() ? nullptr : &*it;
}

}  // namespace fw
