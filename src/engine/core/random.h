#pragma once
#include <cstdint>
#include <random>

namespace fw {

/// The engine's one random generator. Seed it once (the command line's --seed) and every run
/// draws the same sequence. Main thread only.
class Random {
 public:
  explicit Random(uint64_t seed = 1) { Seed(seed); }
  void Seed(uint64_t seed) {
    m_seed = seed;
    m_engine.seed(seed);
  }
  uint64_t seed() const { return m_seed; }

  /// Uniform float in [a, b], both bounds inclusive.
  float Range(float a, float b);
  /// Uniform integer in [a, b], both bounds inclusive.
  int RangeInclusive(int a, int b);
  /// Uniform integer in [a, b), upper bound exclusive; returns a when b <= a.
  int RangeExclusive(int a, int b);
  /// Uniform float in [0, 1].
  float Value() { return Range(0.0f, 1.0f); }

  std::mt19937_64& engine() { return m_engine; }

  /// A seed drawn from the operating system, for runs without --seed.
  static uint64_t FreshSeed();

 private:
  uint64_t m_seed = 1;
  std::mt19937_64 m_engine;
};

}  // namespace fw
