#pragma once
#include "engine/core/component.h"
#include "engine/core/type_info.h"

/// The level fly-over camera, shown at the first scene load of a process on devices with
/// enough memory, until the screen flow shows the menu.
class LevelVisitCamera : public fw::Component {
  FW_COMPONENT(LevelVisitCamera)
 public:
  static inline fw::Ref<LevelVisitCamera> instance;

  fw::Ref<fw::GameObject> LevelEndCam;
  fw::Ref<fw::GameObject> ObjectToFollow;
  int32_t minimumRamRequired = 3072;  ///< megabytes

  static void Describe(fw::TypeBuilder<LevelVisitCamera>& t);
  void Awake() override;

  void ShowMenuOrLevelVisit();
};
