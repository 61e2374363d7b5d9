#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fw {

/// The engine's settings that change what a run simulates from the same input, seed and clock
/// (the physics step, the solver's iterations), each by name, registered by the part of the
/// engine that owns it. Game code may pick them per device; an input recording keeps the
/// values in force so that a replay on a machine that picks others still simulates the
/// recorded run. Values are doubles (integers and floats round-trip exactly). Main thread.
class SimulationSettings {
 public:
  using Values = std::vector<std::pair<std::string, double>>;
  enum class SetResult { Set, Unknown, OutOfRange };

  /// `set` answers false for a value it refuses (and leaves the setting as it was). A name
  /// registered again replaces the earlier entry.
  void Register(std::string name, std::function<double()> get, std::function<bool(double)> set);
  void Unregister(std::string_view name);

  /// Every setting's current value, in registration order.
  Values Snapshot() const;
  std::optional<double> Get(std::string_view name) const;
  SetResult Set(std::string_view name, double value);

 private:
  struct Entry {
    std::string name;
    std::function<double()> get;
    std::function<bool(double)> set;
  };
  const Entry* Find(std::string_view name) const;
  std::vector<Entry> m_entries;
};

}  // namespace fw
