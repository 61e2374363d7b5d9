#!/usr/bin/env python3
"""Preview scenes for looking at generated levels and bicycles under Xvfb:

  preview.py --assets <generated assets> --repo-assets assets --out /tmp/prev --level 5 --at 400
  freewheel --assets /tmp/prev --scene Scenes/Preview --screenshot shot.png ...

The preview folder links the repository's assets and adds a scene with a camera on the track
at a distance along the main spline (or orbiting a bicycle with --cycle N)."""
import argparse
import json
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from spline import Path, yaw_of  # noqa: E402

RACE_TYPES = set()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--assets", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--level", type=int, default=1)
    ap.add_argument("--at", type=float, default=100)
    ap.add_argument("--height", type=float, default=1.7)
    ap.add_argument("--pitch", type=float, default=6)
    ap.add_argument("--side", type=float, default=0)
    ap.add_argument("--back", type=float, default=0)
    ap.add_argument("--yaw", type=float, default=0)
    ap.add_argument("--fov", type=float, default=65)
    ap.add_argument("--cycle", type=int, default=0)
    ap.add_argument("--fp", action="store_true", help="first-person view of the cycle on the level")
    ap.add_argument("--skin", type=int, default=1)
    ap.add_argument("--hand", type=int, default=1)
    ap.add_argument("--strip", default="", help="component types to drop (comma separated)")
    args = ap.parse_args()
    strip = set(filter(None, args.strip.split(",")))
    os.makedirs(os.path.join(args.out, "Scenes"), exist_ok=True)
    for name in os.listdir(args.assets):
        dst = os.path.join(args.out, name)
        if name != "Scenes" and not os.path.lexists(dst):
            os.symlink(os.path.abspath(os.path.join(args.assets, name)), dst)

    def clean(o):
        if isinstance(o, dict):
            if "components" in o:
                o["components"] = [c for c in o["components"] if c.get("type") not in strip]
            for k in ("children",):
                for ch in o.get(k, []):
                    clean(ch)
        return o

    lvl = json.load(open(os.path.join(args.assets, "Levels", f"lvl{args.level}.json")))
    main_pts = None
    for ch in lvl["children"]:
        if ch.get("id") == "main":
            main_pts = [tuple(p) for p in ch["components"][0]["points"]]
    sun = True
    for c in lvl["components"]:
        if c["type"] == "LevelData":
            sun = c.get("directionalLight", True)
    path = Path(main_pts)
    p, t, r = path.at(args.at)
    yaw = yaw_of(t) + args.yaw
    cam_pos = [p[0] + r[0] * args.side - t[0] * args.back, p[1] + args.height, p[2] + r[1] * args.side - t[1] * args.back]
    objects = [
        {"name": "Sun", "active": sun, "rotation": [42, -30, 0], "components": [
            {"type": "Light", "color": [1, 0.95, 0.85, 1], "intensity": 1.05, "shadows": 2}]},
        {"name": "Level", "prefab_inline": True},
    ]
    lvl = clean(lvl)
    objects[1] = lvl
    cam = {"name": "Main Camera", "position": [round(x, 2) for x in cam_pos], "rotation": [args.pitch, round(yaw, 1), 0],
           "components": [{"type": "Camera", "fieldOfView": args.fov, "farClipPlane": 600, "nearClipPlane": 0.05},
                          {"type": "AudioListener"}]}
    if args.cycle:
        cyc = json.load(open(os.path.join(args.assets, "Cycles", f"Bmx{args.cycle}.json")))
        cyc = clean(cyc)
        for ch in cyc["children"]:
            if ch["name"] == "Bikers":
                for i, sk in enumerate(ch["children"]):
                    doc = json.load(open(os.path.join(args.assets, sk["prefab"] + ".json")))
                    doc["id"] = sk["id"]
                    doc["components"][0].update(PlayerOrg=f"body{i}", GamePlayHand=f"hands{i}")
                    doc["children"][0]["id"] = f"body{i}"
                    doc["children"][1]["id"] = f"hands{i}"
                    doc["active"] = (i + 1 == args.skin)
                    if args.fp:
                        doc["children"][0]["active"] = False
                        doc["children"][1]["active"] = True
                    ch["children"][i] = doc
        cyc["position"] = [round(p[0], 2), round(p[1], 2), round(p[2], 2)]

        def hands(o):
            for ch in o.get("children", []):
                if ch.get("name") == "Hand Models":
                    for i, h in enumerate(ch["children"]):
                        h["active"] = (i + 1 == args.hand)
                hands(ch)
        hands(cyc)
        cyc["rotation"] = [0, round(yaw_of(t), 1), 0]
        objects.append(cyc)
        cam["position"] = [round(p[0], 2), round(p[1] + args.height, 2), round(p[2], 2)]
        cam["position"] = [round(p[0] - t[0] * args.back + r[0] * args.side, 2), round(p[1] + args.height, 2),
                           round(p[2] - t[1] * args.back + r[1] * args.side, 2)]
    objects.append(cam)
    json.dump({"objects": objects}, open(os.path.join(args.out, "Scenes", "Preview.json"), "w"), indent=1)


if __name__ == "__main__":
    main()
