#include "game/race/arrow_pointer.h"

void ArrowPointer::Describe(fw::TypeBuilder<ArrowPointer>& t) {
  t.Field("player", &ArrowPointer::player)
      .Field("finishPoint", &ArrowPointer::finishPoint)
      .Field("smoothSpeed", &ArrowPointer::smoothSpeed);
}
FW_REGISTER_COMPONENT(ArrowPointer)

void ArrowPointer::Start() {}
void ArrowPointer::Update() {}
