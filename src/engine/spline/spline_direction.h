#pragma once

namespace fw {

/// Which way along a spline: Forward runs towards percent 1, Backward towards percent 0.
enum class SplineDirection { Forward = 0, Backward = 1 };

}  // namespace fw
