#include "engine/math/smoothing.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace fw {

namespace {

struct DampStep {
  float omega, decay;
};

DampStep Step(float smoothTime, float deltaTime) {
  // A short smoothing time would divide by nearly zero; a hundredth of a millisecond is instant.
  float omega = 2.0f / std::max(smoothTime, 1e-4f);
  float x = omega * deltaTime;
  // The exponential decay e^-x by its Padé-like expansion: exact enough and stable for any step.
  return {omega, 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x)};
}

}  // namespace

float SmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed, float deltaTime) {
  if (!(deltaTime > 0)) return current;
  DampStep s = Step(smoothTime, deltaTime);
  float goal = target;
  float maxChange = maxSpeed * std::max(smoothTime, 1e-4f);
  float change = std::clamp(current - target, -maxChange, maxChange);
  target = current - change;
  float temp = (velocity + s.omega * change) * deltaTime;
  velocity = (velocity - s.omega * temp) * s.decay;
  float out = target + (change + temp) * s.decay;
  // Never step past the goal: the rounding of the decay could otherwise make it wobble there.
  if ((goal - current > 0) == (out > goal)) {
    out = goal;
    velocity = 0;
  }
  return out;
}

glm::vec3 SmoothDamp(const glm::vec3& current, const glm::vec3& target, glm::vec3& velocity, float smoothTime,
                     float maxSpeed, float deltaTime) {
  if (!(deltaTime > 0)) return current;
  DampStep s = Step(smoothTime, deltaTime);
  glm::vec3 goal = target;
  glm::vec3 change = current - target;
  float maxChange = maxSpeed * std::max(smoothTime, 1e-4f);
  float len = glm::length(change);
  if (len > maxChange && len > 0) change *= maxChange / len;
  glm::vec3 moved = current - change;
  glm::vec3 temp = (velocity + s.omega * change) * deltaTime;
  velocity = (velocity - s.omega * temp) * s.decay;
  glm::vec3 out = moved + (change + temp) * s.decay;
  if (glm::dot(goal - current, out - goal) > 0) {
    out = goal;
    velocity = glm::vec3(0);
  }
  return out;
}

float DeltaAngle(float current, float target) {
  float d = std::fmod(target - current, 360.0f);
  if (d > 180.0f) d -= 360.0f;
  if (d <= -180.0f) d += 360.0f;
  return d;
}

float WrapAngle180(float angle) { return DeltaAngle(0.0f, angle); }

float SmoothDampAngle(float current, float target, float& velocity, float smoothTime, float maxSpeed, float deltaTime) {
  return SmoothDamp(current, current + DeltaAngle(current, target), velocity, smoothTime, maxSpeed, deltaTime);
}

namespace {

// A fixed shuffle of 0..255, made once by a seeded generator: the noise is the same on every
// machine and every run.
const std::array<uint8_t, 512>& Permutation() {
  static const std::array<uint8_t, 512> kTable = [] {
    std::array<uint8_t, 256> p{};
    for (int i = 0; i < 256; ++i) p[i] = static_cast<uint8_t>(i);
    uint32_t state = 0x9E3779B9u;
    for (int i = 255; i > 0; --i) {
      state = state * 1664525u + 1013904223u;
      int j = static_cast<int>((state >> 8) % static_cast<uint32_t>(i + 1));
      std::swap(p[i], p[j]);
    }
    std::array<uint8_t, 512> t{};
    for (int i = 0; i < 512; ++i) t[i] = p[i & 255];
    return t;
  }();
  return kTable;
}

float Fade(float t) { return t * t * t * (t * (t * 6 - 15) + 10); }

float Grad(uint8_t hash, float x, float y) {
  // Eight directions: the four axes and the four diagonals.
  switch (hash & 7) {
    case 0: return x + y;
    case 1: return -x + y;
    case 2: return x - y;
    case 3: return -x - y;
    case 4: return x;
    case 5: return -x;
    case 6: return y;
    default: return -y;
  }
}

}  // namespace

float PerlinNoise(float x, float y) {
  if (!std::isfinite(x) || !std::isfinite(y)) return 0.5f;
  const auto& p = Permutation();
  float fx = std::floor(x), fy = std::floor(y);
  int xi = static_cast<int>(static_cast<int64_t>(fx) & 255);
  int yi = static_cast<int>(static_cast<int64_t>(fy) & 255);
  float dx = x - fx, dy = y - fy;
  float u = Fade(dx), v = Fade(dy);
  uint8_t aa = p[p[xi] + yi], ab = p[p[xi] + yi + 1], ba = p[p[xi + 1] + yi], bb = p[p[xi + 1] + yi + 1];
  float x1 = std::lerp(Grad(aa, dx, dy), Grad(ba, dx - 1, dy), u);
  float x2 = std::lerp(Grad(ab, dx, dy - 1), Grad(bb, dx - 1, dy - 1), u);
  float n = std::lerp(x1, x2, v);  // within about ±1
  return std::clamp(0.5f + 0.5f * n, 0.0f, 1.0f);
}

}  // namespace fw
