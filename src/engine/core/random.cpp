#include "engine/core/random.h"

#include <algorithm>
#include <cmath>

namespace fw {

float Random::Range(float a, float b) {
  if (b < a) std::swap(a, b);
  // 24 bits of mantissa, scaled so that both ends can be drawn.
  uint64_t bits = m_engine() >> 40;
  double t = static_cast<double>(bits) / static_cast<double>((1ull << 24) - 1);
  return static_cast<float>(a + (static_cast<double>(b) - a) * t);
}

int Random::RangeInclusive(int a, int b) {
  if (b < a) std::swap(a, b);
  std::uniform_int_distribution<int> d(a, b);
  return d(m_engine);
}

int Random::RangeExclusive(int a, int b) {
  if (b <= a) return a;
  std::uniform_int_distribution<int> d(a, b - 1);
  return d(m_engine);
}

uint64_t Random::FreshSeed() {
  std::random_device rd;
  return (static_cast<uint64_t>(rd()) << 32) ^ rd();
}

}  // namespace fw
