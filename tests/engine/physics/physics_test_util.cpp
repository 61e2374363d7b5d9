/*
 * Registers the recorder component from a single source file, outside the header.
 */
#include "physics_test_util.h"

namespace fw::testing {

FW_REGISTER_COMPONENT(PhysicsRecorder)

}  // namespace fw::testing
