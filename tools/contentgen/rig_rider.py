"""The rider of the physical bicycle rig (Riders/RigSkin<k>): the race's low-poly rider cut into
segments that IK can pose, each its own object turning about its joint.

  Rig Rider <k>
    Hips                       MultiParentConstraint source: Hip Target
      Spine
        Chest
          Upper Chest          two-bone chain Spine > Chest > Upper Chest to Chest Target
            Head               aims at Head Target
            Upper Arm L/R
              Lower Arm L/R
                Hand L/R       two-bone chains to Hand Target L/R, elbows towards their hints
      Upper Leg L/R
        Lower Leg L/R
          Foot L/R             two-bone chains to Foot Target L/R, knees towards their hints
    IK Targets                 the targets and hints, where the segments rest
    IK                         the constraints

Everything is in the bicycle's root space with the rider standing on the pedals, so at rest the
targets sit where the segments already are and the pose is the race rider's own.

Rig/Ragdoll<k> is the same rider thrown off: the race's jointed-box rag-doll, measured from these
segments and drawn from the skin's own palette (Materials/Rider_<k>), so the doll that flies is
the rider the player was looking at. It is built in the rider's space, standing over the hips.
"""
import math

from gltf import Mesh, add, glb_bytes
import cycles
import ragdoll
from cycles import tube, PIVOT, HEAD_PITCH, rot_x, SKIN, SHIRT, SHIRT2, PANTS, SHOES, HELMET, SLEEVE

HIP = (0.0, 0.98, -0.02)
SPINE = (0.0, 1.0, -0.02)
CHEST = (0.0, 1.16, 0.1)
UPPER_CHEST = (0.0, 1.33, 0.19)
NECK = (0.0, 1.44, 0.3)
HEAD_CENTRE = (0.0, 1.63, 0.38)


THIGH = 0.45
SHIN = 0.43


def knee_point(hip, foot, s):
    """Where the knee sits with a thigh and shin of the rider's own lengths, bent forwards: both
    legs the same whichever pedal is ahead (IK keeps each segment's length from this pose)."""
    d = math.dist(hip, foot)
    u = [(f - h) / d for h, f in zip(hip, foot)]
    along = (THIGH * THIGH - SHIN * SHIN + d * d) / (2 * d)
    out = math.sqrt(max(0.0, THIGH * THIGH - along * along))
    # forwards, square to the hip-foot line, in the plane of that line and the rider's forward
    fwd = [0.0 - u[2] * u[0], 0.0 - u[2] * u[1], 1.0 - u[2] * u[2]]
    n = math.sqrt(sum(c * c for c in fwd))
    fwd = [c / n for c in fwd]
    knee = [h + along * a + out * b for h, a, b in zip(hip, u, fwd)]
    knee[0] = s * 0.12  # knees a little wider than the hips, as the race rider's
    return tuple(knee)


def side_points(s):
    grip = add(PIVOT, rot_x((s * 0.29, 0.25, -0.01), HEAD_PITCH))
    foot = (s * 0.14, 0.37, 0.2 + s * 0.17)
    hip = (s * 0.09, HIP[1], HIP[2])
    return {
        "hip": hip,
        "knee": knee_point(hip, foot, s),
        "foot": foot,
        "shoulder": (s * 0.2, 1.42, 0.28),
        "elbow": (s * 0.3, 1.22, 0.4),
        "grip": grip,
    }


def r4(v):
    return [round(c + 0.0, 4) for c in v]


def local(mesh, pivot):
    """The mesh moved so that `pivot` is its origin."""
    out = Mesh()
    px, py, pz = pivot
    for a, b, c, slot in mesh.tris:
        out.tris.append(tuple((p[0] - px, p[1] - py, p[2] - pz) for p in (a, b, c)) + (slot,))
    return out


def head_mesh(head):
    m = Mesh()
    cycles.add_head(m, head)
    return local(m, NECK)


def segment_meshes():
    """Segment meshes by name, each about its own joint."""
    out = {}
    m = Mesh()
    m.box(HIP, (0.3, 0.14, 0.2), PANTS)
    out["Hips"] = local(m, HIP)
    m = Mesh()
    tube(m, SPINE, CHEST, 0.16, SHIRT, 8)
    out["Spine"] = local(m, SPINE)
    m = Mesh()
    tube(m, CHEST, UPPER_CHEST, 0.165, SHIRT2, 8)
    out["Chest"] = local(m, CHEST)
    m = Mesh()
    tube(m, UPPER_CHEST, (0, 1.36, 0.28), 0.16, SHIRT, 8)
    m.box((0, 1.36, 0.24), (0.44, 0.16, 0.2), SHIRT)
    out["UpperChest"] = local(m, UPPER_CHEST)
    for s, tag in ((-1, "L"), (1, "R")):
        p = side_points(s)
        m = Mesh()
        tube(m, p["hip"], p["knee"], 0.065, PANTS, 7)
        out[f"UpperLeg{tag}"] = local(m, p["hip"])
        m = Mesh()
        tube(m, p["knee"], add(p["foot"], (0, 0.03, -0.02)), 0.055, PANTS, 7)
        out[f"LowerLeg{tag}"] = local(m, p["knee"])
        m = Mesh()
        m.box(add(p["foot"], (0, 0.02, 0.03)), (0.1, 0.08, 0.26), SHOES)
        out[f"Foot{tag}"] = local(m, p["foot"])
        m = Mesh()
        tube(m, p["shoulder"], p["elbow"], 0.05, SHIRT, 7)
        out[f"UpperArm{tag}"] = local(m, p["shoulder"])
        m = Mesh()
        tube(m, p["elbow"], add(p["grip"], (0, 0.04, -0.06)), 0.042, SLEEVE, 7)
        out[f"LowerArm{tag}"] = local(m, p["elbow"])
        m = Mesh()
        m.box(add(p["grip"], (0, 0.03, -0.03)), (0.07, 0.07, 0.09), SKIN)
        out[f"Hand{tag}"] = local(m, p["grip"])
    return out


def prefab(k, rider):
    mat = f"Materials/Rider_{k}"

    def seg(name, oid, pivot, parent_pivot, mesh, children=()):
        o = {"name": name, "id": oid, "position": r4([pivot[i] - parent_pivot[i] for i in range(3)]),
             "components": [{"type": "MeshRenderer", "mesh": f"Models/RiderSeg_{mesh}.glb", "material": mat}]}
        if children:
            o["children"] = list(children)
        return o

    def arm(s, tag):
        p = side_points(s)
        side = "L" if s < 0 else "R"
        hand = seg(f"Hand {side}", f"hand{side}", p["grip"], p["elbow"], f"Hand{tag}")
        lower = seg(f"Lower Arm {side}", f"lowerArm{side}", p["elbow"], p["shoulder"], f"LowerArm{tag}", [hand])
        return seg(f"Upper Arm {side}", f"upperArm{side}", p["shoulder"], UPPER_CHEST, f"UpperArm{tag}", [lower])

    def leg(s, tag):
        p = side_points(s)
        side = "L" if s < 0 else "R"
        foot = seg(f"Foot {side}", f"foot{side}", p["foot"], p["knee"], f"Foot{tag}")
        lower = seg(f"Lower Leg {side}", f"lowerLeg{side}", p["knee"], p["hip"], f"LowerLeg{tag}", [foot])
        return seg(f"Upper Leg {side}", f"upperLeg{side}", p["hip"], HIP, f"UpperLeg{tag}", [lower])

    head = seg("Head", "head", NECK, UPPER_CHEST, f"Head_{rider['head']}")
    upper_chest = seg("Upper Chest", "upperChest", UPPER_CHEST, CHEST, "UpperChest", [head, arm(-1, "L"), arm(1, "R")])
    chest = seg("Chest", "chest", CHEST, SPINE, "Chest", [upper_chest])
    spine = seg("Spine", "spine", SPINE, HIP, "Spine", [chest])
    hips = seg("Hips", "hips", HIP, (0, 0, 0), "Hips", [spine, leg(-1, "L"), leg(1, "R")])

    targets = [{"name": "Hip Target", "id": "hipTarget", "position": r4(HIP)},
               {"name": "Chest Target", "id": "chestTarget", "position": r4(UPPER_CHEST)},
               {"name": "Chest Hint", "id": "chestHint", "position": r4(add(CHEST, (0, 0, 0.5)))},
               {"name": "Head Target", "id": "headTarget", "position": r4(add(NECK, (0, 0, 1.5)))}]
    constraints = [
        {"name": "Hip IK", "components": [{"type": "MultiParentConstraint", "constrainedObject": "hips",
                                            "sourceObjects": ["hipTarget"]}]},
        {"name": "Chest IK", "components": [{"type": "TwoBoneIKConstraint", "root": "spine", "mid": "chest",
                                              "tip": "upperChest", "target": "chestTarget", "hint": "chestHint",
                                              "targetRotationWeight": 0}]}]
    for s in (-1, 1):
        p = side_points(s)
        side = "L" if s < 0 else "R"
        targets += [{"name": f"Foot Target {side}", "id": f"footTarget{side}", "position": r4(p["foot"])},
                    {"name": f"Knee Hint {side}", "id": f"kneeHint{side}", "position": r4(add(p["knee"], (0, 0, 0.5)))},
                    {"name": f"Hand Target {side}", "id": f"handTarget{side}", "position": r4(p["grip"])},
                    {"name": f"Elbow Hint {side}", "id": f"elbowHint{side}",
                     "position": r4(add(p["elbow"], (s * 0.4, 0, -0.1)))}]
        constraints += [
            {"name": f"Foot IK {side}", "components": [{"type": "TwoBoneIKConstraint", "root": f"upperLeg{side}",
                                                        "mid": f"lowerLeg{side}", "tip": f"foot{side}",
                                                        "target": f"footTarget{side}", "hint": f"kneeHint{side}"}]},
            {"name": f"Hand IK {side}", "components": [{"type": "TwoBoneIKConstraint", "root": f"upperArm{side}",
                                                        "mid": f"lowerArm{side}", "tip": f"hand{side}",
                                                        "target": f"handTarget{side}", "hint": f"elbowHint{side}"}]}]
    constraints.append({"name": "Head IK", "components": [{"type": "MultiAimConstraint", "constrainedObject": "head",
                                                           "sourceObjects": ["headTarget"]}]})
    return {"name": f"Rig Rider {k}", "children": [
        hips, {"name": "IK Targets", "children": targets}, {"name": "IK", "children": constraints}]}


# Palette slots the doll's boxes are drawn in, one unit box mesh each.
DOLL_SLOTS = {"Skin": SKIN, "Shirt": SHIRT, "Pants": PANTS, "Shoes": SHOES, "Helmet": HELMET}


def doll_box(slot_name):
    return f"Models/DollBox_{slot_name}.glb"


def ragdoll_shape():
    """Box sizes from the segments' lengths and girths: the doll stands as tall as the rider."""
    sides = [side_points(s) for s in (-1, 1)]
    leg = sum(math.dist(p["hip"], p["knee"]) + math.dist(p["knee"], p["foot"]) for p in sides) / 2
    arm = (math.dist(sides[0]["shoulder"], sides[0]["elbow"]) + math.dist(sides[0]["elbow"], sides[0]["grip"])
           + 0.07)  # and the hand
    torso_h = math.dist(HIP, NECK)
    neck = math.dist(NECK, HEAD_CENTRE)
    hip_y, z = HIP[1], HIP[2]
    top = hip_y + torso_h
    torso_w = 2 * sides[1]["shoulder"][0]
    shape = {
        "torso": (r4((0, hip_y + torso_h / 2, z)), r4((torso_w, torso_h, 0.3))),
        # a head the size of the skin's, hung a neck's length above the shoulders
        "head": (r4((0, top + neck, z)), r4((0.24, 0.26, 0.26)), r4((0, 0.02 - neck, 0))),
    }
    for s, tag in ((-1, "L"), (1, "R")):
        shape[f"arm{tag}"] = (r4((s * (torso_w / 2 + 0.07), top - arm / 2, z)), r4((0.1, arm, 0.1)),
                              r4((0, arm / 2 - 0.02, 0)))
        shape[f"leg{tag}"] = (r4((s * 0.1, hip_y - leg / 2, z)), r4((0.13, leg, 0.14)), r4((0, leg / 2 - 0.02, 0)))
    return shape


def ragdoll_prefab(k):
    mat = f"Materials/Rider_{k}"
    shape = ragdoll_shape()

    def extra(name, slot_name, pos, size):
        return {"name": name, "position": r4(pos), "scale": r4(size),
                "components": [{"type": "MeshRenderer", "mesh": doll_box(slot_name), "material": mat}]}

    def look(pid):
        size = shape[pid][1]
        if pid == "head":
            return doll_box("Skin"), mat, [extra("Helmet", "Helmet", (0, 0.08, -0.01), (0.28, 0.14, 0.3))]
        if pid.startswith("arm"):
            return doll_box("Shirt"), mat, [extra("Hand", "Skin", (0, 0.04 - size[1] / 2, 0), (0.11, 0.08, 0.11))]
        if pid.startswith("leg"):
            return doll_box("Pants"), mat, [extra("Shoe", "Shoes", (0, 0.04 - size[1] / 2, 0.05), (0.11, 0.08, 0.24))]
        return doll_box("Shirt"), mat, []

    return ragdoll.doll(f"Rig Ragdoll {k}", shape, look)


def write(w):
    heads = sorted({r["head"] for r in cycles.RIDERS})
    meshes = segment_meshes()
    for head in heads:
        meshes[f"Head_{head}"] = head_mesh(head)
    for name, mesh in sorted(meshes.items()):
        w.bytes(f"Models/RiderSeg_{name}.glb", glb_bytes(mesh))
    for k, rider in enumerate(cycles.RIDERS, start=1):
        w.json(f"Riders/RigSkin{k}.json", prefab(k, rider), compact=False)
        w.json(f"Rig/Ragdoll{k}.json", ragdoll_prefab(k), compact=False)
    for name, slot in sorted(DOLL_SLOTS.items()):
        m = Mesh()
        m.box((0, 0, 0), (1, 1, 1), slot)
        w.bytes(doll_box(name), glb_bytes(m))
