#!/usr/bin/env python3
"""Writes the game's generated content under an assets folder:

  Levels/lvl<N>.json            one prefab per recipe in levels.json
  Props/<theme>/<Prop>.json     shared scenery prefabs (mesh, theme material, collider)
  Models/*.glb                  the low-poly meshes (props, track objects, bicycles, hands)
  Materials/*.json, Textures/*.png   palettes, roads, grounds, skies
  Weather/*.json                rain and snow that follow the camera
  Cycles/Bmx<N>.json            the bicycles with their riders and first-person hands
  Riders/RigSkin<k>.json        the riders cut into segments for the bicycle rig's IK
  Rig/Ragdoll<k>.json           those riders as the rig's rag-dolls, in Models/DollBox_*.glb
  Effects/*.json                race effect prefabs (speed lines, gun, arrow, smash icon)
  Scenes/FreeRide.json          the free-ride park, its features in Models/Park_*.glb

Usage: contentgen.py --out <assets folder> [--only levels|cycles|...]
The output depends on the recipes alone, so a regenerated folder matches the committed one byte
for byte.
"""
import argparse
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import gltf  # noqa: E402
import levels  # noqa: E402
import props  # noqa: E402
import textures  # noqa: E402
import cycles  # noqa: E402
import effects  # noqa: E402
import freeride  # noqa: E402
import rig_rider  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))


class Writer:
    def __init__(self, root):
        self.root = root
        self.files = []

    def bytes(self, rel, data):
        path = os.path.join(self.root, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        self.files.append(rel)

    def json(self, rel, doc, compact=True):
        if compact:
            text = json.dumps(doc, separators=(",", ":"), ensure_ascii=False)
        else:
            text = json.dumps(doc, indent=1, ensure_ascii=False)
        self.bytes(rel, (text + "\n").encode())


GLOW_SLOTS = (props.WINDOW, props.GLOW)


def split_glow(mesh):
    """Windows and lamp heads go into a mesh of their own, drawn unlit on night levels."""
    base, glow = gltf.Mesh(), gltf.Mesh()
    for t in mesh.tris:
        (glow if t[3] in GLOW_SLOTS else base).tris.append(t)
    return base, glow


def write_props(w):
    glowing = set()
    for name, (builder, _) in props.catalogue().items():
        base, glow = split_glow(builder())
        w.bytes(f"Models/{name}.glb", gltf.glb_bytes(base))
        if glow.tris:
            # Night levels draw the glow part unlit; by day the whole prop is one mesh, one draw.
            w.bytes(f"Models/{name}_Glow.glb", gltf.glb_bytes(glow))
            whole = gltf.Mesh()
            whole.extend(base)
            whole.extend(glow)
            w.bytes(f"Models/{name}_Day.glb", gltf.glb_bytes(whole))
            glowing.add(name)
    for name, builder in props.track_meshes().items():
        w.bytes(f"Models/{name}.glb", gltf.glb_bytes(builder()))
    for theme in props.THEMES:
        for name, (_, collider) in props.catalogue().items():
            comps = [{"type": "MeshRenderer", "mesh": f"Models/{name}.glb", "material": f"Materials/Props_{theme}"}]
            static = levels.Options.static_key and name not in props.MOVING
            if static:
                comps[0][levels.Options.static_key] = True
            if name.startswith(("Hill", "Mountain", "Patch", "Flowers")):
                comps[0]["castShadows"] = False
            if collider:
                kind = collider[0]
                if kind == "capsule":
                    comps.append({"type": "CapsuleCollider", "radius": collider[1], "height": collider[2],
                                  "center": [0, collider[2] / 2, 0]})
                elif kind == "sphere":
                    comps.append({"type": "SphereCollider", "radius": collider[1], "center": [0, collider[2], 0]})
                else:
                    comps.append({"type": "BoxCollider", "size": list(collider[1]), "center": list(collider[2])})
            doc = {"name": name, "components": comps}
            if name in glowing and props.THEMES[theme]["sun"]:
                comps[0]["mesh"] = f"Models/{name}_Day.glb"
            elif name in glowing:
                doc["children"] = [{"name": "Glow", "components": [
                    {"type": "MeshRenderer", "mesh": f"Models/{name}_Glow.glb", "material": f"Materials/Glow_{theme}",
                     "castShadows": False}]}]
                if static:
                    doc["children"][0]["components"][0][levels.Options.static_key] = True
            if name == "StreetLamp" and levels.Options.lamp_lights:
                # From the head, down and 25 degrees further out along the arm: the pool lies on the
                # road rather than on its edge, and reaches along it to meet the next lamp's.
                doc.setdefault("children", []).append({"name": "Lamp Light", "position": [1.2, 5.2, 0], "rotation": [65, 90, 0],
                                    "components": [{"type": "Light", "lightType": 2, "color": [1, 0.85, 0.6, 1],
                                                    "intensity": 4.0, "range": 28, "spotAngle": 130,
                                                    "shadows": 0}]})
            w.json(f"Props/{theme}/{name}.json", doc)


def write_levels(w):
    with open(os.path.join(HERE, "levels.json")) as f:
        recipes = json.load(f)["levels"]
    summary = []
    for n, rec in enumerate(recipes, start=1):
        doc, info = levels.Builder(n, rec, levels.Options).build()
        w.json(f"Levels/lvl{n}.json", doc)
        summary.append((n, rec["theme"], info))
    return summary


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--out", required=True, help="assets folder to write into")
    ap.add_argument("--list", action="store_true", help="print the files written")
    ap.add_argument("--summary", action="store_true", help="print each level's length and forks")
    args = ap.parse_args()
    w = Writer(args.out)
    textures.write(w)
    write_props(w)
    summary = write_levels(w)
    cycles.write(w)
    effects.write(w)
    freeride.write(w)
    rig_rider.write(w)
    if args.list:
        for rel in sorted(w.files):
            print(rel)
    if args.summary:
        for n, theme, info in summary:
            print(f"lvl{n:<3} {theme:<7} length {info['length']:>5}  forks {info['forks']}  branches {info['branches']}")


if __name__ == "__main__":
    main()
