// Components joining and leaving the world: their shapes, objects, bodies and mass.
#include <algorithm>
#include <cmath>
#include <numbers>

#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/physics/physics_internal.h"

namespace fw::detail {
namespace {

// Keeps Bullet's objects matched to the engine's colliders and rigidbodies as they come, go or
// change. A collider passes through Bind, which builds its shape and either hands it to the
// nearest body above it, as a child of that body's compound, or gives it a collision object of its
// own; Unbind undoes this. Changes to a body's solids end in RecomputeMass, which rebuilds the
// compound around the centre of mass and then refreshes flags, pose and joints. After a simulation
// step, WriteBack copies the poses of dynamic bodies to their Transforms. Records are held by
// unique_ptr, so the raw pointers between them survive vector growth.
static_assert(sizeof(glm::vec3) == 3 * sizeof(float), "Bullet reads mesh positions in place");

float MaxComponent(const glm::vec3& v) { return std::max(v.x, std::max(v.y, v.z)); }

// Bullet reads the arrays by raw pointer and checks nothing, so a bad mesh is stopped here. Seven
// indices fail, and so does index 4 in a mesh of 4 vertices. The reason is written to why only on
// failure.
bool ValidMesh(const MeshData& mesh, std::string& why) {
  if (mesh.positions.empty() || mesh.indices.empty()) {
    why = "it has no triangles";
    return false;
  }
  if (mesh.indices.size() % 3 != 0) {
    why = fmt::format("{} indices is not a whole number of triangles", mesh.indices.size());
    return false;
  }
  for (uint32_t i : mesh.indices)
    if (i >= mesh.positions.size()) {
      why = fmt::format("index {} is past its {} vertices", i, mesh.positions.size());
      return false;
    }
  for (const glm::vec3& p : mesh.positions)
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) {
      why = "a vertex position is not a finite number";
      return false;
    }
  return true;
}

// Volumes serve as weights for sharing a body's mass among its parts, so they matter relative to
// each other. A box with half extents (1, 0.5, 0.5) gives 8 * 0.25 = 2.
float ShapeVolume(const btCollisionShape* s) {
  switch (s->getShapeType()) {
    case BOX_SHAPE_PROXYTYPE: {
      btVector3 h = static_cast<const btBoxShape*>(s)->getHalfExtentsWithMargin();
      return 8.0f * h.x() * h.y() * h.z();
    }
    case SPHERE_SHAPE_PROXYTYPE: {
      float r = static_cast<const btSphereShape*>(s)->getRadius();
      return 4.0f / 3.0f * std::numbers::pi_v<float> * r * r * r;
    }
    case CAPSULE_SHAPE_PROXYTYPE: {
      auto* c = static_cast<const btCapsuleShape*>(s);
      float r = c->getRadius();
      // Cylinder plus two half spheres: Bullet's half height covers the straight part alone,
      // without the caps.
      return std::numbers::pi_v<float> * r * r * (2.0f * c->getHalfHeight() + 4.0f / 3.0f * r);
    }
    case CONVEX_HULL_SHAPE_PROXYTYPE: {
      btVector3 mn, mx;
      // The hull's bounding box is used as its volume, which overstates any hull that doesn't fill
      // its box.
      s->getAabb(btTransform::getIdentity(), mn, mx);
      btVector3 d = mx - mn;
      return d.x() * d.y() * d.z();
    }
    default: return 0.0f;  // concave meshes carry no mass
  }
}

// Counts ancestors, so a root has depth 0. WriteBack sorts by it.
int Depth(const Transform& t) {
  int d = 0;
  for (const Transform* p = t.parent(); p; p = p->parent()) ++d;
  return d;
}

// Destruction may be requested for the component or for its whole object; either one keeps
// RemoveBody from binding the collider again.
bool ShouldBeLive(const Collider& c) {
  return c.isActiveAndEnabled() && !c.isDestroyRequested() && !c.gameObject()->isDestroyRequested();
}

}  // namespace

const ObjectTag* TagOf(const btCollisionObject* object) {
  return object ? static_cast<const ObjectTag*>(object->getUserPointer()) : nullptr;
}

Rigidbody* BodyOf(const ColliderRecord* rec) { return rec && rec->body ? rec->body->rigidbody : nullptr; }

// --- colliders -------------------------------------------------------------------------

void WorldImpl::AddCollider(Collider& c, bool isController) {
  // A set m_physics means the collider is already registered, which makes a second add harmless.
  if (c.m_physics) return;
  auto rec = std::make_unique<ColliderRecord>();
  rec->collider = &c;
  rec->impl = this;
  rec->isController = isController;
  rec->tag.collider = rec.get();
  c.m_physics = rec.get();
  ColliderRecord& r = *rec;
  colliders.push_back(std::move(rec));
  c.gameObject()->AddWatcher(&r);
  Bind(r);
}

void WorldImpl::RemoveCollider(Collider& c) {
  ColliderRecord* rec = c.m_physics;
  if (!rec) return;
  // Unbinding comes first, while the record is still intact: it takes the shape out of the world
  // or the body's compound before erasing the record frees it.
  Unbind(*rec);
  c.gameObject()->RemoveWatcher(rec);
  if (rec->stepped) stepped.erase(std::find(stepped.begin(), stepped.end(), rec));
  if (rec->queued) changed.erase(std::find(changed.begin(), changed.end(), rec));
  c.m_physics = nullptr;
  auto it = std::find_if(colliders.begin(), colliders.end(), [rec](auto& p) { return p.get() == rec; });
  if (it != colliders.end()) colliders.erase(it);
}

// Walks from the collider's own object towards the root and returns the first rigidbody that has a
// record. A rigidbody without one is passed over, so the collider can belong to a body further up.
BodyRecord* WorldImpl::OwningBody(const Collider& c) const {
  for (const Transform* t = &c.transform(); t; t = t->parent())
    for (auto& comp : t->gameObject()->components())
      if (auto* rb = dynamic_cast<Rigidbody*>(comp.get()); rb && rb->m_physics) return rb->m_physics;
  return nullptr;
}

// Records the description and scale it was given before it tries to build. After a failure the
// shape stays null, and SyncCollider tries again once that description or scale differs, not on
// each step.
bool WorldImpl::RebuildShape(ColliderRecord& rec) {
  Collider& c = *rec.collider;
  ColliderShape s = c.shape();
  glm::vec3 scale = glm::abs(c.transform().lossyScale());
  rec.built = s;
  rec.builtScale = scale;
  rec.hasShape = true;
  // Frees from the outside in: the scaled wrapper points at meshBase, which points at meshArray,
  // which points into the mesh data.
  rec.shape.reset();
  // The unscaled tree is kept while the same mesh is in use, so a change of scale costs a new
  // wrapper and not a new tree.
  if (s.kind != ColliderShape::Kind::Mesh || s.mesh != rec.meshData) {
    rec.meshBase.reset();
    rec.meshArray.reset();
    rec.meshData.reset();
  }
  constexpr float kMin = 1e-3f;
  switch (s.kind) {
    case ColliderShape::Kind::Box: {
      // The floor of 0.001 keeps a flat or zero-scaled box from having no thickness. A half extent
      // of 0.1 gets a margin of min(0.04, 0.025) = 0.025.
      glm::vec3 half = glm::max(glm::abs(s.size * scale) * 0.5f, glm::vec3(kMin));
      auto box = std::make_unique<btBoxShape>(ToBt(half));
      // Bullet keeps the margin inside the box; a thin box needs a thinner margin.
      box->setMargin(std::min(0.04f, 0.25f * std::min(half.x, std::min(half.y, half.z))));
      rec.shape = std::move(box);
      break;
    }
    case ColliderShape::Kind::Sphere:
      rec.shape = std::make_unique<btSphereShape>(std::max(std::abs(s.radius) * MaxComponent(scale), kMin));
      break;
    case ColliderShape::Kind::Capsule: {
      int axis = std::clamp(s.direction, 0, 2);
      float axisScale = scale[axis];
      // The radius follows the larger of the two scales across the axis. With direction 1, radius
      // 0.5, height 2 and scale (1, 2, 3), r is 0.5 * 3 = 1.5 and the cylinder is 2 * 2 - 3 = 1.
      float radiusScale = std::max(scale[(axis + 1) % 3], scale[(axis + 2) % 3]);
      float r = std::max(std::abs(s.radius) * radiusScale, kMin);
      // The collider's height includes both caps while Bullet wants the straight part. A height
      // below twice the radius gives 0, which is a sphere.
      float cylinder = std::max(0.0f, std::abs(s.height) * axisScale - 2.0f * r);
      if (axis == 0) rec.shape = std::make_unique<btCapsuleShapeX>(r, cylinder);
      else if (axis == 1) rec.shape = std::make_unique<btCapsuleShape>(r, cylinder);
      else rec.shape = std::make_unique<btCapsuleShapeZ>(r, cylinder);
      break;
    }
    case ColliderShape::Kind::Mesh:
    case ColliderShape::Kind::ConvexMesh: {
      if (!s.mesh) return false;  // not assigned yet
      std::string why;
      if (!ValidMesh(*s.mesh, why)) {
        Log::Write(LogLevel::Error, c.gameObject()->name,
                   fmt::format("physics: mesh collider on \"{}\" ignored: {}", c.gameObject()->name, why));
        return false;
      }
      if (s.kind == ColliderShape::Kind::ConvexMesh) {
        auto hull = std::make_unique<btConvexHullShape>();
        // Passing false puts off the bounds update, which is then done once after the last point.
        for (const glm::vec3& p : s.mesh->positions) hull->addPoint(ToBt(p * scale), false);
        hull->recalcLocalAabb();
        hull->optimizeConvexHull();
        rec.shape = std::move(hull);
        break;
      }
      if (!rec.meshBase) {
        const MeshData& m = *s.mesh;
        btIndexedMesh part;
        part.m_numTriangles = static_cast<int>(m.indices.size() / 3);
        part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(m.indices.data());
        part.m_triangleIndexStride = 3 * static_cast<int>(sizeof(uint32_t));
        part.m_numVertices = static_cast<int>(m.positions.size());
        part.m_vertexBase = reinterpret_cast<const unsigned char*>(m.positions.data());
        part.m_vertexStride = static_cast<int>(sizeof(glm::vec3));
        part.m_indexType = PHY_INTEGER;
        part.m_vertexType = PHY_FLOAT;
        rec.meshArray = std::make_unique<btTriangleIndexVertexArray>();
        rec.meshArray->addIndexedMesh(part, PHY_INTEGER);
        rec.meshBase = std::make_unique<btBvhTriangleMeshShape>(rec.meshArray.get(), true, true);
        // Bullet holds pointers into the mesh's arrays and copies nothing, so the record keeps the
        // mesh for as long as the tree uses it.
        rec.meshData = s.mesh;
      }
      rec.shape = std::make_unique<btScaledBvhTriangleMeshShape>(rec.meshBase.get(), ToBt(glm::max(scale, glm::vec3(kMin))));
      break;
    }
  }
  // Leads from a shape back to its record, which a compound needs because its children share one
  // collision object.
  rec.shape->setUserPointer(&rec);
  return true;
}

// Needs tag.kind, body and shape to be set already, since the kind selects the flags and the body
// decides between a kinematic and a static trigger.
void WorldImpl::CreateOwnObject(ColliderRecord& rec) {
  rec.object = std::make_unique<btCollisionObject>();
  btCollisionObject& o = *rec.object;
  o.setCollisionShape(rec.shape.get());
  o.setUserPointer(&rec.tag);
  switch (rec.tag.kind) {
    case TagKind::Trigger:
      o.setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE |
                          (rec.body ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT));
      // Bullet skips a pair when both sides are inactive. A trigger that stays active goes on
      // being tested against a body that has fallen asleep inside it.
      o.forceActivationState(DISABLE_DEACTIVATION);
      break;
    case TagKind::Controller:
      o.setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
      o.forceActivationState(DISABLE_DEACTIVATION);
      break;
    default:
      o.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
      // A static object starts asleep, so its pairs with sleeping bodies cost no narrow-phase
      // work.
      o.forceActivationState(ISLAND_SLEEPING);
      break;
  }
}

void WorldImpl::PlaceOwnObject(ColliderRecord& rec) {
  if (!rec.object) return;
  Collider& c = *rec.collider;
  // A controller stays upright whatever its Transform's rotation; other colliders take the
  // rotation and the world position of their local centre.
  btTransform w = rec.isController ? btTransform(btQuaternion::getIdentity(), ToBt(ControllerCenter(rec)))
                                   : MakeTransform(c.transform().TransformPoint(rec.built.center), c.transform().rotation());
  rec.object->setWorldTransform(w);
  rec.object->setInterpolationWorldTransform(w);
  // Bounds live in the broadphase, where the object has an entry only while it is in the world.
  // Insertion works them out for an object placed earlier.
  if (rec.inWorld) world->updateSingleAabb(rec.object.get());
  rec.poseSig = PoseSignature(c.transform());
}

void WorldImpl::AddOwnObject(ColliderRecord& rec) {
  if (!rec.object || rec.inWorld) return;
  rec.layer = rec.collider->gameObject()->layer();
  // Carries the activation state chosen in CreateOwnObject across the insertion.
  int state = rec.object->getActivationState();
  world->addCollisionObject(rec.object.get(), GroupOf(rec.layer), MaskOf(rec.layer));
  rec.object->forceActivationState(state);
  rec.inWorld = true;
}

void WorldImpl::RemoveOwnObject(ColliderRecord& rec) {
  if (!rec.object || !rec.inWorld) return;
  world->removeCollisionObject(rec.object.get());
  rec.inWorld = false;
}

// Expects an unbound record. It may be called again after Unbind, and that is how a change of
// shape, scale, trigger state or owner is applied.
void WorldImpl::Bind(ColliderRecord& rec) {
  if (rec.bound) return;
  Collider& c = *rec.collider;
  rec.builtTrigger = c.isTrigger() && !rec.isController;
  if (rec.isController) {
    BuildControllerShapes(rec);
  } else {
    rec.shape.reset();
    RebuildShape(rec);
  }
  // Set even when no shape could be built. The collider then has no presence in the world but is
  // still watched, so a mesh assigned later brings it in.
  rec.bound = true;
  rec.layer = c.gameObject()->layer();
  rec.poseSig = PoseSignature(c.transform());
  if (rec.isController) {
    rec.body = nullptr;
    rec.tag.kind = TagKind::Controller;
    rec.tag.body = nullptr;
    if (rec.shape) {
      CreateOwnObject(rec);
      PlaceOwnObject(rec);
      AddOwnObject(rec);
    }
    UpdateStepped(rec);
    return;
  }
  BodyRecord* b = OwningBody(c);
  if (b && !rec.builtTrigger) {
    if (rec.shape && rec.built.kind == ColliderShape::Kind::Mesh && !b->rigidbody->isKinematic() && !rec.warnedMesh) {
      rec.warnedMesh = true;
      Log::Write(LogLevel::Warning, c.gameObject()->name,
                 fmt::format("physics: concave mesh collider on \"{}\" belongs to a dynamic body; set convex for it "
                             "to collide with static geometry",
                             c.gameObject()->name));
    }
    rec.body = b;
    rec.tag.kind = TagKind::Body;
    rec.tag.body = b;
    // A solid part gets no object of its own; RecomputeMass puts its shape into the body's
    // compound, and contacts are then made by the body.
    b->solids.push_back(&rec);
    RecomputeMass(*b);
    UpdateStepped(rec);
    return;
  }
  // A trigger on a body keeps a separate object, because it must not collide or add mass, but it
  // is listed with the body so that RemoveBody can find it.
  rec.body = rec.builtTrigger ? b : nullptr;
  if (rec.body) rec.body->triggers.push_back(&rec);
  rec.tag.kind = rec.builtTrigger ? TagKind::Trigger : TagKind::Static;
  rec.tag.body = rec.body;
  if (rec.shape) {
    CreateOwnObject(rec);
    PlaceOwnObject(rec);
    AddOwnObject(rec);
  }
  UpdateStepped(rec);
}

// Controllers and colliders on a body are checked at each step. The others wait in no list until
// MarkChanged queues them, so this must run whenever rec.body has been reassigned by Bind.
void WorldImpl::UpdateStepped(ColliderRecord& rec) {
  bool want = rec.isController || rec.body;
  if (want == rec.stepped) return;
  rec.stepped = want;
  if (want) stepped.push_back(&rec);
  else stepped.erase(std::find(stepped.begin(), stepped.end(), &rec));
}

// Leaves the shape and the place in the stepped list alone. Bind replaces the first and corrects
// the second, while RemoveCollider clears up both.
void WorldImpl::Unbind(ColliderRecord& rec) {
  if (!rec.bound) return;
  RemoveOwnObject(rec);
  rec.object.reset();
  if (BodyRecord* b = rec.body) {
    auto& list = rec.builtTrigger ? b->triggers : b->solids;
    list.erase(std::remove(list.begin(), list.end(), &rec), list.end());
    if (!rec.builtTrigger) {
      // The compound holds a raw pointer to the child, so it must let go before Bind or the
      // record's end frees the shape.
      if (rec.shape) b->compound->removeChildShape(rec.shape.get());
      RecomputeMass(*b);
    }
  }
  rec.body = nullptr;
  rec.tag.body = nullptr;
  rec.bound = false;
}

// --- bodies ----------------------------------------------------------------------------

void WorldImpl::AddBody(Rigidbody& rb) {
  if (rb.m_physics) return;
  auto rec = std::make_unique<BodyRecord>();
  rec->rigidbody = &rb;
  rec->impl = this;
  rec->tag.kind = TagKind::Body;
  rec->tag.body = rec.get();
  rec->compound = std::make_unique<btCompoundShape>(true, 0);
  rec->placeholder = std::make_unique<btEmptyShape>();
  // No motion state is given, as WriteBack copies the poses. Mass and inertia are set again by
  // RecomputeMass below.
  btRigidBody::btRigidBodyConstructionInfo info(rb.m_isKinematic ? 0.0f : rb.m_mass, nullptr, rec->compound.get(),
                                                btVector3(1, 1, 1));
  rec->body = std::make_unique<btRigidBody>(info);
  rec->body->setUserPointer(&rec->tag);
  // Must be set before the loop below, because OwningBody recognises a body by it.
  rb.m_physics = rec.get();
  BodyRecord& b = *rec;
  bodies.push_back(std::move(rec));

  // Colliders already in the world that sit on or below this body now belong to it.
  for (size_t i = 0; i < colliders.size(); ++i) {
    ColliderRecord& c = *colliders[i];
    if (c.isController || !c.bound || c.body == &b) continue;
    // The nearest body wins, so this can also take colliders away from a body higher in the
    // hierarchy. Unbind then recomputes that body's mass without them.
    if (OwningBody(*c.collider) != &b) continue;
    Unbind(c);
    Bind(c);
  }
  RecomputeMass(b);
  ApplyConstraints(b);
  if (!rb.m_isKinematic) {
    // Velocities saved by RemoveBody come back here, so switching a dynamic body off and on keeps
    // its motion. The factors come from ApplyConstraints, which has to run first.
    b.body->setLinearVelocity(ToBt(rb.m_velocity) * b.body->getLinearFactor());
    b.body->setAngularVelocity(ToBt(rb.m_angularVelocity) * b.body->getAngularFactor());
  }
  AddBodyToWorld(b);
}

void WorldImpl::RemoveBody(Rigidbody& rb) {
  BodyRecord* b = rb.m_physics;
  if (!b) return;
  rb.m_velocity = ToGlm(b->body->getLinearVelocity());
  rb.m_angularVelocity = ToGlm(b->body->getAngularVelocity());
  // Bullet constraints refer to their bodies directly, so they go before the body does.
  for (auto& j : joints)
    if (j->a == b || j->b == b) DestroyConstraint(*j);
  // Copied because the body's lists are cleared, and its record erased, before the parts are bound
  // again.
  std::vector<ColliderRecord*> parts = b->solids;
  parts.insert(parts.end(), b->triggers.begin(), b->triggers.end());
  RemoveBodyFromWorld(*b);
  for (ColliderRecord* c : parts) {
    // Take it out without recomputing this body's mass for every part.
    RemoveOwnObject(*c);
    c->object.reset();
    if (!c->builtTrigger && c->shape) b->compound->removeChildShape(c->shape.get());
    c->body = nullptr;
    c->tag.body = nullptr;
    c->bound = false;
  }
  b->solids.clear();
  b->triggers.clear();
  // With this cleared, OwningBody passes over the departing body when the parts look for a new
  // owner.
  rb.m_physics = nullptr;
  auto it = std::find_if(bodies.begin(), bodies.end(), [b](auto& p) { return p.get() == b; });
  if (it != bodies.end()) bodies.erase(it);
  // What is left becomes static (or joins a body further up), unless it is going away too.
  for (ColliderRecord* c : parts)
    if (ShouldBeLive(*c->collider)) Bind(*c);
}

void WorldImpl::AddBodyToWorld(BodyRecord& b) {
  if (b.inWorld) return;
  b.layer = b.rigidbody->gameObject()->layer();
  world->addRigidBody(b.body.get(), GroupOf(b.layer), MaskOf(b.layer));
  b.inWorld = true;
  // A kinematic body is kept from sleeping. A dynamic one enters awake, even if it was asleep
  // before being taken out and put back.
  if (b.rigidbody->m_isKinematic) b.body->forceActivationState(DISABLE_DEACTIVATION);
  else b.body->activate(true);
}

void WorldImpl::RemoveBodyFromWorld(BodyRecord& b) {
  if (!b.inWorld) return;
  world->removeRigidBody(b.body.get());
  b.inWorld = false;
}

// Bullet takes the group and mask at insertion, so objects go out and in again to pick up what
// GroupOf and MaskOf now return.
void WorldImpl::ReaddAll() {
  for (auto& c : colliders)
    if (c->inWorld) {
      RemoveOwnObject(*c);
      AddOwnObject(*c);
    }
  for (auto& b : bodies)
    if (b->inWorld) {
      RemoveBodyFromWorld(*b);
      AddBodyToWorld(*b);
    }
}

// Part poses are expressed in the body's axes and in world units, so scale is already applied. The
// order matters: centre of mass first, then children placed relative to it, then inertia, flags,
// pose and joints.
void WorldImpl::RecomputeMass(BodyRecord& b) {
  Rigidbody& rb = *b.rigidbody;
  Transform& bt = rb.transform();
  glm::vec3 bp = bt.position();
  glm::quat inv = glm::conjugate(bt.rotation());
  struct Part {
    ColliderRecord* rec;
    glm::vec3 pos;
    glm::quat rot;
    float volume;
  };
  std::vector<Part> parts;
  float totalVolume = 0;
  glm::vec3 weighted(0), plain(0);
  for (ColliderRecord* s : b.solids) {
    if (!s->shape) continue;
    Transform& ct = s->collider->transform();
    Part p{s, inv * (ct.TransformPoint(s->built.center) - bp), glm::normalize(inv * ct.rotation()),
           ShapeVolume(s->shape.get())};
    // Remembers the part's pose relative to the body. SyncCollider compares against it, so moving
    // the whole body doesn't trigger this work.
    s->relSig = PoseSignature(ct, &bt);
    totalVolume += p.volume;
    weighted += p.pos * p.volume;
    plain += p.pos;
    parts.push_back(p);
  }
  // A centre set by hand wins; otherwise it is the volume-weighted mean. Volumes 1 at x = 0 and 3
  // at x = 4 give 12 / 4 = 3. Parts without volume, such as concave meshes alone, fall back to the
  // plain mean.
  if (rb.m_centerOfMass.set) b.com = rb.m_centerOfMass.value;
  else if (totalVolume > 0) b.com = weighted / totalVolume;
  else if (!parts.empty()) b.com = plain / static_cast<float>(parts.size());
  else b.com = glm::vec3(0);

  btCompoundShape& cs = *b.compound;
  // Compares by index as well as count, since Bullet fills the gap left by a removed child with
  // the last one. A lone placeholder also fails the test when one real part arrives, as the
  // pointers differ.
  bool sameParts = !parts.empty() && cs.getNumChildShapes() == static_cast<int>(parts.size());
  for (size_t i = 0; sameParts && i < parts.size(); ++i)
    sameParts = cs.getChildShape(static_cast<int>(i)) == parts[i].rec->shape.get();
  if (sameParts) {
    // Only poses changed: moving the children keeps Bullet's contact caches for this body.
    for (size_t i = 0; i < parts.size(); ++i)
      cs.updateChildTransform(static_cast<int>(i), MakeTransform(parts[i].pos - b.com, parts[i].rot), i + 1 == parts.size());
  } else {
    while (cs.getNumChildShapes() > 0) cs.removeChildShapeByIndex(cs.getNumChildShapes() - 1);
    for (const Part& p : parts) cs.addChildShape(MakeTransform(p.pos - b.com, p.rot), p.rec->shape.get());
    // Keeps a body without usable shapes from having an empty compound; the placeholder collides
    // with nothing.
    if (parts.empty()) cs.addChildShape(btTransform::getIdentity(), b.placeholder.get());
  }

  if (rb.m_isKinematic) {
    b.body->setMassProps(0, btVector3(0, 0, 0));
    b.inertia = glm::vec3(0);
  } else {
    // Bullet takes a mass of 0 to mean static, so a dynamic body needs a small positive one.
    float m = std::max(rb.m_mass, 1e-4f);
    glm::mat3 sum(0);
    if (totalVolume <= 0) {
      sum = glm::mat3(m / 6.0f);  // a unit cube's
    } else {
      for (const Part& p : parts) {
        float pm = m * p.volume / totalVolume;
        if (pm <= 0) continue;
        btVector3 li;
        p.rec->shape->calculateLocalInertia(pm, li);
        glm::mat3 r = glm::mat3_cast(p.rot);
        glm::mat3 local = r * glm::mat3(glm::vec3(li.x(), 0, 0), glm::vec3(0, li.y(), 0), glm::vec3(0, 0, li.z())) *
                          glm::transpose(r);
        glm::vec3 d = p.pos - b.com;
        // Parallel axis theorem. In the example of volumes 1 and 3 with a total mass of 4, the
        // offsets from the centre are -3 and 1, which adds 1 * 9 + 3 * 1 = 12 about y and z and
        // nothing about x.
        local += pm * (glm::dot(d, d) * glm::mat3(1.0f) - glm::outerProduct(d, d));
        sum += local;
      }
    }
    // Bullet accepts a diagonal inertia, so the off-diagonal terms are dropped. The floor avoids a
    // zero, which Bullet would treat as no rotation about that axis.
    b.inertia = glm::max(glm::vec3(sum[0][0], sum[1][1], sum[2][2]), glm::vec3(1e-6f));
    b.body->setMassProps(m, ToBt(b.inertia));
  }
  b.body->updateInertiaTensor();
  // Runs after setMassProps, which changes the static flag, and after the compound is filled,
  // because the sweep size is read from its bounds.
  ApplyBodyFlags(b);
  PlaceBodyFromTransform(b, true);
  b.massDirty = false;
  // Bullet measures joint frames from the centre of mass, which may just have moved.
  RefreshJointsOf(b);
}

void WorldImpl::ApplyBodyFlags(BodyRecord& b) {
  Rigidbody& rb = *b.rigidbody;
  btRigidBody& body = *b.body;
  int flags = body.getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
  if (rb.m_isKinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
  else flags &= ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
  body.setCollisionFlags(flags);
  // Without this flag Bullet would overwrite the body's gravity with the world's when the body is
  // added.
  body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
  body.setGravity(rb.m_useGravity && !rb.m_isKinematic ? ToBt(gravity) : btVector3(0, 0, 0));
  // The threshold is kinetic energy per unit of mass, v * v / 2, turned into a speed: 0.005 gives
  // sqrt(0.01) = 0.1. The same number limits angular speed.
  float sleep = std::sqrt(2.0f * std::max(rb.m_sleepThreshold, 0.0f));
  body.setSleepingThresholds(sleep, sleep);
  if (rb.m_collisionDetection != CollisionDetectionMode::Discrete) {
    btVector3 mn, mx;
    b.compound->getAabb(btTransform::getIdentity(), mn, mx);
    btVector3 e = (mx - mn) * 0.5f;
    // Sweeping starts once a step moves the body further than its smallest half extent. A plate
    // 0.2 thick gets a threshold of 0.1 and a swept sphere of radius 0.08, which fits inside it.
    float smallest = std::max(0.01f, std::min(e.x(), std::min(e.y(), e.z())));
    body.setCcdMotionThreshold(smallest);
    body.setCcdSweptSphereRadius(smallest * 0.8f);
  } else {
    body.setCcdMotionThreshold(0);
  }
  // Bullet's ordinary setter doesn't replace DISABLE_DEACTIVATION, so a body that stops being
  // kinematic has to be forced back to a state from which it can sleep.
  if (rb.m_isKinematic) body.forceActivationState(DISABLE_DEACTIVATION);
  else if (body.getActivationState() == DISABLE_DEACTIVATION) body.forceActivationState(ACTIVE_TAG);
}

void WorldImpl::ApplyConstraints(BodyRecord& b) {
  RigidbodyConstraints c = b.rigidbody->m_constraints;
  using RC = RigidbodyConstraints;
  btVector3 lin(HasFlag(c, RC::FreezePositionX) ? 0 : 1, HasFlag(c, RC::FreezePositionY) ? 0 : 1,
                HasFlag(c, RC::FreezePositionZ) ? 0 : 1);
  btVector3 ang(HasFlag(c, RC::FreezeRotationX) ? 0 : 1, HasFlag(c, RC::FreezeRotationY) ? 0 : 1,
                HasFlag(c, RC::FreezeRotationZ) ? 0 : 1);
  b.body->setLinearFactor(lin);
  b.body->setAngularFactor(ang);
  // The factors affect later impulses and forces, so motion already present along a frozen axis is
  // removed here.
  b.body->setLinearVelocity(b.body->getLinearVelocity() * lin);
  b.body->setAngularVelocity(b.body->getAngularVelocity() * ang);
}

void WorldImpl::PlaceBodyFromTransform(BodyRecord& b, bool teleport) {
  Transform& t = b.rigidbody->transform();
  glm::quat q = glm::normalize(t.rotation());
  // Bullet's origin is the centre of mass, not the Transform's position. With com (0, 1, 0), a
  // position of (5, 0, 0) and a quarter turn about z, the origin is (4, 0, 0).
  btTransform w = MakeTransform(t.position() + q * b.com, q);
  b.body->setWorldTransform(w);
  // A kinematic body keeps its previous pose, from which Bullet derives its velocity.
  if (teleport || !b.rigidbody->m_isKinematic) b.body->setInterpolationWorldTransform(w);
  if (!b.rigidbody->m_isKinematic && teleport && b.inWorld) b.body->activate(true);
  if (b.inWorld) world->updateSingleAabb(b.body.get());
  b.poseSig = PoseSignature(t);
}

void WorldImpl::WriteBodyToTransform(BodyRecord& b) {
  const btTransform& w = b.body->getWorldTransform();
  glm::quat q = glm::normalize(ToGlm(w.getRotation()));
  // Inverse of PlaceBodyFromTransform: the rotated centre of mass is subtracted again, taking (4,
  // 0, 0) back to (5, 0, 0).
  b.rigidbody->transform().SetPositionAndRotation(ToGlm(w.getOrigin()) - q * b.com, q);
}

void WorldImpl::WriteBack() {
  std::vector<std::pair<int, BodyRecord*>> moved;
  for (auto& b : bodies) {
    if (!b->inWorld || b->rigidbody->m_isKinematic) continue;
    // A body that fell asleep during this step was active before it and still needs its last pose
    // written.
    if (!b->wasActive && !b->body->isActive()) continue;
    float cap = b->rigidbody->m_maxAngularVelocity;
    if (cap >= 0 && std::isfinite(cap)) {
      btVector3 w = b->body->getAngularVelocity();
      // Shortens the vector and keeps its axis: a speed of 10 with a cap of 7 is scaled by 0.7. A
      // negative or infinite cap means no limit.
      if (w.length2() > cap * cap) b->body->setAngularVelocity(w * (cap / w.length()));
    }
    moved.emplace_back(Depth(b->rigidbody->transform()), b.get());
  }
  // Parents first, so that a child's world pose is set against its parent's new one.
  std::stable_sort(moved.begin(), moved.end(), [](auto& x, auto& y) { return x.first < y.first; });
  for (auto& [d, b] : moved) WriteBodyToTransform(*b);
  // Done after all the writes, because moving a parent alters the signature of its children.
  // Signatures taken too early would look like outside changes at the next sync.
  for (auto& [d, b] : moved) b->poseSig = PoseSignature(b->rigidbody->transform());
}

}  // namespace fw::detail
