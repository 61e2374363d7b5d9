/*
 * Copies one level's three base speeds into the riders of the world when the level wakes. The set
 * is taken whole or not at all, and a rider whose first draw is done is counted but left alone.
 * AiController::Start does that draw, so this Awake has to run first.
 */
#include "game/opponents/opponent_pace.h"

#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "game/opponents/ai_controller.h"

void OpponentPace::Describe(fw::TypeBuilder<OpponentPace>& t) {
  t.Field("slowSpeed", &OpponentPace::slowSpeed)
      .Field("normalSpeed", &OpponentPace::normalSpeed)
      .Field("highSpeed", &OpponentPace::highSpeed);
}
FW_REGISTER_COMPONENT(OpponentPace)

bool OpponentPace::Valid() const {
  // The finite test is needed beside the sign test because NaN and positive infinity both pass
  // "not below zero". Zero is accepted, and the order of the three speeds is not checked.
  for (float v : {slowSpeed, normalSpeed, highSpeed})
    if (!std::isfinite(v) || v < 0.0f) return false;
  return true;
}

void OpponentPace::Awake() {
  if (!Valid()) {
    fw::Log::Warning("{}: opponent pace slow {} normal {} high {} is not a set of speeds; the riders keep their own",
                     gameObject()->name, slowSpeed, normalSpeed, highSpeed);
    return;
  }
  int riders = 0, late = 0;
  for (AiController* rider : engine().world().FindObjectsOfType<AiController>(true)) {
    // A rider that has drawn already rides on what it drew; a pace given now would only
    // confuse the next booster's draw.
    if (rider->speedsDrawn()) {
      ++late;
      continue;
    }
    // These replace the rider's values as bases; its Start still draws the mid and close speeds
    // from them.
    rider->slowSpeed = slowSpeed;
    rider->normalSpeed = normalSpeed;
    rider->highSpeed = highSpeed;
    ++riders;
  }
  if (late > 0)
    fw::Log::Warning("{}: {} opponents drew their speeds before the level's pace arrived; they keep them",
                     gameObject()->name, late);
  fw::Log::Debug("{}: opponent pace slow {} normal {} high {} for {} riders", gameObject()->name, slowSpeed,
                 normalSpeed, highSpeed, riders);
}
