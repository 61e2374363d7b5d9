#pragma once

namespace fw {

/// How a moving body (or character controller) is drawn between physics steps. Physics steps
/// at its own rate (50 Hz by default) under a display of another (60 Hz): drawn at its last step,
/// a body moving steadily would advance unevenly from frame to frame. Interpolate draws it
/// between its last two steps' poses instead (up to one step behind the simulation), from
/// after Update to the end of the frame; Update and FixedUpdate always read the simulated pose.
enum class RigidbodyInterpolation { None = 0, Interpolate = 1 };

}  // namespace fw
