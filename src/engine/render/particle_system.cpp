/*
 * Simulates particles on the CPU and works out the size, colour and axes each is drawn with. Play
 * starts the clock; Update then calls Simulate, which first ages and moves the living particles
 * and then emits new ones from the rate and the bursts. All emission passes through Emit to
 * EmitOne, which enforces the particle limit and fixes a particle's random properties at birth.
 * Nothing is emitted or moved by Update unless a renderer collects frames.
 */
#include "engine/render/particle_system.h"

#include <cmath>

#include <glm/gtc/constants.hpp>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/render/render_registry.h"
#include "engine/render/renderer.h"

namespace fw {

Status FieldTraits<FloatRange>::Read(const Json& j, FloatRange& out, const FieldContext& ctx) {
  if (j.is_number()) {
    out = FloatRange(j.get<float>());
    return {};
  }
  if (j.is_array() && j.size() == 2 && j[0].is_number() && j[1].is_number()) {
    out = FloatRange(j[0].get<float>(), j[1].get<float>());
    return {};
  }
  return detail::TypeError(ctx, "a number or [min, max]", j);
}

// Fills a local burst, so a failed read leaves out untouched and absent keys keep the defaults.
Status FieldTraits<ParticleBurst>::Read(const Json& j, ParticleBurst& out, const FieldContext& ctx) {
  if (!j.is_object()) return detail::TypeError(ctx, "a burst {\"time\", \"count\", \"cycles\", \"interval\"}", j);
  ParticleBurst b;
  for (auto& [k, v] : j.items()) {
    if (!v.is_number()) return detail::TypeError(ctx, fmt::format("a number for burst \"{}\"", k), v);
    if (k == "count" || k == "cycles") {
      // Cast from a double beyond an int's range the value is undefined.
      constexpr int64_t kMaxBurst = 1'000'000;
      // The integer test looks at how the number is stored, so 3.0 is refused as well as 2.5;
      // 1000000 is the last value accepted.
      if (!v.is_number_integer() || v.get<int64_t>() < 0 || v.get<int64_t>() > kMaxBurst ||
          (v.is_number_unsigned() && v.get<uint64_t>() > static_cast<uint64_t>(kMaxBurst)))
        return detail::TypeError(ctx, fmt::format("a whole number from 0 to {} for burst \"{}\"", kMaxBurst, k), v);
      (k == "count" ? b.count : b.cycles) = v.get<int>();
    } else if (k == "time") b.time = v.get<float>();
    else if (k == "interval") b.interval = v.get<float>();
    else return detail::TypeError(ctx, "a burst key (time, count, cycles, interval)", k);
  }
  out = b;
  return {};
}

void ParticleSystem::Describe(TypeBuilder<ParticleSystem>& t) {
  t.Field("duration", &ParticleSystem::duration)
      .Field("looping", &ParticleSystem::looping)
      .Field("playOnAwake", &ParticleSystem::playOnAwake)
      .Field("startLifetime", &ParticleSystem::startLifetime)
      .Field("startSpeed", &ParticleSystem::startSpeed)
      .Field("startSize", &ParticleSystem::startSize)
      .Field("startColor", &ParticleSystem::startColor)
      .Field("startColor2", &ParticleSystem::startColor2)
      .Field("gravityModifier", &ParticleSystem::gravityModifier)
      .Field("simulationSpace", &ParticleSystem::simulationSpace)
      .Field("maxParticles", &ParticleSystem::maxParticles)
      .Field("rateOverTime", &ParticleSystem::rateOverTime)
      .Field("bursts", &ParticleSystem::bursts)
      .Field("shape", &ParticleSystem::shape)
      .Field("shapeAngle", &ParticleSystem::shapeAngle)
      .Field("shapeRadius", &ParticleSystem::shapeRadius)
      .Field("shapeBoxSize", &ParticleSystem::shapeBoxSize)
      .Field("sizeOverLifetime", &ParticleSystem::sizeOverLifetime)
      .Field("colorOverLifetime", &ParticleSystem::colorOverLifetime)
      .Field("renderMode", &ParticleSystem::renderMode)
      .Field("lengthScale", &ParticleSystem::lengthScale)
      .Field("velocityScale", &ParticleSystem::velocityScale)
      .Field("material", &ParticleSystem::material)
      .Field("colorPalette", &ParticleSystem::colorPalette)
      .Field("pieces", &ParticleSystem::pieces)
      .Field("startRotation", &ParticleSystem::startRotation)
      .Field("rotationSpeed", &ParticleSystem::rotationSpeed)
      .Field("flipSpeed", &ParticleSystem::flipSpeed)
      .Field("aspect", &ParticleSystem::aspect)
      .Field("drag", &ParticleSystem::drag)
      .Field("sway", &ParticleSystem::sway)
      .Method("Play", &ParticleSystem::Play)
      .Method("Clear", &ParticleSystem::Clear)
      .Method("Emit", &ParticleSystem::Emit)
      .Method("SetEmissionRate", &ParticleSystem::SetEmissionRate);
}
FW_REGISTER_COMPONENT(ParticleSystem)

// Also on destruction: an object torn down without OnDisable must not stay listed.
ParticleSystem::~ParticleSystem() { RenderRegistry<ParticleSystem>::Remove(this); }

void ParticleSystem::OnEnable() {
  RenderRegistry<ParticleSystem>::Add(this);
  if (playOnAwake) Play();
}

void ParticleSystem::OnDisable() {
  RenderRegistry<ParticleSystem>::Remove(this);
  // Play ignores a system that is already playing, so this reset is what lets playOnAwake start
  // afresh when the object is enabled again.
  m_playing = false;
  Clear();
}

// A second call while playing changes nothing; to restart, call Stop first. Particles still alive
// from an earlier run stay.
void ParticleSystem::Play() {
  if (m_playing) return;
  m_playing = true;
  m_time = 0;
  m_emitAccumulator = 0;
  // EmitBursts excludes its lower bound, so starting just below zero is what includes bursts set
  // at time 0.
  if (Seen()) EmitBursts(-1e-6f, 0.0f);
}

// Without clear, living particles keep moving until they die of age, because Simulate handles them
// before it looks at m_playing.
void ParticleSystem::Stop(bool clear) {
  m_playing = false;
  if (clear) Clear();
}

// Leaves the clock and m_playing alone, so a playing system goes on emitting.
void ParticleSystem::Clear() {
  m_particles.clear();
  m_emitAccumulator = 0;
}

// Works on a stopped system too. Zero or negative counts emit nothing, and calls made while unseen
// are dropped, not saved up.
void ParticleSystem::Emit(int count) {
  if (!Seen()) return;
  for (int i = 0; i < count; ++i) EmitOne();
}

// Nothing sees them without a renderer that collects frames, and a level's snow would cost
// a twelfth of a headless race.
void ParticleSystem::Update() {
  // The clock stands still while unseen, so an effect resumes where it was instead of catching up.
  if (Seen()) Simulate(time().deltaTime);
}

bool ParticleSystem::Seen() const {
  const Renderer* r = Renderer::Find(engine());
  return r && r->collectsFrames();
}

// World-space particles are stored in world coordinates already. Local ones take the object's
// matrix as it is now, so they follow the object.
glm::mat4 ParticleSystem::SimulationToWorld() const {
  return simulationSpace == SimulationSpace::World ? glm::mat4(1) : transform().localToWorldMatrix();
}

// At the limit a new particle is dropped silently and the old ones stay; a negative maxParticles
// counts as 0.
void ParticleSystem::EmitOne() {
  if (static_cast<int>(m_particles.size()) >= std::max(0, maxParticles)) return;
  Random& rng = engine().effectsRandom();
  auto draw = [&](const FloatRange& r) { return rng.Range(r.min, r.max); };
  glm::vec3 pos(0), dir(0, 0, 1);
  switch (shape) {
    case ParticleShape::Cone: {
      float a = rng.Range(0, glm::two_pi<float>());
      // The square root spreads particles evenly over the disc: a draw of 0.25 gives half the
      // radius, and the disc inside that has a quarter of the area.
      float r = shapeRadius * std::sqrt(rng.Value());
      glm::vec2 disc(std::cos(a), std::sin(a));
      pos = glm::vec3(disc * r, 0);
      // Directions spread with the distance from the axis, as on a cone's surface.
      float spread = glm::radians(glm::clamp(shapeAngle, 0.0f, 89.0f)) * (shapeRadius > 0 ? r / shapeRadius : rng.Value());
      // With shapeAngle 30, a particle born halfway to the rim leans 15 degrees and one at the rim
      // 30. A zero radius has no such distance, so a random share of the angle is used. The clamp
      // to 89 degrees keeps the direction forward.
      dir = glm::vec3(disc * std::sin(spread), std::cos(spread));
      break;
    }
    case ParticleShape::Box:
      // Only the position is random here; the direction stays the initial +Z.
      pos = glm::vec3(rng.Range(-0.5f, 0.5f), rng.Range(-0.5f, 0.5f), rng.Range(-0.5f, 0.5f)) * shapeBoxSize;
      break;
    case ParticleShape::Sphere: {
      glm::vec3 d;
      // Points outside the unit ball are drawn again, so the cube's corners don't attract
      // directions. Tiny vectors are redrawn too, since normalizing them would divide by almost
      // nothing.
      do d = glm::vec3(rng.Range(-1, 1), rng.Range(-1, 1), rng.Range(-1, 1));
      while (glm::dot(d, d) > 1 || glm::dot(d, d) < 1e-6f);
      dir = glm::normalize(d);
      // The cube root fills the volume evenly: a draw of 0.125 gives half the radius, whose ball
      // holds an eighth of the volume.
      pos = dir * shapeRadius * std::cbrt(rng.Value());
      break;
    }
  }
  Particle p;
  // Must stay above zero, because SizeOf and ColorOf divide by it.
  p.lifetime = std::max(1e-3f, draw(startLifetime));
  float speed = draw(startSpeed);
  p.startSize = draw(startSize);
  float c = rng.Value();
  // A negative red in startColor2 switches the mixing off.
  p.startColor = startColor2.r < 0 ? startColor : glm::mix(startColor, startColor2, c);
  // A palette overrides both start colours, reusing the same draw. With 4 entries, 0.6 gives 2.4
  // and so index 2; the min keeps a draw of exactly 1 inside the list.
  if (!colorPalette.empty())
    p.startColor = colorPalette[std::min(static_cast<size_t>(c * static_cast<float>(colorPalette.size())), colorPalette.size() - 1)];
  if (!pieces.empty())
    p.piece = pieces[std::min(static_cast<size_t>(rng.Value() * static_cast<float>(pieces.size())), pieces.size() - 1)];
  p.rotation = glm::radians(draw(startRotation));
  p.angularVelocity = glm::radians(draw(rotationSpeed));
  p.flipPhase = rng.Range(0, glm::two_pi<float>());
  // Given in turns per second and stored in radians per second, unlike the two rotation fields,
  // which are given in degrees.
  p.flipSpeed = draw(flipSpeed) * glm::two_pi<float>();
  p.aspect = std::max(0.05f, draw(aspect));
  p.swayPhase = rng.Range(0, glm::two_pi<float>());
  if (simulationSpace == SimulationSpace::World) {
    glm::mat4 m = transform().localToWorldMatrix();
    p.position = glm::vec3(m * glm::vec4(pos, 1));
    // The zero w leaves out the object's translation, and normalizing removes its scale, so a
    // scaled object spreads its spawn positions but not its speeds.
    p.velocity = glm::normalize(glm::vec3(m * glm::vec4(dir, 0))) * speed;
  } else {
    p.position = pos;
    p.velocity = dir * speed;
  }
  m_particles.push_back(p);
}

// Fires bursts in the half-open span (from, to], so two steps that meet at a burst's time fire it
// once. Time 0.5 with 3 cycles at interval 0.25 gives 0.5, 0.75 and 1; cycles of 0 count as one.
void ParticleSystem::EmitBursts(float from, float to) {
  for (const ParticleBurst& b : bursts)
    for (int c = 0; c < std::max(1, b.cycles); ++c) {
      float at = b.time + static_cast<float>(c) * b.interval;
      if (at > from && at <= to) Emit(b.count);
    }
}

void ParticleSystem::Simulate(float dt) {
  if (dt < 0) dt = 0;
  // Age and move what is alive.
  glm::vec3 gravity(0, -9.81f * gravityModifier, 0);
  // Local particles are turned by the object when drawn, so world down is turned the opposite way
  // here to end up pointing down.
  if (simulationSpace == SimulationSpace::Local) gravity = glm::inverse(transform().rotation()) * gravity;
  // Drag as an exact decay over the step, so a long frame cannot overshoot into reverse.
  float keep = drag > 0 ? std::exp(-drag * dt) : 1.0f;
  glm::vec3 side = simulationSpace == SimulationSpace::Local ? glm::inverse(transform().rotation()) * glm::vec3(1, 0, 0)
                                                             : glm::vec3(1, 0, 0);
  size_t kept = 0;
  // Survivors are moved forward over the dead, which keeps their order and needs no second list;
  // kept never passes the particle being read.
  for (Particle& p : m_particles) {
    p.age += dt;
    if (p.age >= p.lifetime) continue;
    p.velocity += gravity * dt;
    p.velocity *= keep;
    glm::vec3 flutter(0);
    if (sway != 0) {
      // A piece drifts to one side and back as it turns: the drift follows its own flip.
      p.swayPhase += dt * (1.5f + 0.25f * std::abs(p.flipSpeed));
      // Added to the position only, not to the velocity, so the drift doesn't build up and drag
      // doesn't damp it.
      flutter = side * (sway * std::sin(p.swayPhase));
    }
    p.position += (p.velocity + flutter) * dt;
    p.rotation += p.angularVelocity * dt;
    p.flipPhase += p.flipSpeed * dt;
    m_particles[kept++] = p;
  }
  m_particles.resize(kept);

  // A stopped system or a zero-length step ends here, after the living particles have been
  // handled. Those emitted below first move in the next step.
  if (!m_playing || dt <= 0) return;
  float from = m_time, to = m_time + dt;
  // The floor keeps a zero duration from making a loop of no length.
  float length = std::max(duration, 1e-3f);
  m_emitAccumulator += std::max(0.0f, rateOverTime) * dt;
  if (!looping && to >= length) {
    // The last stretch of a one-shot effect emits only its share of the rate.
    m_emitAccumulator -= std::max(0.0f, rateOverTime) * (to - length);
    // Cutting the step here keeps later bursts from firing and lets the final check stop the
    // system. With duration 2, clock 1.75, step 0.5 and rate 8, four particles accrue, two are
    // taken back and two are emitted.
    to = length;
  }
  // The fraction carries over, so low rates work at high frame rates: rate 24 with steps of 1/16
  // second accrues 1.5, emits 1 and keeps 0.5, then emits 2.
  int count = static_cast<int>(std::floor(m_emitAccumulator));
  m_emitAccumulator -= static_cast<float>(count);
  Emit(count);
  // A step across the loop's end is split in two: with duration 2, clock 1.75 and step 0.5, bursts
  // after 1.75 up to 2 fire first, then those from 0 to 0.25.
  if (looping && to >= length) {
    EmitBursts(from, length);
    to -= length;
    EmitBursts(-1e-6f, to);
  } else {
    EmitBursts(from, to);
  }
  m_time = to;
  if (!looping && m_time >= length) m_playing = false;
}

// Interpolates over the particle's life from x at birth to y at death: start size 2 with (1, 0)
// gives 1 at half its life.
float ParticleSystem::SizeOf(const Particle& p) const {
  float t = glm::clamp(p.age / p.lifetime, 0.0f, 1.0f);
  return p.startSize * glm::mix(sizeOverLifetime.x, sizeOverLifetime.y, t);
}

ParticleQuad ParticleSystem::QuadOf(const Particle& p, const glm::vec3& right, const glm::vec3& up) const {
  float s = SizeOf(p) * 0.5f;
  float c = std::cos(p.rotation), sn = std::sin(p.rotation);
  // Rotates both axes within the plane they span: at 90 degrees r becomes up and u becomes minus
  // right.
  glm::vec3 r = right * c + up * sn, u = up * c - right * sn;
  // Turning about its long axis, the piece shows its width times the cosine of the turn; a
  // sliver stays so that a piece edge-on does not vanish.
  float turn = std::cos(p.flipPhase);
  float width = p.flipSpeed != 0 ? std::max(std::abs(turn), 0.12f) : 1.0f;
  ParticleQuad q;
  q.ax = r * (s * width);
  q.ay = u * (s * p.aspect);
  // A flipping piece is brightest face-on, at 1, and darkens to 0.55 edge-on; one that doesn't
  // flip keeps full brightness.
  q.shade = p.flipSpeed != 0 ? 0.55f + 0.45f * std::abs(turn) : 1.0f;
  return q;
}

glm::vec4 ParticleSystem::ColorOf(const Particle& p) const {
  if (colorOverLifetime.empty()) return p.startColor;
  // Handled apart because size() - 2 below would wrap around for a single colour.
  if (colorOverLifetime.size() == 1) return p.startColor * colorOverLifetime[0];
  float t = glm::clamp(p.age / p.lifetime, 0.0f, 1.0f) * static_cast<float>(colorOverLifetime.size() - 1);
  // Colours are spaced evenly over the life: with three of them, 0.75 of the life gives 1.5,
  // halfway between the second and third. At the very end the cap holds i at 1 and the fraction
  // reaches 1, which yields the last colour without reading past it.
  size_t i = std::min(static_cast<size_t>(t), colorOverLifetime.size() - 2);
  return p.startColor * glm::mix(colorOverLifetime[i], colorOverLifetime[i + 1], t - static_cast<float>(i));
}

}  // namespace fw
