#pragma once
#include <limits>

#include <glm/glm.hpp>

namespace fw {

/// Moves `current` towards `target` like a critically damped spring: no overshoot, arriving in
/// roughly `smoothTime` seconds. `velocity` carries the spring's speed between calls (start it
/// at 0 and keep it with the value being smoothed); `maxSpeed` caps the speed in units per second.
/// `deltaTime` is the step in seconds; a step of 0 returns `current` unchanged. Pure function.
float SmoothDamp(float current, float target, float& velocity, float smoothTime,
                 float maxSpeed = std::numeric_limits<float>::infinity(), float deltaTime = 1.0f / 60.0f);
/// The same per vector, with `maxSpeed` capping the length of the velocity.
glm::vec3 SmoothDamp(const glm::vec3& current, const glm::vec3& target, glm::vec3& velocity, float smoothTime,
                     float maxSpeed = std::numeric_limits<float>::infinity(), float deltaTime = 1.0f / 60.0f);
/// SmoothDamp for angles in degrees, taking the short way round (350 → 10 goes through 0). The
/// result is not wrapped: it ends near current + DeltaAngle(current, target).
float SmoothDampAngle(float current, float target, float& velocity, float smoothTime,
                      float maxSpeed = std::numeric_limits<float>::infinity(), float deltaTime = 1.0f / 60.0f);

/// The shortest signed turn from angle `current` to angle `target`, degrees, in (−180, 180].
float DeltaAngle(float current, float target);
/// `angle` in degrees mapped into (−180, 180].
float WrapAngle180(float angle);

/// 2D gradient noise in [0, 1]: smooth, equal to 0.5 at whole-number points, repeating every
/// 256 units along each axis. Deterministic, no state, any thread.
float PerlinNoise(float x, float y);

}  // namespace fw
