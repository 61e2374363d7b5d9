#pragma once
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/core/type_info.h"
#include "engine/render/material.h"

namespace fw {

/// A value drawn uniformly between min and max for every particle; written in scene files as
/// a number or as [min, max].
struct FloatRange {
  float min = 0, max = 0;
  FloatRange() = default;
  FloatRange(float v) : min(v), max(v) {}
  FloatRange(float a, float b) : min(a), max(b) {}
};

/// Particles emitted at once when the playback time passes `time` (seconds after Play),
/// `cycles` times `interval` apart, again on every loop.
struct ParticleBurst {
  float time = 0;
  int count = 10;
  int cycles = 1;
  float interval = 0.01f;
};

enum class ParticleShape { Cone = 0, Box = 1, Sphere = 2 };
enum class SimulationSpace { Local = 0, World = 1 };
enum class ParticleRenderMode { Billboard = 0, Stretched = 1 };
/// The cut-out of an untextured billboard particle: a soft round dot, or a hard-edged piece of
/// paper (confetti).
enum class ParticlePiece { SoftDot = 0, Rectangle = 1, Disc = 2, Triangle = 3 };

struct Particle {
  glm::vec3 position{0};  ///< in the simulation space
  glm::vec3 velocity{0};
  float age = 0;
  float lifetime = 1;
  float startSize = 1;
  glm::vec4 startColor{1};
  float rotation = 0;         ///< radians in the view plane
  float angularVelocity = 0;  ///< radians per second
  float flipPhase = 0;        ///< radians of the turn about the piece's own long axis
  float flipSpeed = 0;        ///< radians per second
  float aspect = 1;           ///< height over width
  float swayPhase = 0;        ///< radians; the sideways drift of a fluttering piece
  ParticlePiece piece = ParticlePiece::SoftDot;
};

/// Where a billboard particle's quad lies: half-extent axes in world space and the shade its
/// face takes as it turns (1 facing the camera, darker edge-on).
struct ParticleQuad {
  glm::vec3 ax{0}, ay{0};
  float shade = 1;
};

/// A CPU particle effect: rain, snow, confetti, speed lines, muzzle flashes. Emits from a
/// cone, box or sphere along the object's +Z at a rate per second (settable every frame) and
/// in bursts, moves particles with gravity in Update using game time, and draws them as
/// camera-facing quads in one batch per material. Random draws use the engine's effects
/// generator, so runs with the same seed produce the same particles and the race's own draws
/// never depend on them. Without a renderer that collects frames (headless runs, the race
/// simulator) nothing can see particles: Update and Emit do nothing.
class ParticleSystem : public Component {
  FW_COMPONENT(ParticleSystem)
 public:
  static void Describe(TypeBuilder<ParticleSystem>& t);

  float duration = 5;
  bool looping = true;
  bool playOnAwake = true;
  FloatRange startLifetime{5};
  FloatRange startSpeed{5};
  FloatRange startSize{1};
  glm::vec4 startColor{1, 1, 1, 1};
  /// Second colour: each particle's start colour is drawn between startColor and this one.
  glm::vec4 startColor2{-1, -1, -1, -1};
  float gravityModifier = 0;
  SimulationSpace simulationSpace = SimulationSpace::Local;
  int maxParticles = 1000;
  /// Particles per second while playing.
  float rateOverTime = 10;
  std::vector<ParticleBurst> bursts;
  ParticleShape shape = ParticleShape::Cone;
  float shapeAngle = 25;   ///< cone half angle, degrees
  float shapeRadius = 1;   ///< cone base or sphere radius
  glm::vec3 shapeBoxSize{1, 1, 1};
  /// Size multiplier at birth (x) and at death (y), linear in between.
  glm::vec2 sizeOverLifetime{1, 1};
  /// Colour keys spread evenly over the lifetime, multiplied with the start colour; empty: none.
  std::vector<glm::vec4> colorOverLifetime;
  ParticleRenderMode renderMode = ParticleRenderMode::Billboard;
  /// Stretched: quad length = size * lengthScale + speed * velocityScale.
  float lengthScale = 2;
  float velocityScale = 0;
  /// Optional; a "Particles" material with a texture draws textured quads, otherwise soft dots.
  MaterialPtr material;
  /// Confetti: each particle takes one colour of the palette (when not empty, instead of the
  /// start colours) and one of the pieces (when not empty, instead of soft dots).
  std::vector<glm::vec4> colorPalette;
  std::vector<ParticlePiece> pieces;
  /// Spin in the view plane, degrees at birth and degrees per second (either sign).
  FloatRange startRotation{0};
  FloatRange rotationSpeed{0};
  /// Turns about the piece's own axis, per second: the piece narrows and darkens as it turns
  /// edge-on, as paper tumbling in the air does.
  FloatRange flipSpeed{0};
  /// Height over width of each piece: 1 square, 3 a strip.
  FloatRange aspect{1};
  /// Air drag per second: velocity relaxes towards the fall speed that gravity and drag
  /// balance at, so light pieces float down instead of dropping.
  float drag = 0;
  /// Sideways flutter of a falling piece, metres per second at its widest.
  float sway = 0;

  ~ParticleSystem() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

  /// Starts (or restarts after Stop) from playback time 0.
  void Play();
  /// Stops emitting; particles alive keep flying unless clear is set.
  void Stop(bool clear = false);
  void Clear();
  /// Emits count particles now, playing or not.
  void Emit(int count);
  void SetEmissionRate(float perSecond) { rateOverTime = perSecond; }

  bool isPlaying() const { return m_playing; }
  /// Playing, or particles still alive.
  bool isAlive() const { return m_playing || !m_particles.empty(); }
  size_t particleCount() const { return m_particles.size(); }
  float playbackTime() const { return m_time; }
  const std::vector<Particle>& particles() const { return m_particles; }

  /// Advances the effect by dt seconds (Update calls it with the frame's game time).
  void Simulate(float dt);

  /// A particle's current size and colour.
  float SizeOf(const Particle& p) const;
  /// A billboard particle's quad for a camera with these right and up axes (world space).
  ParticleQuad QuadOf(const Particle& p, const glm::vec3& right, const glm::vec3& up) const;
  glm::vec4 ColorOf(const Particle& p) const;
  /// Particle positions are in world space (World) or the object's space (Local): this is
  /// the matrix that takes them to the world.
  glm::mat4 SimulationToWorld() const;

 private:
  /// A renderer collects frames: someone may draw or count the particles.
  bool Seen() const;
  void EmitOne();
  void EmitBursts(float from, float to);
  std::vector<Particle> m_particles;
  float m_time = 0;
  float m_emitAccumulator = 0;
  bool m_playing = false;
};

template <>
struct FieldTraits<FloatRange> {
  static Status Read(const Json& j, FloatRange& out, const FieldContext& ctx);
};
template <>
struct FieldTraits<ParticleBurst> {
  static Status Read(const Json& j, ParticleBurst& out, const FieldContext& ctx);
};

}  // namespace fw
