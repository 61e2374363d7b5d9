#pragma once
#include <cmath>

/// Nearest whole number, a half going to the even neighbour (2.5 -> 2, 3.5 -> 4), whatever the
/// processor's rounding mode: the density rules and the frame-rate samples must count alike on
/// every machine.
inline int RoundHalfEven(double x) {
  double floor = std::floor(x);
  double diff = x - floor;
  if (diff < 0.5) return static_cast<int>(floor);
  if (diff > 0.5) return static_cast<int>(floor) + 1;
  return std::fmod(floor, 2.0) == 0.0 ? static_cast<int>(floor) : static_cast<int>(floor) + 1;
}
