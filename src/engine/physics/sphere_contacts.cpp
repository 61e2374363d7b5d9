// Contact points of spheres, cleaned between Bullet's collision pass and its solver.
#include <cmath>

#include "engine/physics/physics_internal.h"

namespace fw::detail {
namespace {

/// The sphere a contact point's side stands for (world centre and radius), if that side is one.
bool SphereOf(const btCollisionObject& object, int childIndex, btVector3& centre, btScalar& radius) {
  const btCollisionShape* shape = object.getCollisionShape();
  btTransform placed = object.getWorldTransform();
  if (shape && shape->isCompound()) {
    const auto* compound = static_cast<const btCompoundShape*>(shape);
    if (childIndex < 0 || childIndex >= compound->getNumChildShapes()) return false;
    placed = placed * compound->getChildTransform(childIndex);
    shape = compound->getChildShape(childIndex);
  }
  if (!shape || shape->getShapeType() != SPHERE_SHAPE_PROXYTYPE) return false;
  centre = placed.getOrigin();
  radius = static_cast<const btSphereShape*>(shape)->getRadius();
  return true;
}

}  // namespace

void DynamicsWorld::performDiscreteCollisionDetection() {
  btDiscreteDynamicsWorld::performDiscreteCollisionDetection();
  if (btDispatcher* d = getDispatcher(); d) DropStaleSphereContacts(*d);
}

// A sphere meets a surface at one point, straight down the normal from its centre. Bullet keeps
// up to four points a pair from earlier steps while they stay close to the surface, and the
// points on a sphere that rolls turn with it: they end up behind and ahead of the real one, and
// the solver's push along the normal at those points spins the sphere. On a loaded wheel that
// spin is speed from nowhere (a wheel under a heavy frame coasting at 1 m/s sped up by half).
// So every point of a sphere that is off that line goes; the fresh one of this step stays.
int DropStaleSphereContacts(btDispatcher& dispatcher) {
  int dropped = 0;
  for (int m = 0; m < dispatcher.getNumManifolds(); ++m) {
    btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(m);
    const btCollisionObject* objects[2] = {manifold->getBody0(), manifold->getBody1()};
    btScalar carried = 0;  // the support the dropped points gave last step
    for (int k = manifold->getNumContacts() - 1; k >= 0; --k) {
      const btManifoldPoint& cp = manifold->getContactPoint(k);
      const btVector3& normal = cp.m_normalWorldOnB;  // from side 1 towards side 0
      bool sphere = false, stale = false;
      for (int side = 0; side < 2 && !stale; ++side) {
        btVector3 centre;
        btScalar radius = 0;
        if (!objects[side] || !SphereOf(*objects[side], side == 0 ? cp.m_index0 : cp.m_index1, centre, radius))
          continue;
        sphere = true;
        const btVector3 local = side == 0 ? cp.m_localPointA : cp.m_localPointB;
        const btVector3 offset = objects[side]->getWorldTransform() * local - centre;
        const btVector3 across = offset - normal * offset.dot(normal);
        // A point found this step lies on the line to within rounding; one a step old on a
        // wheel rolling at walking pace is centimetres off.
        stale = across.length2() > btScalar(1e-4) * radius * radius;
      }
      if (!sphere) break;  // a pair with no sphere in it: nothing to clean
      if (stale) {
        carried += cp.m_appliedImpulse;
        manifold->removeContactPoint(k);
        ++dropped;
      }
    }
    // The point that stays starts the solver from the whole support of the last step, as the
    // solver's warm start would have had it: without it a loaded wheel sinks into the ground.
    // (Removing a point moves the last one into its place, so the ones left are found afresh.)
    const int left = manifold->getNumContacts();
    for (int k = 0; k < left; ++k) manifold->getContactPoint(k).m_appliedImpulse += carried / btScalar(left);
  }
  return dropped;
}

}  // namespace fw::detail
