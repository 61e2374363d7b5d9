// Pair filtering, contact materials, ray and shape queries, and the controller's sweeps.
#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_internal.h"

namespace fw::detail {
namespace {

// Decides which pairs of objects Bullet may collide, sets friction and bounce on new contacts, and
// answers rays, sphere casts, overlaps and character sweeps. Each query fills a callback holding a
// QueryFilter. needsCollision first judges whole objects by their ObjectTag, then addSingleResult
// turns the hit into a ColliderRecord through RecordFor and filters that part again. The second
// check matters because a body is one compound whose parts may differ in layer. Rays pass through
// ExactRayVisitor, while sweeps and overlaps use Bullet's own world tests.
bool Moving(const ObjectTag* t) {
  return t->kind == TagKind::Body || t->kind == TagKind::Controller || t->body != nullptr;
}
bool Dynamic(const ObjectTag* t) { return t->kind == TagKind::Body && !t->body->rigidbody->isKinematic(); }

/// The record that owns the shape a contact wrapper points at (a compound child, a mesh for
/// one of its triangles, or the object's own shape).
const ColliderRecord* WrapperRecord(const btCollisionObjectWrapper* w) {
  // Climbs from the innermost wrapper outwards, so the shape closest to the contact that carries a
  // record wins. The pointer it looks for is the one RebuildShape stores on every shape it
  // finishes.
  for (const btCollisionObjectWrapper* x = w; x; x = x->m_parent)
    if (void* p = x->getCollisionShape()->getUserPointer()) return static_cast<const ColliderRecord*>(p);
  // No shape on the way up named a record. A body's tag stands for all its parts and cannot say
  // which one was touched, so only the other kinds fall back on their tag.
  const ObjectTag* t = TagOf(w->getCollisionObject());
  return t && t->kind != TagKind::Body ? t->collider : nullptr;
}

// Below this tangential speed at the contact, static friction holds it.
constexpr float kSlideSpeed = 0.1f;

// A vector too short to have a usable direction comes back as zero instead of being divided by
// almost nothing, so callers must accept a zero normal.
glm::vec3 Normalized(const glm::vec3& v) {
  float l = glm::length(v);
  return l > 1e-12f ? v / l : glm::vec3(0);
}

/// Filters shared by the queries: layer mask, triggers, and (for bodies) per-part layers.
struct QueryFilter {
  uint32_t mask = Physics::kDefaultRaycastLayers;
  bool triggers = true;
  // Compared by address. The controller's sweeps and overlap tests put their own object here,
  // because otherwise the capsule would hit itself at its starting place.
  const btCollisionObject* ignore = nullptr;

  // The coarse test, run on the broadphase proxy before any shape is examined. Objects without a
  // tag are invisible to queries, and for everything but bodies the proxy's collision group must
  // share a bit with the mask.
  bool Object(const btBroadphaseProxy* proxy) const {
    auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (o == ignore) return false;
    const ObjectTag* t = TagOf(o);
    if (!t) return false;
    if (t->kind == TagKind::Body) return true;  // parts may sit on other layers: checked per hit
    if (t->kind == TagKind::Trigger && !triggers) return false;
    return (static_cast<uint32_t>(proxy->m_collisionFilterGroup) & mask) != 0;
  }
  // The exact test, once the part is known. It reads the layer the game object has now, but the
  // trigger state recorded by Bind rather than the collider's current setting.
  bool Part(const ColliderRecord* rec) const {
    if (!rec) return false;
    if (rec->builtTrigger && !triggers) return false;
    int layer = rec->collider->gameObject()->layer();
    // Layer 3 passes a mask of 0b1010, since shifting right by three leaves 1 in the lowest bit.
    // The layer has to lie in 0 to 31 for the shift to be defined.
    return (mask >> layer) & 1u;
  }
};

// A shape part of -1 marks the index as a compound child's. With another part value the index
// counts triangles, so -1 is returned rather than letting it pass for a child.
int ChildIndexOf(const btCollisionObject* o, const btCollisionWorld::LocalShapeInfo* info) {
  const ObjectTag* t = TagOf(o);
  if (!info || !t || t->kind != TagKind::Body) return -1;
  return info->m_shapePart == -1 ? info->m_triangleIndex : -1;
}

// The counterpart for objects that are not bodies. For a body the same field may hold a child
// index, so no triangle is reported there, and plain convex shapes arrive without info and also
// give -1.
int TriangleIndexOf(const btCollisionObject* o, const btCollisionWorld::LocalShapeInfo* info) {
  const ObjectTag* t = TagOf(o);
  if (!info || !t || t->kind == TagKind::Body) return -1;
  return info->m_triangleIndex;
}

RaycastHit MakeHit(const ColliderRecord* rec, const glm::vec3& point, const glm::vec3& normal, float distance,
                   int triangle) {
  RaycastHit h;
  h.collider = rec->collider;
  h.rigidbody = BodyOf(rec);
  h.point = point;
  h.normal = normal;
  h.distance = distance;
  h.triangleIndex = triangle;
  return h;
}

// Collects hits in one of two modes: the nearest only, or everything along the ray when all is
// set. Fractions run from 0 at from to 1 at to, and length converts them, so fraction 0.25 of a 40
// unit ray is a distance of 10.
struct RayCallback final : btCollisionWorld::RayResultCallback {
  QueryFilter filter;
  btVector3 from, to;
  float length = 0;
  bool all = false;
  std::vector<std::pair<float, RaycastHit>> hits;

  bool needsCollision(btBroadphaseProxy* proxy) const override { return filter.Object(proxy); }

  // The returned fraction tells Bullet how much of the ray is still of interest. Returning
  // m_closestHitFraction unchanged rejects a hit without hiding whatever lies behind it.
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    const btCollisionObject* o = r.m_collisionObject;
    ColliderRecord* rec = RecordFor(o, ChildIndexOf(o, r.m_localShapeInfo));
    if (!filter.Part(rec)) return m_closestHitFraction;
    // A ray that starts inside a solid shape does not see that shape.
    if (rec->shape && rec->shape->isConvex() && PointInsideConvex(rec->shape.get(), ShapeWorldTransform(*rec), from))
      return m_closestHitFraction;
    btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal : o->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    // Turns the normal against the ray, so a mesh triangle struck from its back still reports a
    // normal on the side the ray came from.
    if (n.dot(to - from) > 0) n = -n;
    btVector3 p = from.lerp(to, r.m_hitFraction);
    RaycastHit h = MakeHit(rec, ToGlm(p), Normalized(ToGlm(n)), r.m_hitFraction * length,
                           TriangleIndexOf(o, r.m_localShapeInfo));
    // The closest fraction is left alone here, since lowering it would cut off the farther hits.
    // Entries therefore arrive in traversal order and RaycastAll has to sort them.
    if (all) {
      hits.emplace_back(r.m_hitFraction, h);
      return m_closestHitFraction;
    }
    // In nearest mode the list holds at most one entry, replaced whenever a closer hit arrives.
    // Raycast relies on this when it takes the front.
    hits.clear();
    hits.emplace_back(r.m_hitFraction, h);
    m_closestHitFraction = r.m_hitFraction;
    m_collisionObject = o;
    return r.m_hitFraction;
  }
};

// Sweeps a convex shape in one of two modes: best keeps the nearest blocking hit, while all
// gathers the distinct records crossed into touched. Setting solidsOnly and triggersOnly together
// would reject every object.
struct SweepCallback final : btCollisionWorld::ConvexResultCallback {
  QueryFilter filter;
  btVector3 from{0, 0, 0};
  btVector3 direction;  // to - from, not normalised
  bool solidsOnly = false;
  bool triggersOnly = false;
  bool all = false;
  SweepResult best;
  std::vector<ColliderRecord*> touched;

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    if (!filter.Object(proxy)) return false;
    const ObjectTag* t = TagOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    if (solidsOnly && t->kind == TagKind::Trigger) return false;
    if (triggersOnly && t->kind != TagKind::Trigger) return false;
    return true;
  }

  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
    const btCollisionObject* o = r.m_hitCollisionObject;
    ColliderRecord* rec = RecordFor(o, ChildIndexOf(o, r.m_localShapeInfo));
    if (!filter.Part(rec)) return m_closestHitFraction;
    if (all) {
      // One record can be reported several times, for instance once per mesh triangle, so it is
      // listed only at its first appearance. The sweep is not shortened, and later objects are
      // still visited.
      if (std::find(touched.begin(), touched.end(), rec) == touched.end()) touched.push_back(rec);
      return m_closestHitFraction;
    }
    btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal : o->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    // Face the swept shape: its centre at the time of impact lies on the open side of the
    // contact plane. (Mesh triangles report their normal by winding, whichever side we are on.)
    btVector3 centre = from + direction * r.m_hitFraction;
    // With a floor at height 0, a centre at height 1 and a normal of (0, -1, 0), the dot product
    // is -1 and the normal is turned to point up.
    if (n.dot(centre - r.m_hitPointLocal) < 0) n = -n;
    // Sliding along a surface (or leaving it) is not a hit.
    if (n.dot(direction) > -1e-4f * direction.length()) return m_closestHitFraction;
    best.hit = true;
    best.fraction = r.m_hitFraction;
    best.point = ToGlm(r.m_hitPointLocal);  // Bullet reports the point in world space here
    best.normal = Normalized(ToGlm(n));
    best.record = rec;
    best.triangleIndex = TriangleIndexOf(o, r.m_localShapeInfo);
    m_closestHitFraction = r.m_hitFraction;
    return r.m_hitFraction;
  }
};

// Serves two callers: OverlapSphere reads found, and Depenetrate reads deepest and push. Both must
// set self, because a contact may list the tested object on either side.
struct OverlapCallback final : btCollisionWorld::ContactResultCallback {
  QueryFilter filter;
  const btCollisionObject* self = nullptr;
  bool solidsOnly = false;
  bool skipDynamic = false;  // dynamic bodies get out of the way themselves
  std::vector<ColliderRecord*> found;
  // Deepest penetration seen, for the controller's recovery.
  float deepest = 0;
  // Direction that moves self out of the deepest contact. It means something only when deepest is
  // below zero, as it is not written otherwise.
  btVector3 push{0, 0, 0};

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    if (!filter.Object(proxy)) return false;
    const ObjectTag* t = TagOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    if (skipDynamic && Dynamic(t)) return false;
    return !(solidsOnly && t->kind == TagKind::Trigger);
  }

  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                           const btCollisionObjectWrapper* w1, int, int index1) override {
    bool selfIsZero = w0->getCollisionObject() == self;
    const btCollisionObject* other = selfIsZero ? w1->getCollisionObject() : w0->getCollisionObject();
    // The index must come from the other object's side of the contact, as it selects the child
    // when that object is a body.
    ColliderRecord* rec = RecordFor(other, selfIsZero ? index1 : index0);
    // A positive distance is a gap between the surfaces and is ignored. Exactly touching, at
    // distance 0, still counts as an overlap but leaves push alone.
    if (!filter.Part(rec) || cp.getDistance() > 0) return 0;
    if (std::find(found.begin(), found.end(), rec) == found.end()) found.push_back(rec);
    if (cp.getDistance() < deepest) {
      deepest = cp.getDistance();
      // Bullet's normal points from the second object towards the first. It already leads self out
      // when self is first, and has to be reversed when self is second.
      push = cp.m_normalWorldOnB * (selfIsZero ? 1.0f : -1.0f);
    }
    return 0;
  }
};

}  // namespace

// Runs for each candidate pair before Bullet does any narrow contact work. The tests go from cheap
// to specific: layers in both directions, then objects of the same body, then whether the kinds
// need a contact at all.
bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
  if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) || !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
    return false;
  const ObjectTag* t0 = TagOf(static_cast<const btCollisionObject*>(p0->m_clientObject));
  const ObjectTag* t1 = TagOf(static_cast<const btCollisionObject*>(p1->m_clientObject));
  if (!t0 || !t1) return true;
  if (t0->body && t0->body == t1->body) return false;  // a body and the triggers riding on it
  // A trigger pair needs at least one side that can move. A trigger attached to a body counts as
  // moving through its body pointer, whereas a free trigger against static geometry is dropped.
  if (t0->kind == TagKind::Trigger || t1->kind == TagKind::Trigger) return Moving(t0) || Moving(t1);
  // Solid pairs need a dynamic body on one side. Static, kinematic and controller objects make no
  // pairs among themselves, so a controller meets walls only through its sweeps and Depenetrate.
  return Dynamic(t0) || Dynamic(t1);
}

// Maps a Bullet object and child index to the collider's record. For a body without a usable
// index, or whose child carries no record, it settles for the first solid that has a shape, and
// gives null when there is none.
ColliderRecord* RecordFor(const btCollisionObject* object, int childIndex) {
  const ObjectTag* t = TagOf(object);
  if (!t) return nullptr;
  if (t->kind != TagKind::Body) return t->collider;
  const btCompoundShape& cs = *t->body->compound;
  if (childIndex >= 0 && childIndex < cs.getNumChildShapes())
    if (void* p = cs.getChildShape(childIndex)->getUserPointer()) return static_cast<ColliderRecord*>(p);
  for (ColliderRecord* s : t->body->solids)
    if (s->shape) return s;
  return nullptr;
}

// The point is moved into the shape's local space, so rotation needs no further care. Shape types
// not listed, convex hulls among them, answer false, and for those a ray starting inside is not
// filtered out.
bool PointInsideConvex(const btCollisionShape* shape, const btTransform& world, const btVector3& p) {
  constexpr float kEps = 1e-4f;
  btVector3 l = world.invXform(p);
  switch (shape->getShapeType()) {
    case BOX_SHAPE_PROXYTYPE: {
      btVector3 h = static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin();
      return std::abs(l.x()) <= h.x() + kEps && std::abs(l.y()) <= h.y() + kEps && std::abs(l.z()) <= h.z() + kEps;
    }
    case SPHERE_SHAPE_PROXYTYPE: {
      float r = static_cast<const btSphereShape*>(shape)->getRadius() + kEps;
      return l.length2() <= r * r;
    }
    case CAPSULE_SHAPE_PROXYTYPE: {
      auto* c = static_cast<const btCapsuleShape*>(shape);
      int up = c->getUpAxis();
      btVector3 q = l;
      q[up] = std::clamp(q[up], -c->getHalfHeight(), c->getHalfHeight());
      float r = c->getRadius() + kEps;
      return (l - q).length2() <= r * r;
    }
    default: return false;
  }
}

// A collider with its own object uses that object's pose. A part of a body has none, so its child
// is looked up in the compound and combined with the body's transform. A record with neither gives
// identity.
btTransform ShapeWorldTransform(const ColliderRecord& rec) {
  if (rec.object) return rec.object->getWorldTransform();
  if (rec.body && rec.shape) {
    const btCompoundShape& cs = *rec.body->compound;
    for (int i = 0; i < cs.getNumChildShapes(); ++i)
      if (cs.getChildShape(i) == rec.shape.get()) return rec.body->body->getWorldTransform() * cs.getChildTransform(i);
  }
  return btTransform::getIdentity();
}

// Velocity of the material at a world point, including the share due to rotation. A controller
// gives its own velocity, and colliders without a body count as still.
glm::vec3 PointVelocityOf(const ColliderRecord* rec, const glm::vec3& point, bool beforeStep) {
  if (!rec) return glm::vec3(0);
  if (rec->isController) return static_cast<const CharacterController*>(rec->collider)->velocity();
  const BodyRecord* b = rec->body;
  if (!b) return glm::vec3(0);
  const btRigidBody& body = *b->body;
  // The saved pre-step values are used only for dynamic bodies. A kinematic body is read from
  // Bullet either way.
  bool pre = beforeStep && !b->rigidbody->isKinematic();
  glm::vec3 v = pre ? b->preVelocity : ToGlm(body.getLinearVelocity());
  glm::vec3 w = pre ? b->preAngularVelocity : ToGlm(body.getAngularVelocity());
  glm::vec3 com = pre ? b->preCom : ToGlm(body.getCenterOfMassPosition());
  // A body turning at 2 rad/s about z, at a point 1 unit along x from its centre of mass, adds 2
  // units per second along y to the linear velocity.
  return v + glm::cross(w, point - com);
}

// Bullet calls this for contacts of objects flagged CF_CUSTOM_MATERIAL_CALLBACK, and the friction
// and restitution written here are what the solver then uses. A side without a record takes the
// default material.
bool ContactAdded(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int, const btCollisionObjectWrapper* w1,
                  int, int) {
  static const PhysicMaterial kDefault;
  const ColliderRecord* r0 = WrapperRecord(w0);
  const ColliderRecord* r1 = WrapperRecord(w1);
  const PhysicMaterial& m0 = r0 ? r0->collider->material : kDefault;
  const PhysicMaterial& m1 = r1 ? r1->collider->material : kDefault;
  glm::vec3 p = ToGlm(cp.getPositionWorldOnA());
  glm::vec3 v = PointVelocityOf(r0, p, false) - PointVelocityOf(r1, p, false);
  glm::vec3 n = ToGlm(cp.m_normalWorldOnB);
  // Removes the part of the relative velocity along the normal. For v = (3, -1, 0) and n = (0, 1,
  // 0) this leaves (3, 0, 0), whose squared speed of 9 is over the squared limit, so dynamic
  // friction applies.
  glm::vec3 tangential = v - n * glm::dot(n, v);
  bool sliding = glm::dot(tangential, tangential) > kSlideSpeed * kSlideSpeed;
  cp.m_combinedFriction =
      PhysicMaterial::Combine(sliding ? m0.dynamicFriction : m0.staticFriction, m0.frictionCombine,
                              sliding ? m1.dynamicFriction : m1.staticFriction, m1.frictionCombine);
  cp.m_combinedRestitution = PhysicMaterial::Combine(m0.bounciness, m0.bounceCombine, m1.bounciness, m1.bounceCombine);
  return true;
}

// --- queries ---------------------------------------------------------------------------

namespace {
// Normalises the direction and clamps maxDistance in place, so callers must use the changed value
// afterwards. An infinite distance is accepted and becomes kMaxRayDistance.
bool RayArgs(const glm::vec3& origin, const glm::vec3& direction, float& maxDistance, glm::vec3& dir) {
  float l = glm::length(direction);
  // Written as a negated comparison so that a NaN length is rejected too. Summing the origin's
  // components checks them together, since one NaN or infinity makes the sum non-finite.
  if (!(l > 1e-12f) || !std::isfinite(l) || !std::isfinite(origin.x + origin.y + origin.z)) return false;
  dir = direction / l;
  if (!(maxDistance > 0)) return false;  // also rejects NaN
  maxDistance = std::min(maxDistance, Physics::kMaxRayDistance);
  return true;
}

// Where a segment (local space, from f along d, fraction 0..1) enters an axis-aligned box of
// half extents h, and the outward normal of the face it enters by. A segment that starts inside
// enters nothing.
bool SegmentEntersBox(const btVector3& f, const btVector3& d, const btVector3& h, btScalar& fraction, btVector3& normal) {
  // The segment is inside the box where it is between all three pairs of faces at once, so enter
  // keeps the latest entry and leave the earliest exit. With f.x = -5, d.x = 10 and h.x = 1 the x
  // faces are crossed at 0.4 and 0.6.
  btScalar enter = 0, leave = 1;
  int axis = -1;
  btScalar side = 0;
  for (int a = 0; a < 3; ++a) {
    // Parallel to this pair of faces, where dividing would blow up. The segment either stays
    // outside them for its whole length or is not limited by them.
    if (std::abs(d[a]) < 1e-12f) {
      if (std::abs(f[a]) > h[a]) return false;
      continue;
    }
    btScalar t0 = (-h[a] - f[a]) / d[a];
    btScalar t1 = (h[a] - f[a]) / d[a];
    btScalar s = d[a] > 0 ? -1 : 1;  // the face entered first faces against the segment
    if (t0 > t1) std::swap(t0, t1);
    // Only an entry after the start picks a face. From inside the box every entry time is
    // negative, axis stays -1, and the function ends up reporting no hit.
    if (t0 > enter) {
      enter = t0;
      axis = a;
      side = s;
    }
    leave = std::min(leave, t1);
    if (enter > leave) return false;
  }
  if (axis < 0) return false;
  fraction = enter;
  normal = btVector3(0, 0, 0);
  normal[axis] = side;
  return true;
}

// Bullet casts rays at convex shapes with an iterative convex cast whose tolerance does not
// shrink with the shape: on a box hundreds of units wide (a level's ground) it reports the hit
// centimetres off or misses it. Boxes, the usual large shapes, are cut exactly here; every
// other shape goes through Bullet's own single-object ray test.
struct ExactRayVisitor final : btBroadphaseRayCallback {
  btTransform fromT, toT;
  btVector3 from, to;
  btCollisionWorld::RayResultCallback& result;

  ExactRayVisitor(const btVector3& f, const btVector3& t, btCollisionWorld::RayResultCallback& cb)
      : fromT(btQuaternion::getIdentity(), f), toT(btQuaternion::getIdentity(), t), from(f), to(t), result(cb) {
    btVector3 d = (to - from).normalized();
    // The broadphase tests node boxes with this inverse, the signs and the ray length, so all
    // three must be set before rayTest. Zero components get a huge value in place of a division by
    // zero.
    m_rayDirectionInverse = btVector3(d[0] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / d[0],
                                      d[1] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / d[1],
                                      d[2] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / d[2]);
    for (int a = 0; a < 3; ++a) m_signs[a] = m_rayDirectionInverse[a] < 0.0 ? 1u : 0u;
    m_lambda_max = d.dot(to - from);
  }

  // A child index is reported as Bullet reports compound children: part -1, index = child.
  void Box(const btCollisionObject* o, const btBoxShape& box, const btTransform& world, int child) {
    // Moving both ends into the box's space is a rigid change, so a fraction found there is
    // equally valid along the world ray.
    btVector3 f = world.invXform(from);
    btVector3 d = world.invXform(to) - f;
    btScalar fraction;
    btVector3 n;
    if (!SegmentEntersBox(f, d, box.getHalfExtentsWithMargin(), fraction, n)) return;
    if (fraction > result.m_closestHitFraction) return;
    btCollisionWorld::LocalShapeInfo info;
    info.m_shapePart = -1;
    info.m_triangleIndex = child;
    btCollisionWorld::LocalRayResult r(o, child >= 0 ? &info : nullptr, world.getBasis() * n, fraction);
    result.addSingleResult(r, true);
  }

  // Wraps the caller's callback for one compound child, adding the child index that Bullet's
  // single-object test does not know. It starts from the outer closest fraction, so hits already
  // found limit this child as well.
  struct ChildResult final : btCollisionWorld::RayResultCallback {
    btCollisionWorld::RayResultCallback& user;
    int child;
    ChildResult(btCollisionWorld::RayResultCallback& u, int i) : user(u), child(i) {
      m_closestHitFraction = u.m_closestHitFraction;
      m_flags = u.m_flags;
    }
    bool needsCollision(btBroadphaseProxy* p) const override { return user.needsCollision(p); }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
      btCollisionWorld::LocalShapeInfo info;
      info.m_shapePart = -1;
      info.m_triangleIndex = child;
      // Filled in only when empty, because a mesh child supplies its own part and triangle. The
      // info lives on this stack frame and is valid only during the forwarded call.
      if (!r.m_localShapeInfo) r.m_localShapeInfo = &info;
      btScalar out = user.addSingleResult(r, normalInWorldSpace);
      m_closestHitFraction = user.m_closestHitFraction;
      return out;
    }
  };

  bool process(const btBroadphaseProxy* proxy) override {
    // Nothing can be nearer than a hit at the very start of the ray, so the remaining objects need
    // no test.
    if (result.m_closestHitFraction == btScalar(0)) return false;
    auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
    if (!result.needsCollision(o->getBroadphaseHandle())) return true;
    const btCollisionShape* shape = o->getCollisionShape();
    const btTransform& world = o->getWorldTransform();
    if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
      Box(o, *static_cast<const btBoxShape*>(shape), world, -1);
    } else if (shape->isCompound()) {
      auto* compound = static_cast<const btCompoundShape*>(shape);
      for (int i = 0; i < compound->getNumChildShapes(); ++i) {
        const btCollisionShape* c = compound->getChildShape(i);
        btTransform childWorld = world * compound->getChildTransform(i);
        if (c->getShapeType() == BOX_SHAPE_PROXYTYPE) {
          Box(o, *static_cast<const btBoxShape*>(c), childWorld, i);
        } else {
          ChildResult forward(result, i);
          btCollisionWorld::rayTestSingle(fromT, toT, o, c, childWorld, forward);
        }
      }
    } else {
      btCollisionWorld::rayTestSingle(fromT, toT, o, shape, world, result);
    }
    return true;
  }
};

// The callback's endpoints must be set before the visitor is built, as the visitor copies them.
// Direction and distance are expected to have been through RayArgs already, since a zero-length
// ray cannot be normalised.
void CastRay(btCollisionWorld& world, RayCallback& cb, const glm::vec3& origin, const glm::vec3& dir, float maxDistance,
             uint32_t mask, bool hitTriggers, bool all) {
  cb.filter.mask = mask;
  cb.filter.triggers = hitTriggers;
  cb.from = ToBt(origin);
  cb.to = ToBt(origin + dir * maxDistance);
  cb.length = maxDistance;
  cb.all = all;
  ExactRayVisitor visitor(cb.from, cb.to, cb);
  world.getBroadphase()->rayTest(cb.from, cb.to, visitor);
}
}  // namespace

bool WorldImpl::Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance, uint32_t mask,
                        QueryTriggerInteraction triggers, RaycastHit* out) {
  glm::vec3 dir;
  if (!RayArgs(origin, direction, maxDistance, dir)) return false;
  RayCallback cb;
  CastRay(*world, cb, origin, dir, maxDistance, mask, HitsTriggers(triggers), false);
  if (cb.hits.empty()) return false;
  if (out) *out = cb.hits.front().second;
  return true;
}

std::vector<RaycastHit> WorldImpl::RaycastAll(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                                              uint32_t mask, QueryTriggerInteraction triggers) {
  glm::vec3 dir;
  std::vector<RaycastHit> out;
  if (!RayArgs(origin, direction, maxDistance, dir)) return out;
  RayCallback cb;
  CastRay(*world, cb, origin, dir, maxDistance, mask, HitsTriggers(triggers), true);
  // Sorted by fraction so that the first entry met for a collider is its nearest, which the loop
  // below depends on.
  std::stable_sort(cb.hits.begin(), cb.hits.end(), [](auto& a, auto& b) { return a.first < b.first; });
  // A mesh reports every triangle it crosses; keep the nearest per collider.
  for (auto& entry : cb.hits) {
    const RaycastHit& h = entry.second;  // clang before 16 cannot capture a structured binding
    if (std::none_of(out.begin(), out.end(), [&](const RaycastHit& o) { return o.collider == h.collider; }))
      out.push_back(h);
  }
  return out;
}

bool WorldImpl::SphereCast(const glm::vec3& origin, float radius, const glm::vec3& direction, float maxDistance,
                           uint32_t mask, QueryTriggerInteraction triggers, RaycastHit* out) {
  glm::vec3 dir;
  if (!RayArgs(origin, direction, maxDistance, dir) || !(radius > 0)) return false;
  btSphereShape sphere(radius);
  SweepCallback cb;
  cb.filter.mask = mask;
  cb.filter.triggers = HitsTriggers(triggers);
  cb.from = ToBt(origin);
  cb.direction = ToBt(dir * maxDistance);
  btTransform from(btQuaternion::getIdentity(), ToBt(origin));
  btTransform to(btQuaternion::getIdentity(), ToBt(origin + dir * maxDistance));
  world->convexSweepTest(&sphere, from, to, cb);
  if (!cb.best.hit) return false;
  // The distance is how far the sphere's centre travels before touching, not the distance to the
  // contact point. A fraction of 0.5 over 20 units gives 10.
  if (out) *out = MakeHit(cb.best.record, cb.best.point, cb.best.normal, cb.best.fraction * maxDistance,
                          cb.best.triangleIndex);
  return true;
}

std::vector<Collider*> WorldImpl::OverlapSphere(const glm::vec3& center, float radius, uint32_t mask,
                                                QueryTriggerInteraction triggers) {
  std::vector<Collider*> out;
  if (!(radius > 0)) return out;
  btSphereShape sphere(radius);
  // A temporary object that never joins the world. contactTest needs only its shape and pose, and
  // both live until the call returns.
  btCollisionObject probe;
  probe.setCollisionShape(&sphere);
  probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(center)));
  OverlapCallback cb;
  cb.filter.mask = mask;
  cb.filter.triggers = HitsTriggers(triggers);
  cb.self = &probe;
  world->contactTest(&probe, cb);
  for (ColliderRecord* r : cb.found) out.push_back(r->collider);
  // Contacts come in whatever order the broadphase visits them. Ordering by serial makes the
  // result independent of that.
  std::sort(out.begin(), out.end(), [](Collider* a, Collider* b) { return a->serial() < b->serial(); });
  return out;
}

// --- character controller support ------------------------------------------------------

glm::vec3 WorldImpl::ControllerCenter(const ColliderRecord& rec) const {
  const auto& cc = static_cast<const CharacterController&>(*rec.collider);
  return cc.transform().TransformPoint(cc.center);
}

// Builds two capsules: the controller's real one, and a sweep capsule widened by the skin. Both
// are cleared first, so a failed rebuild leaves no stale sweep shape and SweepController then
// reports no hit.
void WorldImpl::BuildControllerShapes(ColliderRecord& rec) {
  auto& cc = static_cast<CharacterController&>(*rec.collider);
  rec.shape.reset();
  rec.sweepShape.reset();
  RebuildShape(rec);
  rec.sweepSkin = cc.skinWidth;
  if (!rec.shape) return;
  auto* capsule = static_cast<btCapsuleShape*>(rec.shape.get());
  float skin = std::max(cc.skinWidth, 0.0f);
  // Bullet takes the height of the cylinder without its caps, hence twice the half height. With
  // radius 0.5, half height 0.5 and skin 0.08 the total height grows from 2 to 2.16.
  rec.sweepShape = std::make_unique<btCapsuleShape>(capsule->getRadius() + skin, 2.0f * capsule->getHalfHeight());
}

void WorldImpl::PlaceController(ColliderRecord& rec, const glm::vec3& center) {
  if (!rec.object) return;
  btTransform w(btQuaternion::getIdentity(), ToBt(center));
  rec.object->setWorldTransform(w);
  rec.object->setInterpolationWorldTransform(w);
  if (rec.inWorld) world->updateSingleAabb(rec.object.get());
}

SweepResult WorldImpl::SweepController(ColliderRecord& rec, const glm::vec3& from, const glm::vec3& to) {
  SweepResult none;
  glm::vec3 d = to - from;
  // A move this short has no usable direction for the hit test, so it counts as unobstructed.
  if (!rec.sweepShape || glm::dot(d, d) < 1e-14f) return none;
  int layer = rec.collider->gameObject()->layer();
  SweepCallback cb;
  cb.filter.mask = layerMasks[static_cast<size_t>(layer)];
  cb.filter.triggers = false;
  cb.filter.ignore = rec.object.get();
  cb.solidsOnly = true;
  cb.from = ToBt(from);
  cb.direction = ToBt(d);
  world->convexSweepTest(rec.sweepShape.get(), btTransform(btQuaternion::getIdentity(), ToBt(from)),
                         btTransform(btQuaternion::getIdentity(), ToBt(to)), cb);
  return cb.best;
}

// Pushes the capsule out of solid geometry in at most four passes, each resolving only the deepest
// contact. It also leaves the collision object at the returned centre.
glm::vec3 WorldImpl::Depenetrate(ColliderRecord& rec, const glm::vec3& center) {
  if (!rec.object) return center;
  int layer = rec.collider->gameObject()->layer();
  glm::vec3 c = center;
  for (int i = 0; i < 4; ++i) {
    PlaceController(rec, c);
    OverlapCallback cb;
    cb.filter.mask = layerMasks[static_cast<size_t>(layer)];
    cb.filter.triggers = false;
    cb.filter.ignore = rec.object.get();
    cb.self = rec.object.get();
    cb.solidsOnly = true;
    cb.skipDynamic = true;
    world->contactTest(rec.object.get(), cb);
    // Penetration under a thousandth of a unit is tolerated. Something 0.05 deep is moved 0.051
    // along push, just clear of the surface.
    if (cb.deepest > -1e-3f) break;
    c += ToGlm(cb.push) * (-cb.deepest + 1e-3f);
  }
  // The last pass may have moved the centre after the object was placed, so the object is set once
  // more to match the result.
  PlaceController(rec, c);
  return c;
}

void WorldImpl::CollectSweptTriggers(ColliderRecord& rec, const glm::vec3& from, const glm::vec3& to) {
  glm::vec3 d = to - from;
  // Uses the real capsule, not the one widened by the skin, so a trigger must be reached by the
  // body itself.
  auto* shape = dynamic_cast<btConvexShape*>(rec.shape.get());
  if (!shape || glm::dot(d, d) < 1e-14f) return;
  int layer = rec.collider->gameObject()->layer();
  SweepCallback cb;
  cb.filter.mask = layerMasks[static_cast<size_t>(layer)];
  cb.filter.triggers = true;
  cb.filter.ignore = rec.object.get();
  cb.triggersOnly = true;
  cb.all = true;
  cb.from = ToBt(from);
  cb.direction = ToBt(d);
  world->convexSweepTest(shape, btTransform(btQuaternion::getIdentity(), ToBt(from)),
                         btTransform(btQuaternion::getIdentity(), ToBt(to)), cb);
  for (ColliderRecord* t : cb.touched) {
    Collider& a = *rec.collider;
    Collider& b = *t->collider;
    // The smaller serial always goes first, so a pair has the same key whichever side it was found
    // from. The stored colliders follow the same order.
    PairKey key = a.serial() < b.serial() ? PairKey{a.serial(), b.serial()} : PairKey{b.serial(), a.serial()};
    TriggerPair pair = a.serial() < b.serial() ? TriggerPair{Ref<Collider>(&a), Ref<Collider>(&b)}
                                               : TriggerPair{Ref<Collider>(&b), Ref<Collider>(&a)};
    sweptTriggers.emplace(key, pair);
  }
}

}  // namespace fw::detail
