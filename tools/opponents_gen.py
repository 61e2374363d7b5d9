#!/usr/bin/env python3
"""Writes the computer riders under assets/Opponents/: one rider prefab per bicycle (the
bicycle body of Cycles/Bmx<k> with a rider skin of another colour), one rag-doll prefab per
rider colour, and Field.json, the field of riders with its AiBrain; and the ghost of the
player's best run (assets/Ghost/Rider.json with Materials/Ghost.json), the same body drawn
see-through in one tint, with nothing that collides or counts in the race.

Run from the repository root: python3 tools/opponents_gen.py
"""
import copy
import json
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "contentgen"))
import ragdoll as ragdoll_build  # noqa: E402

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
ASSETS = os.path.join(ROOT, "assets")
OUT = os.path.join(ASSETS, "Opponents")

# The rubber band's base speeds of a rider prefab. Every authored level gives the field its own
# (OpponentPace on the level's root, from tools/contentgen/levels.py, rising with the level);
# these are what a level without one rides at.
# Every rag-doll part gets the same push (2 x hitPower) and spin (torquePower) whatever its
# mass: with parts of 5-10 kg these fling a rammed rider forwards and up at about the player's
# speed (so it tumbles through the air ahead of the player), and its bicycle (20 kg) off the
# road at a few units/s. The parts use continuous collision so that they land on the road.
HIT_POWER = 140
TORQUE_POWER = 4
SPEEDS = {"slowSpeed": 16, "normalSpeed": 40, "highSpeed": 42, "acceleration": 30}
RIDERS = 6
RAY_DISTANCE = 6
# Jersey colours of the rag-dolls, one per rider skin, so a knocked rider keeps its colour.
JERSEYS = [
    [0.85, 0.18, 0.15, 1], [0.15, 0.35, 0.85, 1], [0.2, 0.7, 0.25, 1],
    [0.95, 0.8, 0.15, 1], [0.6, 0.25, 0.75, 1], [0.95, 0.5, 0.1, 1],
]
SKIN = [0.93, 0.75, 0.6, 1]
PANTS = [0.15, 0.15, 0.18, 1]


def load(path):
    with open(os.path.join(ASSETS, path)) as f:
        return json.load(f)


def write(name, doc):
    with open(os.path.join(OUT, name), "w") as f:
        json.dump(doc, f, indent=1)
        f.write("\n")


def bicycle_body(k):
    """The Body subtree of Cycles/Bmx<k> without the first-person hands."""
    bmx = load(f"Cycles/Bmx{k}.json")
    body = copy.deepcopy(next(c for c in bmx["children"] if c.get("name") == "Body"))

    def strip(node):
        node.pop("id", None)
        node["children"] = [strip(c) for c in node.get("children", []) if c.get("name") != "Hand Models"]
        if not node["children"]:
            del node["children"]
        return node

    return strip(body)


def rider_figure(skin):
    doc = load(f"Riders/Skin{skin}.json")
    body = next(c for c in doc["children"] if c.get("name") == "Rider Body")
    return {"id": "figure", "name": "Rider", "components": copy.deepcopy(body["components"])}


def rider(k):
    skin = (k + 1) % RIDERS + 1  # a skin of another number than the bicycle: every pair differs
    return {
        "id": "rider",
        "name": f"Opponent {k}",
        "components": [
            {"type": "ItemTag", "itemType": 4},
            {"type": "Rigidbody", "isKinematic": True, "useGravity": False, "mass": 20,
             "angularDrag": 0.5},
            {"type": "BoxCollider", "center": [0, 0.95, 0.15], "size": [0.7, 1.9, 1.7]},
            {"type": "SplineFollower", "follow": False, "wrapMode": 0, "followSpeed": 0},
            # The track carries the rider on the road's surface, so the ground is never more than a
            # few units below; a short ray keeps the broadphase search of every step small.
            {"type": "RotationController", "rotationSpeed": 5, "groundLayer": [0], "rayDistance": RAY_DISTANCE},
            {"type": "RouteSwitch"},
            {"type": "AiController", "rb": "rider", "hitPower": HIT_POWER, "torquePower": TORQUE_POWER,
             "rotationController": "rider", "splineFollower": "rider", "aiPlayer": "figure",
             "aiRagdoll": f"Opponents/Ragdoll{skin}", **SPEEDS},
        ],
        "children": [bicycle_body(k), rider_figure(skin)],
    }


def ragdoll(skin):
    jersey = JERSEYS[skin - 1]

    def look(pid):
        colour = SKIN if pid == "head" else PANTS if pid.startswith("leg") else jersey
        return "Box", {"shader": "SimpleLit", "color": colour}, ()

    shape = {
        "torso": ([0, 1.25, 0], [0.42, 0.6, 0.24]),
        "head": ([0, 1.72, 0], [0.24, 0.26, 0.26], [0, -0.16, 0]),
        "armL": ([-0.34, 1.28, 0], [0.14, 0.56, 0.14], [0, 0.26, 0]),
        "armR": ([0.34, 1.28, 0], [0.14, 0.56, 0.14], [0, 0.26, 0]),
        "legL": ([-0.12, 0.55, 0], [0.17, 0.8, 0.18], [0, 0.38, 0]),
        "legR": ([0.12, 0.55, 0], [0.17, 0.8, 0.18], [0, 0.38, 0]),
    }
    return ragdoll_build.doll("Ragdoll", shape, look)


def field():
    ids = [f"opponent{k}" for k in range(1, RIDERS + 1)]
    return {
        "name": "Opponents",
        "components": [{"type": "AiBrain", "splineFollowers": ids, "aiControllers": ids, "xRange": 3.2}],
        "children": [{"id": i, "prefab": f"Opponents/Rider{k}"} for k, i in enumerate(ids, 1)],
    }


GHOST_LAYER = 10  # a layer of its own: 8 is knocked riders, 9 ramps
# A cold pale cyan no rider skin wears, half see-through: it reads as a ghost, not an opponent.
GHOST_MATERIAL = {"shader": "SimpleLit", "color": [0.55, 0.92, 1.0, 0.5], "transparent": True}


def looks_only(node):
    """A copy of a prefab node with its mesh renderers alone, in the ghost's material."""
    out = {"name": node["name"], "layer": GHOST_LAYER}
    for key in ("position", "rotation", "scale"):
        if key in node:
            out[key] = node[key]
    comps = [{"type": "MeshRenderer", "mesh": c["mesh"], "material": "Materials/Ghost",
              "castShadows": False, "receiveShadows": False}
             for c in node.get("components", []) if c["type"] == "MeshRenderer"]
    if comps:
        out["components"] = comps
    children = [looks_only(c) for c in node.get("children", [])]
    if children:
        out["children"] = children
    return out


def ghost():
    # The root takes the recorded pose; its first child leans into the turns.
    body = looks_only(bicycle_body(1))
    figure = looks_only(rider_figure(1))
    return {"name": "Ghost Rider", "layer": GHOST_LAYER,
            "children": [{"name": "Lean", "layer": GHOST_LAYER, "children": [body, figure]}]}


def main():
    os.makedirs(os.path.join(ASSETS, "Ghost"), exist_ok=True)
    with open(os.path.join(ASSETS, "Ghost", "Rider.json"), "w") as f:
        json.dump(ghost(), f, indent=1)
        f.write("\n")
    with open(os.path.join(ASSETS, "Materials", "Ghost.json"), "w") as f:
        json.dump(GHOST_MATERIAL, f, indent=1)
        f.write("\n")
    os.makedirs(OUT, exist_ok=True)
    for k in range(1, RIDERS + 1):
        write(f"Rider{k}.json", rider(k))
        write(f"Ragdoll{k}.json", ragdoll(k))
    write("Field.json", field())


if __name__ == "__main__":
    main()
