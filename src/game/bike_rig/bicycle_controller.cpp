/*
 * Turns keyboard, screen or recorded input into forces on a frame and two wheel bodies, and poses
 * the visible parts to match. On rendered frames ReadInput fills the smoothed axes and the sprint,
 * hop and wheelie states, and BunnyHop acts on the hop. On physics steps PhysicsStep takes those
 * members and steers, drives and leans the rig. Start must first find the bodies, joints and
 * curves; if one is missing, or a body's motion turns non-finite, Disable ends the ride. Recording
 * and playback share one ride clock, which ReadInput advances.
 */
#include "game/bike_rig/bicycle_controller.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include <SDL_scancode.h>
#include <glm/gtx/quaternion.hpp>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/configurable_joint.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/sphere_collider.h"
#include "game/bike_rig/mobile_button_handler.h"
#include "game/bike_rig/record_fields.h"
#include "game/bike_rig/rig_controls.h"
#include "game/bike_rig/touch_input.h"

using rig_records::Field;

// This reader and the four after it differ only in their lists of keys. A member added to one of
// these records is not read from scene data until it is listed here under its key.
fw::Status fw::FieldTraits<CycleGeometry>::Read(const fw::Json& j, CycleGeometry& out, const fw::FieldContext& ctx) {
  using R = CycleGeometry;
  return rig_records::Read<R>(j, out, ctx, "cycleGeometry",
                              {Field("handles", &R::handles), Field("lowerFork", &R::lowerFork),
                               Field("fWheelVisual", &R::fWheelVisual), Field("RWheel", &R::RWheel),
                               Field("crank", &R::crank), Field("lPedal", &R::lPedal), Field("rPedal", &R::rPedal),
                               Field("fGear", &R::fGear), Field("rGear", &R::rGear)});
}
fw::Status fw::FieldTraits<PedalAdjustments>::Read(const fw::Json& j, PedalAdjustments& out,
                                                   const fw::FieldContext& ctx) {
  using R = PedalAdjustments;
  return rig_records::Read<R>(j, out, ctx, "pedalAdjustments",
                              {Field("crankRadius", &R::crankRadius), Field("lPedalOffset", &R::lPedalOffset),
                               Field("rPedalOffset", &R::rPedalOffset), Field("pedalingSpeed", &R::pedalingSpeed)});
}
fw::Status fw::FieldTraits<WheelFrictionSettings>::Read(const fw::Json& j, WheelFrictionSettings& out,
                                                        const fw::FieldContext& ctx) {
  using R = WheelFrictionSettings;
  return rig_records::Read<R>(j, out, ctx, "wheelFrictionSettings",
                              {Field("fPhysicMaterial", &R::fPhysicMaterial),
                               Field("rPhysicMaterial", &R::rPhysicMaterial), Field("fFriction", &R::fFriction),
                               Field("rFriction", &R::rFriction)});
}
fw::Status fw::FieldTraits<AirTimeSettings>::Read(const fw::Json& j, AirTimeSettings& out, const fw::FieldContext& ctx) {
  using R = AirTimeSettings;
  return rig_records::Read<R>(j, out, ctx, "airTimeSettings",
                              {Field("freestyle", &R::freestyle),
                               Field("airTimeRotationSensitivity", &R::airTimeRotationSensitivity),
                               Field("heightThreshold", &R::heightThreshold),
                               Field("groundSnapSensitivity", &R::groundSnapSensitivity)});
}
fw::Status fw::FieldTraits<MobileControls>::Read(const fw::Json& j, MobileControls& out, const fw::FieldContext& ctx) {
  using R = MobileControls;
  return rig_records::Read<R>(j, out, ctx, "mobileControls",
                              {Field("forward", &R::forward), Field("backward", &R::backward),
                               Field("right", &R::right), Field("left", &R::left), Field("sprint", &R::sprint),
                               Field("bHop", &R::bHop), Field("prevBHopInput", &R::prevBHopInput),
                               Field("wheelie", &R::wheelie)});
}

void BicycleController::Describe(fw::TypeBuilder<BicycleController>& t) {
  // The lower bound of 0 on the speeds matters because PhysicsStep compares them, or a cap made
  // from them, with the length of a velocity, which is never negative.
  t.Field("touchInput", &BicycleController::touchInput)
      .Field("isTouchControl", &BicycleController::isTouchControl)
      .Field("cycleGeometry", &BicycleController::cycleGeometry)
      .Field("fPhysicsWheel", &BicycleController::fPhysicsWheel)
      .Field("rPhysicsWheel", &BicycleController::rPhysicsWheel)
      .Field("wheelFrictionSettings", &BicycleController::wheelFrictionSettings)
      .Field("accelerationCurve", &BicycleController::accelerationCurve)
      .Field("steerAngle", &BicycleController::steerAngle)
      .Field("axisAngle", &BicycleController::axisAngle)
      .Field("leanCurve", &BicycleController::leanCurve)
      .Field("torque", &BicycleController::torque)
      .Field("topSpeed", &BicycleController::topSpeed, fw::AtLeast(0))
      .Field("relaxedSpeed", &BicycleController::relaxedSpeed, fw::AtLeast(0))
      .Field("reversingSpeed", &BicycleController::reversingSpeed, fw::AtLeast(0))
      .Field("centerOfMassOffset", &BicycleController::centerOfMassOffset)
      .Field("stuntMode", &BicycleController::stuntMode)
      .Field("oscillationAmount", &BicycleController::oscillationAmount)
      .Field("oscillationAffectSteerRatio", &BicycleController::oscillationAffectSteerRatio)
      .Field("pedalAdjustments", &BicycleController::pedalAdjustments)
      .Field("wheelieToggle", &BicycleController::wheelieToggle)
      .Field("groundConformity", &BicycleController::groundConformity)
      .Field("groundZ", &BicycleController::groundZ)
      .Field("inelasticCollision", &BicycleController::inelasticCollision)
      .Field("bunnyHopStrength", &BicycleController::bunnyHopStrength, fw::AtLeast(0))
      .Field("wayPointSystem", &BicycleController::wayPointSystem)
      .Field("airTimeSettings", &BicycleController::airTimeSettings)
      .Field("mobileControls", &BicycleController::mobileControls)
      .Method("Accelerate", &BicycleController::Accelerate)
      .Method("Stop", &BicycleController::Stop)
      .Method("SetMobileButtons", &BicycleController::SetMobileButtons);
}
FW_REGISTER_COMPONENT(BicycleController)

namespace {

// Measured straight down from a wheel's centre: ground within half a unit counts as touched.
constexpr float kWheelRay = 0.5f;
// Measured from one unit above the rig's origin, so the rig counts as airborne once the ground is
// more than 0.5 below that origin.
constexpr float kAirborneRay = 1.5f;
// All layers but two. The rays start inside or just above the rig, and without the rig's own layer
// masked out they could report its parts as ground.
constexpr uint32_t kGroundMask = ~((1u << BicycleController::kRigLayer) | (1u << fw::Physics::kIgnoreRaycastLayer));

glm::quat Euler(float x, float y, float z) { return fw::Transform::EulerToQuat({x, y, z}); }
bool Finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The shortest rotation taking direction `from` onto direction `to`.
glm::quat FromTo(glm::vec3 from, glm::vec3 to) {
  // Normalising a zero vector would give NaN, so a missing direction means no rotation.
  if (glm::dot(from, from) < 1e-12f || glm::dot(to, to) < 1e-12f) return glm::quat(1, 0, 0, 0);
  return glm::rotation(glm::normalize(from), glm::normalize(to));
}

}  // namespace

// Moves an axis by one frame: input i pushes it at rate s, and with no input it falls back to 0 at
// rate g without crossing over. From 0.5 with both rates at 5 and a dt of 0.02, an input of 1
// gives 0.6 and no input gives 0.4. An input of 2 doubles the rate, but the axis still ends at 1.
float BicycleController::SmoothAxis(float axis, float i, float s, float g, float dt) {
  if (i != 0) return std::clamp(axis + i * s * dt, -1.0f, 1.0f);
  const float magnitude = std::clamp(std::abs(axis) - dt * g, 0.0f, 1.0f);
  return axis < 0 ? -magnitude : magnitude;
}

// Brings an angle into the range above -180 up to and including 180: 350 becomes -10 and -190
// becomes 170. Lean and crank sums need this, because 350 and -10 are the same turn but not the
// same number.
float BicycleController::SignedAngle(float degrees) {
  float a = std::fmod(degrees, 360.0f);
  if (a > 180.0f) a -= 360.0f;
  if (a <= -180.0f) a += 360.0f;
  return a;
}

float BicycleController::speed() const {
  fw::Rigidbody* body = rb.Get();
  // Before Start has found the body, the speed reads as 0.
  return body ? glm::length(body->velocity()) : 0.0f;
}

void BicycleController::Awake() {
  // The first rig to wake keeps the shared instance; later ones, such as a ghost, leave it alone.
  if (!instance) instance = this;
  HoldPhysicsStep();
  // Only the heading survives: a rig placed tilted starts upright and level.
  const glm::vec3 e = transform().eulerAngles();
  transform().SetRotation(Euler(0, e.y, 0));
}

void BicycleController::Disable(const std::string& why) {
  fw::Log::Error("bicycle {}: {}; the rig is switched off", gameObject()->name, why);
  // Update and FixedUpdate test this flag themselves, and nothing in these methods sets it back,
  // so enabling the component again does not resume the ride.
  m_usable = false;
  SetEnabled(false);
}

bool BicycleController::CheckParts() {
  // Names are gathered before anything is reported, so one log line lists all that is missing. A
  // wheel's body and joint are asked for only when the wheel itself exists, which keeps one cause
  // from showing up as three.
  std::string missing;
  auto need = [&missing](bool ok, std::string_view what) {
    if (!ok) missing += fmt::format("{}{}", missing.empty() ? "" : ", ", what);
  };
  need(rb.Get() != nullptr, "a Rigidbody on the frame");
  need(fPhysicsWheel.Get() != nullptr, "fPhysicsWheel");
  need(rPhysicsWheel.Get() != nullptr, "rPhysicsWheel");
  if (fPhysicsWheel) {
    need(fWheelRb.Get() != nullptr, "a Rigidbody on fPhysicsWheel");
    need(fPhysicsWheelConfigJoint.Get() != nullptr, "a ConfigurableJoint on fPhysicsWheel");
  }
  if (rPhysicsWheel) {
    need(rWheelRb.Get() != nullptr, "a Rigidbody on rPhysicsWheel");
    need(rPhysicsWheelConfigJoint.Get() != nullptr, "a ConfigurableJoint on rPhysicsWheel");
  }
  need(!accelerationCurve.empty(), "keys in accelerationCurve");
  need(!steerAngle.empty(), "keys in steerAngle");
  need(!leanCurve.empty(), "keys in leanCurve");
  if (missing.empty()) return true;
  Disable("missing " + missing);
  return false;
}

void BicycleController::Start() {
  rb = gameObject()->GetComponent<fw::Rigidbody>();
  if (fw::GameObject* w = fPhysicsWheel.Get()) {
    fWheelRb = w->GetComponent<fw::Rigidbody>();
    fPhysicsWheelConfigJoint = w->GetComponent<fw::ConfigurableJoint>();
    // Friction is written to this collider on each step. One assigned in the scene data takes
    // precedence over the wheel's own.
    if (!wheelFrictionSettings.fPhysicMaterial) wheelFrictionSettings.fPhysicMaterial = w->GetComponent<fw::SphereCollider>();
  }
  if (fw::GameObject* w = rPhysicsWheel.Get()) {
    rWheelRb = w->GetComponent<fw::Rigidbody>();
    rPhysicsWheelConfigJoint = w->GetComponent<fw::ConfigurableJoint>();
    if (!wheelFrictionSettings.rPhysicMaterial) wheelFrictionSettings.rPhysicMaterial = w->GetComponent<fw::SphereCollider>();
  }
  // The code below uses the three bodies without null checks, so the parts must be confirmed
  // first.
  if (!CheckParts()) return;
  // A rig placed without its own screen controls takes the scene's (a ghost takes none: it rides
  // its recording).
  if (RigControls* screen = RigControls::instance.Get(); screen && wayPointSystem.recordingState != RecordingState::Playback) {
    // Having neither a forward nor a hop button is taken as having no screen controls at all, and
    // the whole set is replaced.
    if (!mobileControls.forward && !mobileControls.bHop) mobileControls = screen->mobileControls;
    if (!touchInput) {
      touchInput = screen->touchInput;
      isTouchControl = screen->touchSteering;
    }
    SetMobileButtons();
  }
  // A limit on angular velocity would also limit how fast the wheels can roll, and with it the
  // speed of the rig.
  for (fw::Rigidbody* body : {rb.Get(), fWheelRb.Get(), rWheelRb.Get()}) body->SetMaxAngularVelocity(fw::Rigidbody::kUnlimited);
  currentTopSpeed = topSpeed;
  // Rest poses are taken once, before anything has turned these parts. PoseVisuals applies its
  // angles on top of them, so the angles do not add up from step to step.
  if (fw::GameObject* h = cycleGeometry.handles.Get()) initialHandlesRotation = h->transform().localRotation();
  if (fw::GameObject* f = cycleGeometry.lowerFork.Get()) initialLowerForkLocalRotaion = f->transform().localRotation();
  if (fw::GameObject* v = cycleGeometry.fWheelVisual.Get(); v && v->transform().childCount() > 0)
    m_initialFWheelSpin = v->transform().GetChild(0)->localRotation();
  if (wayPointSystem.recordingState != RecordingState::Playback) {
    // A recording starts empty, whatever samples came with the scene. A playback rig reads its
    // file only when it holds no samples yet, so a ride given through StartPlayback is kept.
    wayPointSystem.Clear();
  } else if (!wayPointSystem.rideFile.empty() && wayPointSystem.sampleCount() == 0) {
    const std::string path = (std::filesystem::path(engine().settings().dataDir) / wayPointSystem.rideFile).string();
    if (fw::Status s = wayPointSystem.Load(path); !s) {
      fw::Log::Warning("bicycle {}: ride {}: {}; nothing to play back", gameObject()->name, path, s.error());
      wayPointSystem.Clear();
    }
  }
}

void BicycleController::HoldPhysicsStep() {
  // The rig is tuned at 50 steps a second. A weak device's coarser step (20 a second) makes a
  // different machine of it: its locked joints take a landing within one step, so the force
  // they report, impulse over step, drops 2.5 times and the tyre never thumps. The rig that
  // finds a coarser step keeps the 50 while it is in the scene and hands the last one back.
  float& step = engine().time().fixedDeltaTime;
  // A step as fine as the rig's, or finer, is left alone. Once held, the value equals
  // kRigPhysicsStep, so the repeated call from Update does nothing until something sets a coarser
  // step again.
  if (step <= kRigPhysicsStep) return;
  m_stepFound = step;
  step = kRigPhysicsStep;
  fw::Log::Debug("bicycle {}: physics at {} steps a second while the rig rides (was {})", gameObject()->name,
                 std::lround(1.0f / kRigPhysicsStep), std::lround(1.0f / m_stepFound));
}

void BicycleController::OnDestroy() {
  // The old step goes back only if the rig's value is still in force; a step set by others since
  // then stays. The exact comparison works because the value was assigned, not calculated.
  if (m_stepFound > 0 && engine().time().fixedDeltaTime == kRigPhysicsStep)
    engine().time().fixedDeltaTime = m_stepFound;
  m_stepFound = 0;
  // A recorded ride is kept when the scene ends: the next load can play it back as a ghost.
  if (wayPointSystem.recordingState != RecordingState::Record || wayPointSystem.rideFile.empty() || m_rideSaved) return;
  // Playback stops one sample short of the end, so a ride of fewer than two samples would have
  // nothing to play.
  if (wayPointSystem.sampleCount() < 2 || engine().settings().dataDir.empty()) return;
  const std::string path = (std::filesystem::path(engine().settings().dataDir) / wayPointSystem.rideFile).string();
  if (fw::Status s = wayPointSystem.Save(path); !s) fw::Log::Warning("bicycle {}: ride {}: {}", gameObject()->name, path, s.error());
  // Set whether or not the write succeeded: a ride gets one attempt.
  m_rideSaved = true;
}

void BicycleController::StartPlayback(WayPointSystem ride) {
  ride.recordingState = RecordingState::Playback;
  // With no file name, Start cannot load another ride over this one.
  ride.rideFile.clear();
  wayPointSystem = std::move(ride);
  // The clock goes back to the start so that sample 0 comes first. The release marker gets a value
  // no sample index reaches, so a release in the first sample still counts as new.
  m_inputFrames = 0;
  m_rideTime = 0;
  m_hopReleasePlayed = UINT64_MAX;
}

void BicycleController::Accelerate() {
  // Both the button and the touch surface are set, since isTouchControl decides which of them
  // ReadInput looks at. The push holds until Stop or until something else writes these values.
  if (MobileButtonHandler* f = mobileControls.forward.Get()) f->buttonPressed = 1;
  if (TouchInput* t = touchInput.Get()) t->forward = 1;
}

void BicycleController::Stop() {
  if (MobileButtonHandler* f = mobileControls.forward.Get()) f->buttonPressed = 0;
  sprint = false;
  if (TouchInput* t = touchInput.Get()) t->forward = 0;
}

void BicycleController::SetMobileButtons() {
  // Touch steering and the left and right buttons exclude each other, so one group is shown and
  // the other hidden. The remaining buttons are not affected.
  if (TouchInput* t = touchInput.Get()) t->gameObject()->SetActive(isTouchControl);
  for (MobileButtonHandler* b : {mobileControls.left.Get(), mobileControls.right.Get()})
    if (b) b->gameObject()->SetActive(!isTouchControl);
}

void BicycleController::Update() {
  HoldPhysicsStep();  // the device's quality settings may come after the rig
  if (!m_usable) return;
  // Input must come first because BunnyHop acts on the state it sets, and a release lasts a single
  // frame. The axes follow real time, so slow motion does not dull the controls, while the hop
  // charges in game time.
  ReadInput(time().unscaledDeltaTime);
  BunnyHop(time().deltaTime);
}

void BicycleController::ReadInput(float dt) {
  const fw::Input* input = engine().GetSystem<fw::Input>();
  const float kbH = input ? input->GetAxisRaw("Horizontal") : 0.0f;
  const float kbV = input ? input->GetAxisRaw("Vertical") : 0.0f;
  const bool sprintKey = input && input->GetKey(SDL_SCANCODE_LSHIFT);
  const bool wheelieKey = input && input->GetKey(SDL_SCANCODE_LCTRL);
  const bool space = input && input->GetKey(SDL_SCANCODE_SPACE);
  // Each axis takes one step a frame: the screen's while it gives an instruction, else the
  // keyboard's. Stepping both would let the keyboard's fall-back towards 0 eat the screen's push,
  // and a slow drag, whose sensitivity is below the keyboard's gravity, would not steer at all.
  const float steerWas = customSteerAxis, leanWas = customLeanAxis, accelerationWas = customAccelerationAxis;
  // The helpers below all start from the values saved above, so a later one replaces an earlier
  // step instead of adding to it. With steering at 0.5 and a dt of 0.02, an idle keyboard gives
  // 0.4; a screen push of 2 at sensitivity 5 then overwrites that with 0.7.
  auto keyboard = [&] {
    // Steering fills in 0.2 s and leaning in 1 s from the same key, so the bars turn well before
    // the body leans.
    customSteerAxis = SmoothAxis(steerWas, kbH, 5, 5, dt);
    customAccelerationAxis = SmoothAxis(accelerationWas, kbV, 1, 1, dt);
    customLeanAxis = SmoothAxis(leanWas, kbH, 1, 1, dt);
    rawCustomAccelerationAxis = kbV;
  };
  auto screenPush = [&](int push) {
    if (push == 0) return;
    // Doubled, a push from the screen fills the axis in half a second, where a key needs a full
    // one. Of the raw value, the physics uses only the sign.
    customAccelerationAxis = SmoothAxis(accelerationWas, 2.0f * push, 1, 1, dt);
    rawCustomAccelerationAxis = 2.0f * push;
  };
  auto screenSteer = [&](float side, float steerSensitivity, float leanSensitivity) {
    if (side == 0) return;
    customSteerAxis = SmoothAxis(steerWas, side, steerSensitivity, 5, dt);
    customLeanAxis = SmoothAxis(leanWas, side, leanSensitivity, 1, dt);
  };
  MobileControls& mc = mobileControls;
  bool played = false;
  if (isTouchControl) {
    keyboard();
    // Screen input that nobody touches leaves the keyboard's say (a desktop has both): an idle
    // screen would otherwise pull the keyboard's axes back to 0 every frame.
    if (TouchInput* t = touchInput.Get()) {
      screenPush(t->forward + t->backward);
      screenSteer(2.0f * static_cast<float>(t->right + t->left), t->steerSensitivity, t->leanSensitivity());
      sprint = t->sprint == 1 || sprintKey;
    }
  } else if (wayPointSystem.recordingState == RecordingState::Playback) {
    PlaybackInput(dt);
    played = true;
  } else {
    keyboard();
    // Buttons that nobody holds leave the keyboard's say, as on the touch surface.
    if (mc.forward && mc.backward) screenPush(mc.forward->buttonPressed + mc.backward->buttonPressed);
    if (mc.right && mc.left) screenSteer(2.0f * static_cast<float>(mc.right->buttonPressed + mc.left->buttonPressed), 5, 1);
    sprint = sprintKey || (mc.sprint && mc.sprint->buttonPressed == 1);
  }
  // Playback has already set the hop state from its sample, so the live keys must not overwrite
  // it.
  if (!played) {
    wheelieInput = wheelieKey || (mc.wheelie && mc.wheelie->buttonPressed == 1);
    // The state is 1 while space is held, -1 on the one frame after it is let go and 0 otherwise;
    // BunnyHop launches on the -1.
    int keyState = space ? 1 : (m_spaceHeld ? -1 : 0);
    m_spaceHeld = space;
    int state = keyState;
    if (MobileButtonHandler* hop = mc.bHop.Get()) {
      const int pressed = hop->buttonPressed;
      // The button gets the same edge test: presses of 1, 1, 0, 0 give 1, 1, -1, 0. A result other
      // than 0 takes precedence over the key.
      const int buttonState = (mc.prevBHopInput == 1 && pressed == 0) ? -1 : pressed;
      mc.prevBHopInput = pressed;
      if (buttonState != 0) state = buttonState;
    }
    bunnyHopInputState = state;
  }
  if (wayPointSystem.recordingState == RecordingState::Record && !isTouchControl) {
    // Samples can be several frames apart, and a release lasts one frame. It is remembered here
    // until the next sample, or a hop between two samples would be lost.
    if (bunnyHopInputState == -1) m_hopReleaseToRecord = true;
    // At least 1, because a step of 0 would never move the next slot forward and the loop below
    // would not end.
    const uint64_t step = static_cast<uint64_t>(std::max(1, wayPointSystem.frameIncrement));
    // One sample per slot of the ride clock; a slow frame that spans several fills each.
    while (m_inputFrames >= m_nextSampleFrame) {
      RecordSample();
      // With a step of 5, a frame that finds the count at 12 and slot 5 still due takes samples
      // for 5 and 10 and leaves 15 as the next.
      m_nextSampleFrame += step;
    }
  }
  // Game time: a paused game holds the ride where it is.
  m_rideTime += time().deltaTime;
  // The small margin keeps a sum of frame times that lands just under a whole frame from being
  // rounded down. As the count moves on after recording and playback, both work with the value
  // reached on the frame before.
  m_inputFrames = static_cast<uint64_t>(std::floor(m_rideTime * kRideFramesPerSecond + 1e-4));
}

void BicycleController::RecordSample() {
  const fw::Input* input = engine().GetSystem<fw::Input>();
  const glm::ivec2 axes(static_cast<int>(input ? input->GetAxisRaw("Horizontal") : 0.0f),
                        static_cast<int>(input ? input->GetAxisRaw("Vertical") : 0.0f));
  const int hop = m_hopReleaseToRecord ? -1 : bunnyHopInputState;
  m_hopReleaseToRecord = false;
  // The axes are stored raw, not smoothed: PlaybackInput runs them through SmoothAxis again, at
  // the keyboard's rates.
  wayPointSystem.Append(transform().position(), transform().rotation(), axes, sprint, hop);
}

void BicycleController::PlaybackInput(float dt) {
  WayPointSystem& w = wayPointSystem;
  const uint64_t step = static_cast<uint64_t>(std::max(1, w.frameIncrement));
  // With a step of 5, frame counts 10 to 14 all play sample 2.
  const uint64_t i = m_inputFrames / step;
  const size_t n = w.sampleCount();
  // The last sample only closes the ride: input stops one sample short of it.
  if (n == 0 || i + 1 >= n) return;
  // The share of the gap to the recorded pose closed per frame: 0.1 for a dt of 0.02 and a step of
  // 5. The recorded input still drives the physics, and this pull keeps it from drifting off the
  // ride without visible jumps.
  const float follow = std::clamp(dt * static_cast<float>(step), 0.0f, 1.0f);
  fw::Transform& t = transform();
  t.SetPosition(glm::mix(t.position(), w.bicyclePositionTransform[i], follow));
  t.SetRotation(glm::slerp(t.rotation(), w.bicycleRotationTransform[i], follow));
  const glm::ivec2 m = w.movementInstructionSet[i];
  customSteerAxis = SmoothAxis(customSteerAxis, static_cast<float>(m.x), 5, 5, dt);
  customLeanAxis = SmoothAxis(customLeanAxis, static_cast<float>(m.x), 1, 1, dt);
  customAccelerationAxis = SmoothAxis(customAccelerationAxis, static_cast<float>(m.y), 1, 1, dt);
  rawCustomAccelerationAxis = static_cast<float>(m.y);
  sprint = w.sprintInstructionSet[i];
  bunnyHopInputState = w.bHopInstructionSet[i];
  // A release is one frame's event: once for its sample, however many frames the sample spans.
  if (bunnyHopInputState == -1) {
    if (m_hopReleasePlayed == i) bunnyHopInputState = 0;
    m_hopReleasePlayed = i;
  }
}

// Keeps the rig counted as hopping for half a second after the release, which holds back the push
// on the frame and the turning of the crank during take-off.
fw::Routine BicycleController::HopTimer() {
  co_await fw::WaitForSeconds(0.5f);
  isBunnyHopping = false;
}

void BicycleController::BunnyHop(float dt) {
  if (bunnyHopInputState == 1) {
    isBunnyHopping = true;
    // The charge grows by 8 a second, but the decay at the end of the method runs on held frames
    // too. At a dt of 0.02 a held hop gains 0.16 and then keeps 84%, so it levels off at 0.84.
    bunnyHopAmount += dt * 8.0f;
  }
  if (bunnyHopInputState == -1) {
    // The timer also runs for a release in the air, which gives no jump; without it the hopping
    // state set by the hold would stay on.
    StartRoutine(HopTimer());
    if (!isAirborne) {
      if (fw::Rigidbody* body = rb.Get())
        body->AddForce(transform().up() * bunnyHopAmount * bunnyHopStrength, fw::ForceMode::VelocityChange);
    }
    bunnyHopAmount = std::clamp(bunnyHopAmount, 0.0f, 1.0f);
    return;
  }
  bunnyHopAmount = std::clamp(bunnyHopAmount + (0.0f - bunnyHopAmount) * std::clamp(dt * 8.0f, 0.0f, 1.0f), 0.0f, 1.0f);
}

void BicycleController::FixedUpdate() {
  if (!m_usable) return;
  PhysicsStep(time().fixedDeltaTime);
}

// The order matters. Steering uses the sway effect of the previous step, and the drive uses its
// airborne state. Then the crank sets the phase for SwayAndLean, whose lean and sway Airborne
// turns into the frame's roll, while WheelGrip updates the impact count that Airborne reads.
void BicycleController::PhysicsStep(float fixedDt) {
  fw::Rigidbody* body = rb.Get();
  fw::Rigidbody* fBody = fWheelRb.Get();
  fw::Rigidbody* rBody = rWheelRb.Get();
  fw::ConfigurableJoint* fJoint = fPhysicsWheelConfigJoint.Get();
  if (!body || !fBody || !rBody || !fJoint) {
    Disable("lost a body or joint while riding");
    return;
  }
  // Joints tie the three bodies together, so one bad value soon spreads to the others. All three
  // are stopped and the rig is switched off.
  for (fw::Rigidbody* b : {body, fBody, rBody}) {
    if (!Finite(b->velocity()) || !Finite(b->angularVelocity()) || !Finite(b->position())) {
      for (fw::Rigidbody* r : {body, fBody, rBody}) {
        r->SetVelocity(glm::vec3(0));
        r->SetAngularVelocity(glm::vec3(0));
      }
      Disable(fmt::format("{} moves at a non-finite velocity", b->gameObject()->name));
      return;
    }
  }
  const float v = glm::length(body->velocity());
  const glm::vec3 e = transform().eulerAngles();

  // Front wheel steering. Setting the axis takes the wheel's new heading as the joint's rest.
  const float steer = customSteerAxis * steerAngle.Evaluate(v) + oscillationSteerEffect;
  fBody->MoveRotation(Euler(e.x, e.y + steer, 0));
  fJoint->SetAxis({1, 0, 0});

  // Top speed and drive.
  const float target = sprint ? topSpeed : topSpeed * relaxedSpeed;
  // The cap glides towards its target, 2% of the gap per step at 0.02 s, so letting go of sprint
  // does not cut the drive at once. relaxedSpeed is a fraction: 0.5 of a topSpeed of 20 aims for
  // 10.
  currentTopSpeed += (target - currentTopSpeed) * std::clamp(fixedDt, 0.0f, 1.0f);
  const glm::vec3 forward = transform().forward();
  const bool pushing = !isAirborne && !isBunnyHopping;
  // The rear wheel gets its torque even in the air, but the frame is pushed only on the ground and
  // outside a hop. Above the cap neither is applied, so the rig coasts down.
  if (v < currentTopSpeed && rawCustomAccelerationAxis > 0) {
    rBody->AddTorque(transform().right() * torque * customAccelerationAxis);
    if (pushing) body->AddForce(forward * accelerationCurve.Evaluate(customAccelerationAxis));
  }
  if (v < reversingSpeed && rawCustomAccelerationAxis < 0 && pushing)
    body->AddForce(-forward * accelerationCurve.Evaluate(customAccelerationAxis) * 0.5f);
  // Motion along the frame's own forward direction tells braking from reversing. Still rolling
  // forward below reversingSpeed, both backward forces apply: where the curve gives 100, that is
  // 50 and 200 together, and 50 alone once the rig rolls back.
  const float localForward = glm::dot(body->velocity(), forward);
  isReversing = localForward < 0;
  if (rawCustomAccelerationAxis < 0 && localForward >= 0 && pushing)
    body->AddForce(-forward * accelerationCurve.Evaluate(customAccelerationAxis) * 2.0f);

  // Centre of mass.
  glm::vec3 com = centerOfMassOffset;
  if (stuntMode)
    if (auto* box = gameObject()->GetComponent<fw::BoxCollider>()) com = box->center();
  // Passed to the body only when it differs from the value last sent.
  if (com != m_appliedCom) {
    body->SetCenterOfMass(com);
    m_appliedCom = com;
  }

  PoseVisuals(v);
  CrankAndPedals(fixedDt);
  SwayAndLean(v, fixedDt);
  WheelGrip(fixedDt);
  Airborne(fixedDt);
  Wheelie();
}

void BicycleController::PoseVisuals(float v) {
  // The handlebars and fork show the pedalling sway five times as strongly as the front wheel's
  // body is steered by it.
  const float a = oscillationSteerEffect * 5.0f + customSteerAxis * steerAngle.Evaluate(v);
  if (fw::GameObject* h = cycleGeometry.handles.Get()) h->transform().SetLocalRotation(Euler(0, a, 0) * initialHandlesRotation);
  if (fw::GameObject* f = cycleGeometry.lowerFork.Get())
    f->transform().SetLocalRotation(Euler(0, a, -axisAngle * customSteerAxis) * initialLowerForkLocalRotaion);
  const float heading = glm::radians(transform().eulerAngles().y);
  xQuat = std::sin(heading);
  zQuat = std::cos(heading);
  // The visual front wheel hangs under the fork, which already carries steering and caster; its
  // spoked child spins with the rear wheel's turn about the axle, seen from the frame.
  if (fw::GameObject* fv = cycleGeometry.fWheelVisual.Get(); fv && fv->transform().childCount() > 0) {
    if (fw::Rigidbody* r = rWheelRb.Get()) {
      const glm::quat spin = glm::inverse(transform().rotation()) * r->rotation();
      fv->transform().GetChild(0)->SetLocalRotation(spin * m_initialFWheelSpin);
    }
  }
}

// Turns the crank by the rear wheel's motion while the rider pedals, and otherwise brings it to
// the resting angle chosen in Airborne. crankSpeed holds the crank's angle in degrees, not a
// speed.
void BicycleController::CrankAndPedals(float dt) {
  fw::Rigidbody* rBody = rWheelRb.Get();
  crankCurrentQuat = rBody ? fw::Transform::QuatToEuler(rBody->rotation()).x : 0.0f;
  if (customAccelerationAxis > 0 && !isAirborne && !isBunnyHopping) {
    // The wrap matters where the angle passes 360: from 359 to 1 the plain difference is 358, the
    // signed one -2. Its sign is dropped on the next line.
    const float d = SignedAngle(crankLastQuat - crankCurrentQuat);
    // The root evens out the cadence: at full push and pedalingSpeed 1, a wheel turn of 4 degrees
    // moves the crank 2, and one of 16 moves it 4.
    crankSpeed = std::fmod(crankSpeed + std::sqrt(customAccelerationAxis * std::abs(d * pedalAdjustments.pedalingSpeed)), 360.0f);
  } else if (restingCrank < std::floor(crankSpeed)) {
    // Above the rest angle the crank drops 6 degrees a step and may pass it slightly: from 104 to
    // a rest of 100 it lands on 98, and the branch below eases it up again.
    crankSpeed -= 6.0f;
  } else if (restingCrank > std::floor(crankSpeed)) {
    crankSpeed += (restingCrank - crankSpeed) * std::clamp(dt * 5.0f, 0.0f, 1.0f);
  }
  // Stored on coasting steps as well, so the first pedalled step measures one step of wheel motion
  // and the crank does not jump.
  crankLastQuat = crankCurrentQuat;
  const glm::quat crankRotation = Euler(crankSpeed, 0, 0);
  if (fw::GameObject* c = cycleGeometry.crank.Get()) c->transform().SetLocalRotation(crankRotation);
  const float r = pedalAdjustments.crankRadius;
  const float c = glm::radians(crankSpeed);
  // The left pedal runs half a turn behind the right: at angle 0 the right one is at the top and
  // the left one at the bottom. Only positions are set, so the crank's angle does not tip the
  // pedals.
  if (fw::GameObject* l = cycleGeometry.lPedal.Get())
    l->transform().SetLocalPosition(pedalAdjustments.lPedalOffset +
                                    glm::vec3(0, std::cos(c + glm::pi<float>()) * r, std::sin(c + glm::pi<float>()) * r));
  if (fw::GameObject* p = cycleGeometry.rPedal.Get())
    p->transform().SetLocalPosition(pedalAdjustments.rPedalOffset + glm::vec3(0, std::cos(c) * r, std::sin(c) * r));
  if (fw::GameObject* g = cycleGeometry.fGear.Get()) g->transform().SetLocalRotation(crankRotation);
  if (fw::GameObject* g = cycleGeometry.rGear.Get(); g && rBody) g->transform().SetRotation(rBody->rotation());
}

void BicycleController::SwayAndLean(float v, float dt) {
  const bool rising = sprint || (v > 20.0f && !isReversing) || isAirborne || isBunnyHopping;
  // The sway fades in and out over 0.9 s between a tenth and full strength, so a sprint or jump
  // does not start it with a jerk.
  pickUpSpeed = std::clamp(pickUpSpeed + (rising ? dt : -dt), 0.1f, 1.0f);
  // At rest the ratios run to their upper clamp.
  auto ratio = [v](float top) { return v > 0 ? std::clamp(top / v, 1.0f, 1.5f) : 1.5f; };
  // The ratio strengthens the sway below top speed: at a cap of 20, a speed of 16 gives 1.25, a
  // speed of 10 is held at 1.5, and 20 or more gives 1. The sine ties the sway to the crank, one
  // swing per turn.
  cycleOscillation = pickUpSpeed * oscillationAmount * ratio(currentTopSpeed) * std::sin(glm::radians(-(crankSpeed + 90.0f)));
  // Lean grows with speed and is full from 10 up; at 5 the curve counts half, so a slow rig stays
  // nearly upright.
  turnLeanAmount = std::min(v * 0.1f, 1.0f) * -leanCurve.Evaluate(customLeanAxis);
  // Applies only under forward push and reaches the front wheel on the next step.
  oscillationSteerEffect = cycleOscillation * std::clamp(customAccelerationAxis, 0.0f, 1.0f) * oscillationAffectSteerRatio * ratio(topSpeed);
}

bool BicycleController::GroundRay(const glm::vec3& origin, float maxDistance, fw::RaycastHit& out) const {
  return fw::Physics::Raycast(origin, {0, -1, 0}, out, maxDistance, kGroundMask, fw::QueryTriggerInteraction::Ignore);
}

// Detects a hard landing: the front wheel was accelerating downwards on one step and is thrown up
// at more than 200 on the next, a change of over 4 units per second within 0.02 s. The count is
// set to 30 after the clamp and falls to 15 one step later, so a thump stays in force for 16
// steps.
void BicycleController::TrackFrontWheelVelocity(const glm::vec3& velocity, float fixedDt) {
  deceleration = (velocity - lastVelocity) / fixedDt;
  lastVelocity = velocity;
  impactFrames = std::clamp(impactFrames - 1, 0, 15);
  if (deceleration.y > 200.0f && lastDeceleration.y < -1.0f) impactFrames = 30;
  lastDeceleration = deceleration;
}

void BicycleController::WheelGrip(float fixedDt) {
  auto grip = [](fw::Collider* c, glm::vec2 f) {
    if (!c) return;
    c->material.staticFriction = f.x;
    c->material.dynamicFriction = f.y;
  };
  grip(wheelFrictionSettings.fPhysicMaterial.Get(), wheelFrictionSettings.fFriction);
  grip(wheelFrictionSettings.rPhysicMaterial.Get(), wheelFrictionSettings.rFriction);
  struct Wheel {
    fw::Rigidbody* body;
    glm::vec2 friction;
  };
  for (Wheel w : {Wheel{fWheelRb.Get(), wheelFrictionSettings.fFriction}, Wheel{rWheelRb.Get(), wheelFrictionSettings.rFriction}}) {
    if (!w.body || !GroundRay(w.body->position(), kWheelRay, hit)) continue;
    // Sideways slip of a wheel on the ground dies away: the tyre holds the line it points along.
    const glm::quat q = w.body->rotation();
    glm::vec3 local = glm::inverse(q) * w.body->velocity();
    const float sum = w.friction.x + w.friction.y;
    // Friction values adding up to 4 leave a quarter of the sideways speed after a step. A sum of
    // 1 or less leaves it whole, and the test for 0 avoids the division.
    local.x *= sum > 0 ? std::clamp(1.0f / sum, 0.0f, 1.0f) : 1.0f;
    w.body->SetVelocity(q * local);
  }
  fw::Rigidbody* fBody = fWheelRb.Get();
  TrackFrontWheelVelocity(fBody->velocity(), fixedDt);
  if (inelasticCollision && impactFrames >= 1) {
    for (fw::Rigidbody* b : {fWheelRb.Get(), rWheelRb.Get()}) {
      glm::vec3 vel = b->velocity();
      // Any upward speed is turned downwards, 3 becoming -3, so a landing presses the wheels to
      // the ground instead of bouncing them off it.
      vel.y = -std::abs(vel.y);
      b->SetVelocity(vel);
    }
  }
}

void BicycleController::Airborne(float dt) {
  fw::Rigidbody* body = rb.Get();
  // The ray starts one unit up so that an origin dipping slightly into the ground still finds it.
  // If it finds nothing at all, the airborne state of the previous step stands.
  if (GroundRay(transform().position() + glm::vec3(0, 1, 0), fw::Physics::kInfinity, hit)) {
    if (hit.distance > kAirborneRay || impactFrames > 0) {
      isAirborne = true;
      // The resting angle differs between air and ground, and CrankAndPedals moves the crank there
      // when the rider is not pedalling.
      restingCrank = 100;
    } else if (isBunnyHopping) {
      restingCrank = 100;
    } else {
      isAirborne = false;
      restingCrank = 10;
    }
  }
  const glm::vec3 e = transform().eulerAngles();
  const float currentRoll = SignedAngle(e.z);
  if (groundConformity) groundZ = currentRoll;
  const float roll = turnLeanAmount + cycleOscillation + groundZ;
  // Without freestyle the roll is imposed outright. With it, the frame eases towards its pose, ten
  // times faster on the ground than in the air, where it also levels its pitch. Freestyle in stunt
  // mode leaves the rotation to the physics.
  if (!airTimeSettings.freestyle) {
    body->MoveRotation(Euler(e.x, e.y, roll));
    HoldRollRate(*body);
  } else if (!stuntMode) {
    const glm::quat now = body->rotation();
    if (isAirborne) {
      body->MoveRotation(glm::slerp(now, Euler(0, e.y, turnLeanAmount), std::clamp(dt * airTimeSettings.groundSnapSensitivity, 0.0f, 1.0f)));
    } else {
      body->MoveRotation(glm::slerp(now, Euler(e.x, e.y, roll), std::clamp(dt * 10.0f * airTimeSettings.groundSnapSensitivity, 0.0f, 1.0f)));
      HoldRollRate(*body);
    }
  }
}

void BicycleController::HoldRollRate(fw::Rigidbody& body) {
  // The roll is put where it belongs before every step, but a roll rate left on the body turns
  // it on by that rate within the step; the wheels' joints push back on every put, so the rate
  // grows step by step (after a turn, 16 rad/s within a second) and the bicycle circles on with
  // nobody steering. What the hold sets, it sets at rest.
  const glm::vec3 along = body.rotation() * glm::vec3(0, 0, 1);
  const glm::vec3 w = body.angularVelocity();
  // Removes only the part of the spin that lies along the frame's forward axis: with that axis on
  // z, (1, 2, 3) becomes (1, 2, 0), so pitch and yaw rates carry on.
  body.SetAngularVelocity(w - along * glm::dot(w, along));
}

void BicycleController::Wheelie() {
  fw::Rigidbody* body = rb.Get();
  if (!isAirborne && wheelieInput && rawCustomAccelerationAxis > 0) {
    // The raised drag steadies the frame while the nose is lifted; the other branch puts it back
    // to 1 as soon as a condition fails.
    body->SetAngularDrag(15);
    wheeliePower = wheelieToggle ? customAccelerationAxis * 150.0f : 0.0f;
    const glm::vec3 f = transform().forward();
    // The goal is a forward direction with a rise of 0.75, about 37 degrees up from level. The
    // rotation's vector part is its axis times the sine of half the angle, so the torque weakens
    // as the nose nears the goal: about 0.32 of wheeliePower from level.
    const glm::quat q = FromTo(f, glm::vec3(f.x, 0.75f, f.z));
    body->AddTorque(glm::vec3(q.x, q.y, q.z) * wheeliePower, fw::ForceMode::Acceleration);
  } else {
    body->SetAngularDrag(1);
  }
}
