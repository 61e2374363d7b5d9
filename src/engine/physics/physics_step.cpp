// One physics step: pick up Transform changes, simulate, write poses back, send events.
#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/physics/physics_internal.h"

namespace fw::detail {
namespace {

// A contact point this close (or one that carried an impulse) counts as touching.
constexpr float kTouchDistance = 0.005f;

// The values set the order of delivery within a step: exits, then trigger enters, then collision
// enters.
enum class EventType { TriggerExit = 0, TriggerEnter = 1, CollisionEnter = 2 };

// Holds Refs and a copy of the contact, because handlers may destroy colliders while later events
// are still waiting.
struct PendingEvent {
  EventType type;
  PairKey key;
  Ref<Collider> a;
  Ref<Collider> b;
  ContactData contact;  // collision enters only
};

bool Live(const Ref<Collider>& c) {
  Collider* p = c.Get();
  return p && p->isRegistered();
}

// The lower serial goes first, so serials 7 and 3 give {3, 7} whichever way round Bullet reports
// them.
PairKey KeyOf(const Collider& x, const Collider& y) {
  return x.serial() < y.serial() ? PairKey{x.serial(), y.serial()} : PairKey{y.serial(), x.serial()};
}

TriggerPair OrderedPair(Collider& x, Collider& y) {
  return x.serial() < y.serial() ? TriggerPair{Ref<Collider>(&x), Ref<Collider>(&y)}
                                 : TriggerPair{Ref<Collider>(&y), Ref<Collider>(&x)};
}

/// The components that hear about a collider: those on its object, then those on the object
/// of its body when that is another one.
template <class F>
void Deliver(Collider& self, std::string_view what, F&& call) {
  // Gathered before any call, since a handler can add or remove components and so invalidate the
  // lists being walked.
  std::vector<Ref<Component>> targets;
  GameObject* go = self.gameObject();
  for (auto& c : go->components()) targets.emplace_back(c.get());
  if (Rigidbody* rb = self.attachedRigidbody(); rb && rb->gameObject() != go)
    for (auto& c : rb->gameObject()->components()) targets.emplace_back(c.get());
  for (auto& t : targets) {
    Component* c = t.Get();
    // Checked at the moment of the call: an earlier target may have disabled or destroyed this
    // one.
    if (c && c->isActiveAndEnabled() && !c->isDestroyRequested()) CallGuarded(*c, what, [&] { call(*c); });
  }
}

// Binary search, so the input must be sorted by key. DispatchEvents sorts the overlaps before they
// are searched or kept.
template <class V>
bool HasKey(const V& sorted, const PairKey& key) {
  auto it = std::lower_bound(sorted.begin(), sorted.end(), key, [](const auto& e, const PairKey& k) { return e.first < k; });
  return it != sorted.end() && it->first == key;
}

Collision MakeCollision(Collider& self, Collider& other, const ContactData& d, bool selfIsA) {
  Collision col;
  col.collider = &other;
  col.rigidbody = other.attachedRigidbody();
  col.gameObject = col.rigidbody ? col.rigidbody->gameObject() : other.gameObject();
  // Contact data is stored from the view of a. For b the vectors are turned round, so an impulse
  // of (0, 5, 0) on a is reported to b as (0, -5, 0).
  float sign = selfIsA ? 1.0f : -1.0f;
  col.relativeVelocity = d.relativeVelocity * sign;
  col.impulse = d.impulseOnA * sign;
  col.contacts.reserve(d.points.size());
  for (const ContactPoint& p : d.points) {
    ContactPoint cp = p;
    cp.normal = p.normal * sign;
    cp.thisCollider = &self;
    cp.otherCollider = &other;
    col.contacts.push_back(cp);
  }
  return col;
}

}  // namespace

// Order is fixed: joints are built and Transform changes applied before Bullet runs, then poses
// are written back, and events come last so that handlers see the new poses. A nested call or a dt
// of zero or less does nothing.
void WorldImpl::Step(float dt) {
  if (stepping || dt <= 0) return;
  stepping = true;
  for (auto& j : joints) {
    CheckJointTarget(*j);
    if (!j->constraint) BuildJoint(*j);
  }
  SyncBeforeStep(dt);
  // With zero substeps Bullet advances once by exactly dt, without accumulating time or
  // interpolating.
  world->stepSimulation(dt, 0);
  WriteBack();
  // Cleared before the events go out, so the flag doesn't cover the handlers.
  stepping = false;
  DispatchEvents();
}

// With a dt of zero or less this still applies shape, layer and pose changes, but skips the
// damping, the speed cap and the record of pre-step velocities.
void WorldImpl::SyncBeforeStep(float dt) {
  // Colliders first: their changes mark bodies for a mass update below. Static colliders are
  // only looked at when told of a change: a level holds hundreds that never move.
  for (size_t i = 0; i < stepped.size(); ++i) SyncCollider(*stepped[i]);
  // By index: rebinding one may tell another of a change.
  for (size_t i = 0; i < changed.size(); ++i) {
    ColliderRecord& rec = *changed[i];
    // Cleared before the sync, so a change reported during it can queue the record again. The new
    // entry lands at the end of the same list and is handled in this loop.
    rec.queued = false;
    if (!rec.stepped) SyncCollider(rec);
  }
  changed.clear();
  for (auto& bp : bodies) {
    BodyRecord& b = *bp;
    Rigidbody& rb = *b.rigidbody;
    if (b.inWorld && rb.gameObject()->layer() != b.layer) {
      RemoveBodyFromWorld(b);
      AddBodyToWorld(b);
    }
    // RecomputeMass also places the body, hence the else. A kinematic body is moved without
    // teleporting, so Bullet can derive a velocity from its last pose.
    if (b.massDirty) RecomputeMass(b);
    else if (PoseSignature(rb.transform()) != b.poseSig) PlaceBodyFromTransform(b, !rb.m_isKinematic);
    if (dt <= 0 || rb.m_isKinematic) continue;
    btRigidBody& body = *b.body;
    if (dt != b.dampingDt || rb.m_drag != b.dampingDrag || rb.m_angularDrag != b.dampingAngularDrag) {
      // Bullet scales velocity by (1 - d)^dt; we want 1 / (1 + drag * dt) per step.
      auto bulletDamping = [dt](float drag) {
        // Solves (1 - d)^dt = 1 / (1 + drag * dt) for d. With drag 1 and dt 0.5, d is 1 - 1.5^-2 =
        // 0.556, and 0.444^0.5 = 0.667 = 1 / 1.5.
        return drag <= 0 ? 0.0f : std::clamp(1.0f - std::pow(1.0f + drag * dt, -1.0f / dt), 0.0f, 1.0f);
      };
      body.setDamping(bulletDamping(rb.m_drag), bulletDamping(rb.m_angularDrag));
      b.dampingDt = dt;
      b.dampingDrag = rb.m_drag;
      b.dampingAngularDrag = rb.m_angularDrag;
    }
    float cap = rb.m_maxAngularVelocity;
    if (cap >= 0 && std::isfinite(cap)) {
      btVector3 w = body.getAngularVelocity();
      if (w.length2() > cap * cap) body.setAngularVelocity(w * (cap / w.length()));
    }
    // Taken after the cap and before the solver changes them, because contact events report the
    // speed of approach. WriteBack uses wasActive.
    b.preVelocity = ToGlm(body.getLinearVelocity());
    b.preAngularVelocity = ToGlm(body.getAngularVelocity());
    b.preCom = ToGlm(body.getCenterOfMassPosition());
    b.wasActive = body.isActive();
  }
}

// Looks for the costliest change first. A new shape, scale or trigger state means a full rebind,
// which also covers layer and pose, so it returns at once.
void WorldImpl::SyncCollider(ColliderRecord& rec) {
  if (!rec.bound) return;
  if (rec.isController) {
    SyncController(rec);
    return;
  }
  Collider& c = *rec.collider;
  ColliderShape s = c.shape();
  // The world scale is only worked out again when a transform on the chain has changed.
  // Reading the chain version also re-arms the object's watch (see Transform::MarkWorldDirty).
  uint64_t chainSig = PoseSignature(c.transform());
  glm::vec3 scale = rec.builtScale;
  if (chainSig != rec.scaleSig) {
    scale = glm::abs(c.transform().lossyScale());
    rec.scaleSig = chainSig;
  }
  if (c.isTrigger() != rec.builtTrigger || s != rec.built || scale != rec.builtScale) {
    Unbind(rec);
    Bind(rec);
    return;
  }
  if (rec.body && !rec.builtTrigger) {
    // Only marks the body, so several moved parts lead to one RecomputeMass in the body loop that
    // follows.
    if (PoseSignature(c.transform(), &rec.body->rigidbody->transform()) != rec.relSig) rec.body->massDirty = true;
    return;
  }
  if (rec.inWorld && c.gameObject()->layer() != rec.layer) {
    RemoveOwnObject(rec);
    AddOwnObject(rec);
  }
  if (chainSig != rec.poseSig) PlaceOwnObject(rec);
}

void WorldImpl::MarkChanged(ColliderRecord& rec) {
  // Stepped colliders are looked at anyway, and the queued flag keeps a record from being listed
  // twice however many changes arrive.
  if (rec.stepped || rec.queued) return;
  rec.queued = true;
  changed.push_back(&rec);
}

void ColliderRecord::OnObjectChanged(GameObject&) { impl->MarkChanged(*this); }

void WorldImpl::SyncController(ColliderRecord& rec) {
  auto& cc = static_cast<CharacterController&>(*rec.collider);
  ColliderShape s = cc.shape();
  glm::vec3 scale = glm::abs(cc.transform().lossyScale());
  // The skin width is compared too, as the controller's shapes depend on it and not just on its
  // size and scale.
  if (s != rec.built || scale != rec.builtScale || cc.skinWidth != rec.sweepSkin) {
    Unbind(rec);
    Bind(rec);
    return;
  }
  if (rec.inWorld && cc.gameObject()->layer() != rec.layer) {
    RemoveOwnObject(rec);
    AddOwnObject(rec);
  }
  if (PoseSignature(cc.transform()) != rec.poseSig) PlaceOwnObject(rec);
}

// Turns Bullet's contacts into sorted lists of touching pairs, compares them with those of the
// previous step and sends the differences. Pairs that persist produce no event.
void WorldImpl::DispatchEvents() {
  scratchOverlaps.clear();
  scratchPoints.clear();
  int manifolds = dispatcher->getNumManifolds();
  for (int i = 0; i < manifolds; ++i) {
    btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
    int n = m->getNumContacts();
    if (n == 0) continue;
    const ObjectTag* t0 = TagOf(m->getBody0());
    const ObjectTag* t1 = TagOf(m->getBody1());
    if (!t0 || !t1) continue;
    bool trigger = t0->kind == TagKind::Trigger || t1->kind == TagKind::Trigger;
    for (int k = 0; k < n; ++k) {
      const btManifoldPoint& pt = m->getContactPoint(k);
      // Looked up per point, since a body's compound may hold several colliders and one manifold
      // can then cover several pairs.
      ColliderRecord* r0 = RecordFor(m->getBody0(), pt.m_index0);
      ColliderRecord* r1 = RecordFor(m->getBody1(), pt.m_index1);
      if (!r0 || !r1 || r0 == r1) continue;
      Collider& c0 = *r0->collider;
      Collider& c1 = *r1->collider;
      PairKey key = KeyOf(c0, c1);
      if (trigger) {
        // Bullet also keeps points for shapes that are merely near. A trigger counts them once the
        // distance is zero or less.
        if (pt.getDistance() <= 0) scratchOverlaps.push_back({key, OrderedPair(c0, c1)});
        continue;
      }
      // A point 0.02 away is dropped if it carried no impulse, but kept if it did, as the bodies
      // may have bounced apart within the step.
      if (pt.getDistance() > kTouchDistance && pt.getAppliedImpulse() <= 0) continue;
      bool zeroIsA = c0.serial() < c1.serial();
      RawContact raw;
      raw.key = key;
      raw.a = zeroIsA ? r0 : r1;
      raw.b = zeroIsA ? r1 : r0;
      // Bullet's normal points from its second body towards its first. It is flipped when the
      // first isn't a, so that it points towards a and gives the impulse on a its direction.
      glm::vec3 normalOnA = ToGlm(pt.m_normalWorldOnB) * (zeroIsA ? 1.0f : -1.0f);
      raw.point.point = ToGlm(zeroIsA ? pt.getPositionWorldOnA() : pt.getPositionWorldOnB());
      raw.point.normal = normalOnA;
      raw.point.separation = pt.getDistance();
      raw.impulseOnA = normalOnA * pt.getAppliedImpulse();
      raw.order = static_cast<uint32_t>(scratchPoints.size());
      scratchPoints.push_back(raw);
    }
  }
  // These pairs come from outside the manifolds and may have been recorded some time ago, so both
  // sides are checked again. Duplicates of manifold overlaps are removed below.
  for (auto& [key, pair] : sweptTriggers)
    if (Live(pair.a) && Live(pair.b)) scratchOverlaps.push_back({key, pair});
  sweptTriggers.clear();
  // By pair; points of one pair stay in Bullet's order. (std::sort: stable_sort would allocate.)
  auto byKey = [](const RawContact& x, const RawContact& y) { return x.key != y.key ? x.key < y.key : x.order < y.order; };
  std::sort(scratchOverlaps.begin(), scratchOverlaps.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
  scratchOverlaps.erase(std::unique(scratchOverlaps.begin(), scratchOverlaps.end(),
                                    [](const auto& x, const auto& y) { return x.first == y.first; }),
                        scratchOverlaps.end());
  std::sort(scratchPoints.begin(), scratchPoints.end(), byKey);
  scratchTouching.clear();
  size_t contactCount = 0;
  for (size_t i = 0; i < scratchPoints.size(); ++i) {
    const RawContact& raw = scratchPoints[i];
    // Sorting has put equal keys side by side, so a changed key opens a new contact: keys (1,2),
    // (1,2), (1,5) give two contacts with 2 and 1 points. Old entries are reused to keep the
    // memory of their point lists.
    if (i == 0 || !(raw.key == scratchPoints[i - 1].key)) {
      if (contactCount == scratchContacts.size()) scratchContacts.emplace_back();
      ContactData& d = scratchContacts[contactCount++];
      d.a = Ref<Collider>(raw.a->collider);
      d.b = Ref<Collider>(raw.b->collider);
      d.points.clear();
      d.impulseOnA = glm::vec3(0);
      // Relative velocity at the pair's first point, before the step.
      d.relativeVelocity = PointVelocityOf(raw.a, raw.point.point, true) - PointVelocityOf(raw.b, raw.point.point, true);
      d.haveVelocity = true;
      scratchTouching.push_back(raw.key);
    }
    ContactData& d = scratchContacts[contactCount - 1];
    d.points.push_back(raw.point);
    d.impulseOnA += raw.impulseOnA;
  }

  std::vector<PendingEvent> events;
  // A pair with a side that is no longer live gets no exit event and simply drops out at the swap
  // below.
  for (auto& [key, pair] : triggerPairs)
    if (!HasKey(scratchOverlaps, key) && Live(pair.a) && Live(pair.b))
      events.push_back({EventType::TriggerExit, key, pair.a, pair.b, {}});
  for (auto& [key, pair] : scratchOverlaps)
    if (!HasKey(triggerPairs, key)) events.push_back({EventType::TriggerEnter, key, pair.a, pair.b, {}});
  for (size_t i = 0; i < contactCount; ++i) {
    const ContactData& d = scratchContacts[i];
    if (!std::binary_search(contactPairs.begin(), contactPairs.end(), scratchTouching[i]))
      events.push_back({EventType::CollisionEnter, scratchTouching[i], d.a, d.b, d});
  }
  // Swapped before any handler runs, so the stored pairs already describe this step. The events
  // carry their own copies and don't depend on the scratch lists.
  triggerPairs.swap(scratchOverlaps);
  contactPairs.swap(scratchTouching);

  std::sort(events.begin(), events.end(), [](const PendingEvent& x, const PendingEvent& y) {
    return x.type != y.type ? x.type < y.type : x.key < y.key;
  });
  for (PendingEvent& e : events) {
    // An earlier handler may have switched either side off.
    if (!Live(e.a) || !Live(e.b)) continue;
    Collider& a = *e.a;
    Collider& b = *e.b;
    switch (e.type) {
      case EventType::TriggerEnter:
        Deliver(a, "OnTriggerEnter", [&](Component& c) { c.OnTriggerEnter(b); });
        // Handlers of a may have removed either collider, so b hears of the event only if both
        // remain.
        if (Live(e.a) && Live(e.b)) Deliver(b, "OnTriggerEnter", [&](Component& c) { c.OnTriggerEnter(a); });
        break;
      case EventType::TriggerExit:
        Deliver(a, "OnTriggerExit", [&](Component& c) { c.OnTriggerExit(b); });
        if (Live(e.a) && Live(e.b)) Deliver(b, "OnTriggerExit", [&](Component& c) { c.OnTriggerExit(a); });
        break;
      case EventType::CollisionEnter: {
        Collision forA = MakeCollision(a, b, e.contact, true);
        Deliver(a, "OnCollisionEnter", [&](Component& c) { c.OnCollisionEnter(forA); });
        if (Live(e.a) && Live(e.b)) {
          Collision forB = MakeCollision(b, a, e.contact, false);
          Deliver(b, "OnCollisionEnter", [&](Component& c) { c.OnCollisionEnter(forB); });
        }
        break;
      }
    }
  }
}

}  // namespace fw::detail
