#pragma once
#include "engine/core/component.h"
#include "engine/core/type_info.h"

/// An arrow that turns, smoothly and in the horizontal plane, towards the level's finish line.
class ArrowPointer : public fw::Component {
  FW_COMPONENT(ArrowPointer)
 public:
  fw::Ref<fw::GameObject> player;
  fw::Ref<fw::GameObject> finishPoint;
  float smoothSpeed = 5;

  /// Fixed downward tilt of the arrow, degrees.
  static constexpr float PitchDegrees = -13.8f;

  static void Describe(fw::TypeBuilder<ArrowPointer>& t);
  void Start() override;
  void Update() override;
};
