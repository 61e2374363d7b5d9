#pragma once
// Shared by the physics sources only: the Bullet side of the components and the world's state.
// Nothing outside src/engine/physics includes this header.
#include <array>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/collider.h"
#include "engine/physics/collision.h"
#include "engine/physics/configurable_joint.h"
#include "engine/physics/query_trigger_interaction.h"
#include "engine/physics/raycast_hit.h"
#include "engine/physics/rigidbody.h"

namespace fw {
class Engine;
class Transform;
}  // namespace fw

namespace fw::detail {

inline btVector3 ToBt(const glm::vec3& v) { return btVector3(v.x, v.y, v.z); }
inline glm::vec3 ToGlm(const btVector3& v) { return glm::vec3(v.x(), v.y(), v.z()); }
inline btQuaternion ToBt(const glm::quat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline glm::quat ToGlm(const btQuaternion& q) { return glm::quat(q.w(), q.x(), q.y(), q.z()); }
inline btTransform MakeTransform(const glm::vec3& p, const glm::quat& q) { return btTransform(ToBt(q), ToBt(p)); }

/// Changes whenever the world pose of t may have changed: any local pose or parent change on
/// the chain from t up to (not including) stopAt.
uint64_t PoseSignature(const Transform& t, const Transform* stopAt = nullptr);

class WorldImpl;
struct BodyRecord;
struct ColliderRecord;

/// The last two physics poses (world space) of a transform that physics moves, and while a
/// drawn pose is written into the transform, the simulated local pose to put back.
struct PoseHistory {
  glm::vec3 previousPosition{0};
  glm::vec3 position{0};
  glm::quat previousRotation{1, 0, 0, 0};
  glm::quat rotation{1, 0, 0, 0};
  uint64_t steppedVersion = 0;  ///< the transform's version right after the last step
  bool valid = false;
  bool written = false;
  bool signatureWasCurrent = false;  ///< the record's pose signature matched before the write
  bool resync = false;               ///< put back: its signature is refreshed once all are back
  glm::vec3 savedLocalPosition{0};
  glm::quat savedLocalRotation{1, 0, 0, 0};
  uint64_t writtenVersion = 0;
};

enum class TagKind { Static, Trigger, Body, Controller };

/// The user pointer of every Bullet collision object we create.
struct ObjectTag {
  TagKind kind = TagKind::Static;
  ColliderRecord* collider = nullptr;  ///< Static, Trigger and Controller objects
  BodyRecord* body = nullptr;          ///< Body objects, and triggers that ride on a body
};

/// The Bullet side of one Collider (or CharacterController). It watches the collider's object,
/// so that a static collider is looked at only in the steps after something about it changed.
struct ColliderRecord final : ObjectWatcher {
  void OnObjectChanged(GameObject&) override;

  Collider* collider = nullptr;
  WorldImpl* impl = nullptr;
  bool isController = false;
  bool bound = false;
  bool inWorld = false;
  bool builtTrigger = false;
  bool stepped = false;  ///< in the world's list of colliders checked every step
  bool queued = false;   ///< in the world's list of static colliders changed since the last step
  int layer = -1;
  uint64_t poseSig = 0;
  uint64_t relSig = 0;  ///< compound children: pose relative to the body
  uint64_t scaleSig = 0;  ///< the whole chain's signature when the world scale was last read
  BodyRecord* body = nullptr;  ///< the body whose compound holds this solid, or the body a trigger rides on

  // What the current shape was built from; a difference means a rebuild.
  ColliderShape built;
  glm::vec3 builtScale{1};
  bool hasShape = false;

  std::unique_ptr<btCollisionShape> shape;  ///< null while the shape data is unusable
  // Mesh colliders keep the triangle data alive for Bullet, which reads it in place.
  std::shared_ptr<const MeshData> meshData;
  std::unique_ptr<btTriangleIndexVertexArray> meshArray;
  std::unique_ptr<btBvhTriangleMeshShape> meshBase;

  /// Own object: a static solid, a trigger or a controller capsule. Solids of a body live in
  /// the body's compound instead.
  std::unique_ptr<btCollisionObject> object;
  ObjectTag tag;

  // Controller only: the capsule grown by the skin width, used for its sweeps.
  std::unique_ptr<btConvexShape> sweepShape;
  float sweepSkin = -1;

  bool warnedMesh = false;
  PoseHistory pose;  ///< controllers only
};

/// The Bullet side of one Rigidbody.
struct BodyRecord {
  Rigidbody* rigidbody = nullptr;
  WorldImpl* impl = nullptr;
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btEmptyShape> placeholder;  ///< keeps a body without solids simulating
  std::unique_ptr<btRigidBody> body;
  ObjectTag tag;
  std::vector<ColliderRecord*> solids;
  std::vector<ColliderRecord*> triggers;
  glm::vec3 com{0};  ///< centre of mass in the transform's space, unscaled
  glm::vec3 inertia{1};
  int layer = -1;
  bool inWorld = false;
  uint64_t poseSig = 0;
  bool massDirty = false;
  float dampingDt = -1;
  float dampingDrag = -1;
  float dampingAngularDrag = -1;
  // Taken before each step, for the impact speed of new contacts.
  glm::vec3 preVelocity{0};
  glm::vec3 preAngularVelocity{0};
  glm::vec3 preCom{0};
  bool wasActive = false;
  PoseHistory pose;
};

/// The Bullet side of one ConfigurableJoint.
struct JointRecord {
  ConfigurableJoint* joint = nullptr;
  WorldImpl* impl = nullptr;
  BodyRecord* a = nullptr;
  BodyRecord* b = nullptr;  ///< null: fixed to the world
  ObjectId builtFor;        ///< the connectedBody the constraint was built for
  std::unique_ptr<btGeneric6DofSpring2Constraint> constraint;
  btJointFeedback feedback;
  bool framesValid = false;
  // Joint frames in the transform spaces of the two bodies (or world space for B without a body).
  glm::vec3 frameAPos{0};
  glm::quat frameARot{1, 0, 0, 0};
  glm::vec3 frameBPos{0};
  glm::quat frameBRot{1, 0, 0, 0};
};

/// Rejects pairs the layer matrix forbids, and pairs where nothing can happen (two static
/// solids, two kinematic solids, a static trigger next to a static solid).
struct PairFilter final : btOverlapFilterCallback {
  bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override;
};

/// A pair of colliders, ordered by serial so that event order never depends on Bullet.
struct PairKey {
  uint64_t a = 0;
  uint64_t b = 0;
  auto operator<=>(const PairKey&) const = default;
};

struct TriggerPair {
  Ref<Collider> a;
  Ref<Collider> b;
};

struct ContactData {
  Ref<Collider> a;
  Ref<Collider> b;
  std::vector<ContactPoint> points;  ///< normals point from b to a
  glm::vec3 impulseOnA{0};
  glm::vec3 relativeVelocity{0};  ///< a minus b at the first point, before the step
  bool haveVelocity = false;
};

struct SweepResult {
  bool hit = false;
  float fraction = 1;
  glm::vec3 point{0};
  glm::vec3 normal{0, 1, 0};
  ColliderRecord* record = nullptr;
  int triangleIndex = -1;
};

/// Bullet's dynamics world, with the contacts its collision pass hands the solver cleaned first.
class DynamicsWorld final : public btDiscreteDynamicsWorld {
 public:
  using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
  void performDiscreteCollisionDetection() override;
};

/// Drops every contact point of a sphere that no longer lies straight down the contact normal
/// from the sphere's centre (see the definition for why). Returns how many went.
int DropStaleSphereContacts(btDispatcher& dispatcher);

class WorldImpl {
 public:
  explicit WorldImpl(Engine& engine);
  ~WorldImpl();
  WorldImpl(const WorldImpl&) = delete;
  WorldImpl& operator=(const WorldImpl&) = delete;

  Engine& engine;
  std::unique_ptr<btDefaultCollisionConfiguration> config;
  std::unique_ptr<btCollisionDispatcher> dispatcher;
  std::unique_ptr<btDbvtBroadphase> broadphase;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
  std::unique_ptr<DynamicsWorld> world;
  PairFilter filter;

  std::array<uint32_t, 32> layerMasks{};
  bool queriesHitTriggers = true;
  glm::vec3 gravity{0, -9.81f, 0};
  bool stepping = false;

  std::vector<std::unique_ptr<ColliderRecord>> colliders;  ///< colliders and controllers
  /// Controllers and the colliders of bodies, which move with every step: looked at each step.
  /// Static colliders are not, unless they are in `changed`.
  std::vector<ColliderRecord*> stepped;
  std::vector<ColliderRecord*> changed;
  std::vector<std::unique_ptr<BodyRecord>> bodies;
  std::vector<std::unique_ptr<JointRecord>> joints;

  std::vector<std::pair<PairKey, TriggerPair>> triggerPairs;  ///< overlaps at the last step, by key
  std::vector<PairKey> contactPairs;                          ///< touching pairs at the last step, sorted
  std::map<PairKey, TriggerPair> sweptTriggers;  ///< triggers controllers swept through since the last step

  /// One touching contact point as the dispatch gathers them, before grouping by pair.
  struct RawContact {
    PairKey key;
    ColliderRecord* a = nullptr;  ///< the pair's lower serial
    ColliderRecord* b = nullptr;
    ContactPoint point;
    glm::vec3 impulseOnA{0};
    uint32_t order = 0;  ///< Bullet's order, the tie-break within a pair
  };
  // The dispatch's buffers, kept from step to step so that a step with the same contacts as the
  // last allocates nothing.
  std::vector<RawContact> scratchPoints;
  std::vector<std::pair<PairKey, TriggerPair>> scratchOverlaps;
  std::vector<ContactData> scratchContacts;
  std::vector<PairKey> scratchTouching;

  // Registration.
  void AddCollider(Collider& c, bool isController);
  void RemoveCollider(Collider& c);
  void AddBody(Rigidbody& rb);
  void RemoveBody(Rigidbody& rb);
  void AddJoint(ConfigurableJoint& j);
  void RemoveJoint(ConfigurableJoint& j);

  void Bind(ColliderRecord& rec);
  void Unbind(ColliderRecord& rec);
  BodyRecord* OwningBody(const Collider& c) const;
  bool RebuildShape(ColliderRecord& rec);
  void CreateOwnObject(ColliderRecord& rec);
  void AddOwnObject(ColliderRecord& rec);
  void RemoveOwnObject(ColliderRecord& rec);
  void PlaceOwnObject(ColliderRecord& rec);
  void AddBodyToWorld(BodyRecord& b);
  void RemoveBodyFromWorld(BodyRecord& b);
  void ReaddAll();
  void RecomputeMass(BodyRecord& b);
  void ApplyBodyFlags(BodyRecord& b);
  void ApplyConstraints(BodyRecord& b);
  void PlaceBodyFromTransform(BodyRecord& b, bool teleport);
  void WriteBodyToTransform(BodyRecord& b);
  void UpdateJointFrames(JointRecord& j);
  bool BuildJoint(JointRecord& j);
  void DestroyConstraint(JointRecord& j);
  void ConfigureJointLimits(JointRecord& j);
  void ComputeJointFrames(JointRecord& j);
  void RefreshJointsOf(BodyRecord& b);
  /// Rebuilds a joint whose connectedBody field no longer names the body it holds.
  void CheckJointTarget(JointRecord& j);

  // Stepping.
  void Step(float dt);
  void SyncBeforeStep(float dt);
  void SyncController(ColliderRecord& rec);
  void SyncCollider(ColliderRecord& rec);
  /// The collider's shape, flag, pose or layer may have changed: look at it at the next step.
  void MarkChanged(ColliderRecord& rec);
  /// Puts the record in `stepped` or takes it out, after binding decided what it is.
  void UpdateStepped(ColliderRecord& rec);
  void WriteBack();
  void DispatchEvents();

  // Queries.
  bool Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance, uint32_t mask,
               QueryTriggerInteraction triggers, RaycastHit* out);
  std::vector<RaycastHit> RaycastAll(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                                     uint32_t mask, QueryTriggerInteraction triggers);
  bool SphereCast(const glm::vec3& origin, float radius, const glm::vec3& direction, float maxDistance, uint32_t mask,
                  QueryTriggerInteraction triggers, RaycastHit* out);
  std::vector<Collider*> OverlapSphere(const glm::vec3& center, float radius, uint32_t mask,
                                       QueryTriggerInteraction triggers);
  bool HitsTriggers(QueryTriggerInteraction q) const {
    return q == QueryTriggerInteraction::UseGlobal ? queriesHitTriggers : q == QueryTriggerInteraction::Collide;
  }

  // Character controller support.
  SweepResult SweepController(ColliderRecord& rec, const glm::vec3& from, const glm::vec3& to);
  glm::vec3 Depenetrate(ColliderRecord& rec, const glm::vec3& center);
  void CollectSweptTriggers(ColliderRecord& rec, const glm::vec3& from, const glm::vec3& to);
  void PlaceController(ColliderRecord& rec, const glm::vec3& center);
  void BuildControllerShapes(ColliderRecord& rec);
  glm::vec3 ControllerCenter(const ColliderRecord& rec) const;

  int GroupOf(int layer) const { return static_cast<int>(1u << layer); }
  int MaskOf(int layer) const { return static_cast<int>(layerMasks[static_cast<size_t>(layer)]); }
};

/// The collider a contact or query result refers to: the object's own collider, or for a
/// body the compound child at childIndex.
ColliderRecord* RecordFor(const btCollisionObject* object, int childIndex);
const ObjectTag* TagOf(const btCollisionObject* object);
/// True when p lies inside (or on) a box, sphere or capsule collider's shape.
bool PointInsideConvex(const btCollisionShape* shape, const btTransform& world, const btVector3& p);
/// The world transform of a collider's shape (its own object's, or its compound child's).
btTransform ShapeWorldTransform(const ColliderRecord& rec);
/// The collider's world-space velocity at a point (zero for static colliders).
glm::vec3 PointVelocityOf(const ColliderRecord* rec, const glm::vec3& point, bool beforeStep);
Rigidbody* BodyOf(const ColliderRecord* rec);

}  // namespace fw::detail
