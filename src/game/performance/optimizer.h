#pragma once
#include "engine/core/component.h"
#include "engine/core/type_info.h"

/// Removes its object outright on a device with at most MinMemoryLimit MB: for the heaviest
/// props, which a low-memory phone is better off without. A limit above 4499 switches it off.
class Optimizer : public fw::Component {
  FW_COMPONENT(Optimizer)
 public:
  int MinMemoryLimit = 3072;
  static constexpr int kDisabledAbove = 4499;

  /// Whether a device of memoryMB loses the object.
  bool Removes(int memoryMB) const { return MinMemoryLimit <= kDisabledAbove && memoryMB <= MinMemoryLimit; }

  static void Describe(fw::TypeBuilder<Optimizer>& t);
  void OnEnable() override;
};
