"""The jointed-box rag-doll every thrown rider becomes: a torso with a head, two arms and two legs
hung from it by limited ball joints. Its physics (masses, joint limits, damping, sleep, layer) is
one for every doll; a caller gives the shape (where each box is and how big) and its looks.

Used by tools/opponents_gen.py (the race's knocked riders) and rig_rider.py (the rig's rider).
"""

KNOCKED_LAYER = 8

# A jointed body at rest still trembles in its joint limits at a few tenths of a unit per second:
# a sleep threshold near the physics library's own (about 0.8 units/s) lets a rag-doll fall
# asleep some seconds after it lands instead of being solved for the rest of the race.
RAGDOLL_SLEEP = 0.35

TORSO_MASS = 10
# Limb: swing about x (and 0.6 of it about z), twist about y, mass.
LIMBS = [
    ("head", "Head", 40, 60, 6),
    ("armL", "Left Arm", 100, 40, 5),
    ("armR", "Right Arm", 100, 40, 5),
    ("legL", "Left Leg", 80, 20, 8),
    ("legR", "Right Leg", 80, 20, 8),
]


def part(pid, name, pos, size, look, mass):
    """A box body; `look` is (mesh, material, extra visual children in the part's space)."""
    mesh, material, extra = look
    return {
        "id": pid, "name": name, "layer": KNOCKED_LAYER, "position": pos,
        "components": [
            {"type": "Rigidbody", "isKinematic": True, "mass": mass, "drag": 0.05, "angularDrag": 0.4,
             "sleepThreshold": RAGDOLL_SLEEP, "collisionDetectionMode": 1},
            {"type": "BoxCollider", "size": size},
        ],
        # The mesh is a scaled child so that the part's own space (joint anchors) stays unscaled.
        "children": [{"name": "Mesh", "scale": size, "components": [
            {"type": "MeshRenderer", "mesh": mesh, "material": material}]}] + list(extra),
    }


def limb(pid, name, pos, size, look, anchor, swing, twist, mass):
    """A part joined to the torso: a ball joint with cone limits (swing about x, twist)."""
    p = part(pid, name, pos, size, look, mass)
    p["components"].append({
        "type": "ConfigurableJoint", "connectedBody": "torso", "anchor": anchor,
        "xMotion": 0, "yMotion": 0, "zMotion": 0,
        "angularXMotion": 1, "angularYMotion": 1, "angularZMotion": 1,
        "lowAngularXLimit": -swing, "highAngularXLimit": swing,
        "angularYLimit": twist, "angularZLimit": swing * 0.6,
    })
    return p


def doll(name, shape, look):
    """shape["torso"] = (position, size); shape[limb id] = (position, size, joint anchor);
    look(part id) = (mesh, material, extra visual children)."""
    parts = [part("torso", "Torso", *shape["torso"], look("torso"), mass=TORSO_MASS)]
    for pid, pname, swing, twist, mass in LIMBS:
        pos, size, anchor = shape[pid]
        parts.append(limb(pid, pname, pos, size, look(pid), anchor, swing, twist, mass))
    return {"name": name, "layer": KNOCKED_LAYER, "children": parts}
