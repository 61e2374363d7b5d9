#pragma once
#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/type_info.h"

/// The device classifier. Only the part that other screens read is here so far: the instance
/// and whether the device is one the classifier treats as weak. Until a scene carries one,
/// `instance` is empty and readers take their no-classifier path.
class QualityKiller : public fw::Component {
  FW_COMPONENT(QualityKiller)
 public:
  static inline fw::Ref<QualityKiller> instance;
  bool IsTargetDevice = false;

  static void Describe(fw::TypeBuilder<QualityKiller>& t) { t.Field("IsTargetDevice", &QualityKiller::IsTargetDevice); }
  void Awake() override {
    // A later classifier runs beside the first; the first stays the one others read.
    if (!instance.IsValid()) instance = this;
  }
};
