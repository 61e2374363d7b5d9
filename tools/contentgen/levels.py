"""Builds one level prefab from its recipe: the track with its forks, the track objects and the
scenery that frames the road."""
import math

import props
from rng import Rng
from spline import Path, yaw_of

ROAD_Y = 0.08
ROAD_WIDTH = 12.0
BRANCH_WIDTH = 10.0
STEP = 30.0  # control point spacing, world units
# Road past the end of the race. Riders who finish ahead of the player ride on along it and out
# of the player's way instead of stopping in a heap just past the finish object; the finish
# line and the finish object stay where the race ends.
RUN_OUT = 320.0

# The field's pace by level difficulty (0 .. 1), base speeds that each rider draws its own from
# (see OpponentPace): far from the player (slow), mid range (normal) and close by (high).
# Tuned with `freewheel --simulate` against the autoplay bot: the player tops out at 50.
PACE_EASY = {"slowSpeed": 17.5, "normalSpeed": 38.0, "highSpeed": 47.0}
PACE_HARD = {"slowSpeed": 22.5, "normalSpeed": 45.0, "highSpeed": 50.0}

ROAD_STYLE = {
    "Dirt": {"verge": "Materials/Verge_Dirt", "verge_width": 1.6},
    "Sand": {"verge": "Materials/Verge_Sand", "verge_width": 1.6},
    "Snow": {"verge": "Materials/Verge_Snow", "verge_width": 1.4},
    "Asphalt": {"verge": "Materials/Verge_Asphalt", "verge_width": 1.0, "line": "Materials/Line_Asphalt"},
}

# Item kinds as stored in the assets (their values never change).
DEFAULT, SPLIT_NODE, MERGE_NODE, PLAYER, AI, JUMP, OBSTACLE, BOOSTER, FINISH, FINISH_LINE = range(10)


# Night roads' edge lines: width, and how far inside the road edge their middle runs.
EDGE_LINE_WIDTH = 0.3
EDGE_INSET = 0.45
LAMP_SPACING = 24.0


def offset_points(pts3, offset):
    """Control points moved sideways (to the rider's right for offset > 0), a little above the
    road, for markings that follow an edge."""
    out = []
    for i, p in enumerate(pts3):
        a, b = pts3[max(i - 1, 0)], pts3[min(i + 1, len(pts3) - 1)]
        tx, tz = b[0] - a[0], b[2] - a[2]
        ln = math.hypot(tx, tz) or 1.0
        # Left-handed, y up: the right of a rider heading (tx, tz) is (tz, -tx).
        rx, rz = tz / ln, -tx / ln
        out.append((p[0] + rx * offset, p[1] + 0.025, p[2] + rz * offset))
    return out


def r1(x):
    v = round(x, 1)
    return int(v) if v == int(v) else v


def r2(x):
    v = round(x, 2)
    return int(v) if v == int(v) else v


def v3(p, f=r2):
    return [f(p[0]), f(p[1]), f(p[2])]


# What the low-memory density rules thin (by prefab name): trees and bushes, and the smaller
# props. Houses, towers, patches and the horizon are left to other rules.
TREE_PREFIXES = ("Tree", "Pine", "Bush", "Cactus", "DeadTree")
PROP_PREFIXES = ("Rock", "Flowers", "Snowman", "Fence", "Hill")


def spread(items):
    """Orders a list so that every leading part of it is spread over the whole: the density
    rules show the first entries of a list, and those must not all stand by the start."""
    golden = 0.6180339887498949
    return [items[i] for i in sorted(range(len(items)), key=lambda i: ((i * golden) % 1.0, i))]


class Options:
    """Switches for engine features the content leans on."""
    static_key = "isStatic"  # MeshRenderer field that hands scenery that never moves to the static batcher
    lamp_lights = True       # street lamps carry a spot light over the road
    # A headlamp on the bars; its HeadLamp lights it only on levels without a sun.
    bike_lamp = True
    # Ramps' layer, the mover's jumpLayer; 8 is taken by knocked-over riders.
    jump_layer = 9


# --- the track -------------------------------------------------------------------------------

def build_centerline(rng, recipe):
    """Control points of the main track: straights and arcs that never come back near themselves."""
    target = recipe["length"]
    bends = recipe.get("bends", 0.5)
    rmin, rmax = recipe.get("minRadius", 70), recipe.get("maxRadius", 160)
    pts = [(0.0, -20.0), (0.0, 10.0), (0.0, 40.0)]
    heading = 0.0  # radians, 0 = +z
    length = 60.0
    turn_sign = rng.choice([-1, 1])

    def clear(p, recent):
        for q in pts[:-recent]:
            if math.dist(p, q) < 95:
                return False
        return True

    guard = 0
    while length < target and guard < 400:
        guard += 1
        if rng.chance(1 - bends * 0.75):
            moves = [("straight", 0.0, rng.randint(2, 4))]
        else:
            radius = rng.uniform(rmin, rmax)
            angle = math.radians(rng.uniform(30, 100) * (0.6 + 0.6 * bends))
            steps = max(1, int(round(angle * radius / STEP)))
            turn_sign = -turn_sign if rng.chance(0.7) else turn_sign
            moves = [("arc", turn_sign * angle / steps, steps), ("arc", -turn_sign * angle / steps, steps),
                     ("straight", 0.0, 2)]
        for kind, dh, steps in moves:
            trial = []
            h = heading
            last = pts[-1]
            ok = True
            for _ in range(steps):
                h += dh
                last = (last[0] + math.sin(h) * STEP, last[1] + math.cos(h) * STEP)
                if not clear(last, 5):
                    ok = False
                    break
                trial.append(last)
            if ok:
                pts.extend(trial)
                heading = h
                length += STEP * steps
                break
    return pts, heading


def run_out(rng, pts, heading, extra):
    """Control points that carry the track on for `extra` units past its end, straight where
    there is room, bending away where the road would come back near itself."""
    out = []
    last = pts[-1]
    h = heading
    done = 0.0
    guard = 0
    while done < extra and guard < 60:
        guard += 1
        for dh in [0.0] + [s * math.radians(a) for a in (8, 16, 24) for s in rng.choice([(-1, 1), (1, -1)])]:
            nh = h + dh
            nxt = (last[0] + math.sin(nh) * STEP, last[1] + math.cos(nh) * STEP)
            if all(math.dist(nxt, q) >= 95 for q in (pts + out)[:-5]):
                out.append(nxt)
                last, h = nxt, nh
                done += STEP
                break
        else:
            break
    return out


def offset_branch(main_pts, i, j, side, depth, right_of):
    out = []
    for m in range(i, j + 1):
        t = (m - i) / (j - i)
        off = depth * math.sin(math.pi * t) ** 0.8
        rx, rz = right_of(m)
        out.append((main_pts[m][0] + side * rx * off, main_pts[m][1] + side * rz * off))
    return out


def point_right(pts, m):
    a = pts[max(m - 1, 0)]
    b = pts[min(m + 1, len(pts) - 1)]
    tx, tz = b[0] - a[0], b[1] - a[1]
    ln = math.hypot(tx, tz) or 1.0
    return (tz / ln, -tx / ln)


def plan_forks(rng, pts, recipe):
    forks = []
    count = recipe.get("forks", 0)
    if count == 0:
        return forks
    n = len(pts)
    first, last = 8, n - 9
    slots = []
    span = (last - first) / count
    for k in range(count):
        slots.append(int(first + span * k + rng.uniform(0, span * 0.3)))
    for k, i in enumerate(slots):
        width = rng.randint(7, 10)
        j = min(i + width, last)
        if j - i < 5:
            continue
        sides = [-1, 1] if (recipe.get("threeWay") and k == count - 1) else [rng.choice([-1, 1])]
        branches = []
        for side in sides:
            for depth in (rng.uniform(30, 42), 26.0):
                b = offset_branch(pts, i, j, side, depth, lambda m: point_right(pts, m))
                if all(min(math.dist(p, q) for q in pts[:max(i - 3, 0)] + pts[j + 4:]) > 45 for p in b[1:-1]) \
                        if (pts[:max(i - 3, 0)] + pts[j + 4:]) else True:
                    branches.append(b)
                    break
        if branches:
            forks.append((i, j, branches))
    return forks


# --- the level document ----------------------------------------------------------------------

class Builder:
    def __init__(self, number, recipe, opts):
        self.n = number
        self.recipe = recipe
        self.opts = opts
        self.theme = recipe["theme"]
        self.rng = Rng(recipe["seed"])
        self.obstacle_points = []  # (x, z, radius) kept clear of scenery
        self.fans = []        # ids of the spectators, the level's companions
        self.trees = []       # ids of the trees the density rules thin, spread order
        self.small_props = []  # the same for the smaller props
        self.far_props = []   # horizon shapes without colliders, switched off when frames drop

    def prop(self, name, pos, yaw=0.0, scale=1.0, static=True):
        o = {"prefab": f"Props/{self.theme}/{name}", "position": v3(pos, r1)}
        if abs(yaw) > 0.5:
            o["rotation"] = [0, int(round(yaw)) % 360, 0]
        if isinstance(scale, (int, float)):
            if abs(scale - 1) > 0.005:
                o["scale"] = [r2(scale)] * 3
        else:
            o["scale"] = v3(scale)
        # Whether a prop is batched is the prefab's to say (an instance cannot override a field):
        # a placement that means to move it must use a prefab that is not static.
        if self.opts.static_key and static != (name not in props.MOVING):
            raise ValueError(f"level {self.n}: {name} placed {'static' if static else 'moving'}, "
                             f"its prefab is {'moving' if name in props.MOVING else 'static'}")
        return o

    def build(self):
        rec = self.recipe
        rng = self.rng
        theme = props.sky_of(self.theme, rec.get("sky"))
        sky_name = f"Sky_{self.theme}" + (f"_{rec['sky']}" if rec.get("sky") else "")
        race_pts, heading = build_centerline(rng, rec)
        forks = plan_forks(rng, race_pts, rec)
        # Its own generator, so the road past the finish leaves the rest of the level as it was.
        pts2 = race_pts + run_out(Rng(rec["seed"] * 31 + 7), race_pts, heading, RUN_OUT)
        main3 = [(x, ROAD_Y, z) for x, z in pts2]
        self.main = Path(main3)
        branch_paths = []
        children = []

        lighting = {
            "type": "SceneLighting", "skybox": f"Materials/{sky_name}", "fog": True,
            "fogColor": list(props.hexc(theme["fog"])) and [r2(c / 255) for c in props.hexc(theme["fog"])] + [1],
            "fogStartDistance": theme["fog_range"][0], "fogEndDistance": theme["fog_range"][1],
            "ambientLight": [r2(c) for c in theme["ambient"]] + [1],
        }
        children.append({"name": "Environment", "components": [lighting]})

        # Track splines
        road_mat = f"Materials/Road_{theme['road']}"
        children.append(self.road("Main Track", "main", main3, ROAD_WIDTH, road_mat))
        parts = []
        nodes = []
        for fi, (i, j, branches) in enumerate(forks):
            split_conn = [{"spline": "main", "point": i}]
            merge_conn = [{"spline": "main", "point": j}]
            for bi, b in enumerate(branches):
                bid = f"branch{fi + 1}{'ab'[bi]}"
                b3 = [(x, ROAD_Y - 0.06, z) for x, z in b]
                children.append(self.road(f"Branch {fi + 1}{'AB'[bi]}", bid, b3, BRANCH_WIDTH, road_mat))
                branch_paths.append(Path(b3))
                parts.append(bid)
                split_conn.append({"spline": bid, "point": 0})
                merge_conn.append({"spline": bid, "point": len(b) - 1})
            nodes.append(self.node(f"SplitNode {fi + 1}", main3[i], split_conn, SPLIT_NODE))
            nodes.append(self.node(f"MergeNode {fi + 1}", main3[j], merge_conn, MERGE_NODE))
        children.append({"name": "Nodes", "children": nodes})
        self.paths = [(self.main, ROAD_WIDTH)] + [(p, BRANCH_WIDTH) for p in branch_paths]
        self.build_grid()

        # The race ends where the recipe's track ends; the road runs on past it.
        L = self.main.dist[(len(race_pts) - 1) * 12]
        fork_zones = [(self.main.dist[i * 12] - 40, self.main.dist[j * 12] + 40) for i, j, _ in forks]
        children.append(self.fork_signs(forks, branch_paths))
        children.append(self.start_area())
        children.append(self.ramps(L, fork_zones, branch_paths))
        children.append(self.obstacles(L, fork_zones))
        children.append(self.checkpoints(L, fork_zones))
        children.append(self.finish(L))
        children.append(self.ground())
        children.append(self.scenery(L))
        if not theme["sun"] or rec.get("lamps"):
            children.append(self.lamps(self.main.length))

        level = {"type": "LevelData", "splineComputer": "main", "parts": parts,
                 "directionalLight": bool(theme["sun"]), "skyBox": f"Materials/{sky_name}",
                 "FinishLine": "finishLine"}
        if rec.get("weather"):
            level["weatherPartcles"] = f"Weather/{rec['weather']}"
        return {"name": f"Level {self.n}", "components": [level, self.pace()] + self.density(), "children": children}, {
            "length": round(L), "forks": len(forks), "branches": len(parts)}

    def pace(self):
        """The field's base speeds, rising with the level's difficulty; a recipe may name its own."""
        k = min(max(self.recipe.get("difficulty", 0.5), 0.0), 1.0)
        pace = {key: r1(PACE_EASY[key] + (PACE_HARD[key] - PACE_EASY[key]) * k) for key in PACE_EASY}
        pace.update(self.recipe.get("pace", {}))
        return {"type": "OpponentPace", **pace}

    def density(self):
        """The low-memory rules: thinning by device memory, and what a frame-rate drop switches off
        (crowds, confetti, the horizon; none of them has a collider, so riding never changes)."""
        crowds = [f"crowd{k + 1}" for k in range(2)] + ["crowdFinish"]
        start_fans = [f for f in self.fans if f.startswith("fanStart")]
        return [
            {"type": "LowSpecEnvironmentManager", "Trees": self.trees, "Props": self.small_props},
            {"type": "LowSpecCompanionManager", "companions": self.fans},
            {"type": "FPSDropHandler", "targetObject": crowds + start_fans + ["confetti1", "confetti2"] + self.far_props},
        ]

    def fan(self, o, where):
        fid = f"fan{where}{sum(1 for f in self.fans if f.startswith('fan' + where)) + 1}"
        self.fans.append(fid)
        return {"id": fid, **o}

    # --- pieces ----------------------------------------------------------------------------
    def road(self, name, oid, pts3, width, material):
        """The riding surface with its collider, and under it a slightly wider verge strip and on
        top (asphalt only) a centre line: colour from geometry, so no large textured surface."""
        length = Path(pts3).length
        segs = max(8, int(length / 4))
        style = ROAD_STYLE[props.THEMES[self.theme]["road"]]
        points = [v3(p) for p in pts3]
        kids = [{"name": "Verge", "components": [
            {"type": "SplineComputer", "points": [v3((p[0], p[1] - 0.04, p[2])) for p in pts3]},
            {"type": "MeshRenderer", "material": style["verge"], "castShadows": False},
            {"type": "SplineRoad", "width": width + style["verge_width"], "segments": segs, "thickness": 0.1}]}]
        if style.get("line"):
            kids.append({"name": "Centre Line", "components": [
                {"type": "SplineComputer", "points": [v3((p[0], p[1] + 0.025, p[2])) for p in pts3]},
                {"type": "MeshRenderer", "material": style["line"], "castShadows": False},
                {"type": "SplineRoad", "width": 0.22, "segments": segs * 2, "thickness": 0}]})
        if not props.THEMES[self.theme]["sun"]:
            # At night the lamps light pools and the headlamp a few metres: unlit edge lines
            # show where the road runs between them and round the next bend.
            for side, label in ((-1, "Left"), (1, "Right")):
                kids.append({"name": f"Edge Line {label}", "components": [
                    {"type": "SplineComputer", "points": [v3(p) for p in offset_points(pts3, side * (width / 2 - EDGE_INSET))]},
                    {"type": "MeshRenderer", "material": "Materials/Line_Edge", "castShadows": False},
                    {"type": "SplineRoad", "width": EDGE_LINE_WIDTH, "segments": segs * 2, "thickness": 0}]})
        return {"id": oid, "name": name, "components": [
            {"type": "SplineComputer", "points": points},
            {"type": "MeshRenderer", "material": material, "castShadows": False},
            {"type": "MeshCollider"},
            {"type": "SplineRoad", "width": width, "segments": segs, "thickness": 0.16}], "children": kids}

    def node(self, name, pos, connections, kind):
        return {"name": name, "position": v3(pos), "components": [
            {"type": "SplineNode", "connections": connections}, {"type": "ItemTag", "itemType": kind}]}

    def build_grid(self):
        self.grid = {}
        for path, width in self.paths:
            for k in range(0, len(path.pts), 2):
                p = path.pts[k]
                key = (int(p[0] // 20), int(p[2] // 20))
                self.grid.setdefault(key, []).append((p[0], p[2], width / 2))

    def far_clearance(self, x, z):
        """Distance from (x, z) to the nearest road edge, for large props far from the road
        (the grid only answers near a road)."""
        if not hasattr(self, "coarse"):
            self.coarse = []
            for path, width in self.paths:
                for k in range(0, len(path.pts), 3):
                    p = path.pts[k]
                    self.coarse.append((p[0], p[2], width / 2))
        return min(math.hypot(x - px, z - pz) - half for px, pz, half in self.coarse)

    def clearance(self, x, z):
        """Distance from (x, z) to the nearest road edge (negative on a road)."""
        best = 1e9
        cx, cz = int(x // 20), int(z // 20)
        for dx in (-2, -1, 0, 1, 2):
            for dz in (-2, -1, 0, 1, 2):
                for px, pz, half in self.grid.get((cx + dx, cz + dz), ()):
                    best = min(best, math.hypot(x - px, z - pz) - half)
        for ox, oz, rad in self.obstacle_points:
            best = min(best, math.hypot(x - ox, z - oz) - rad)
        return best

    def on_main(self, d, lateral=0.0, up=0.0):
        p, t, r = self.main.at(d)
        return (p[0] + r[0] * lateral, p[1] + up, p[2] + r[1] * lateral), yaw_of(t)

    def start_area(self):
        kids = []
        pos, yaw = self.on_main(27)
        kids.append({"name": "Start Arch", "position": v3(pos), "rotation": [0, r1(yaw), 0], "components": [
            self.mesh("ArchStart")]})
        for s in (-1, 1):
            p, y = self.on_main(31, s * 9.5)
            kids.append(self.fan(self.prop("Crowd", p, y - 90, static=False), "Start"))
            self.obstacle_points.append((p[0], p[2], 4))
        return {"name": "Start", "children": kids}

    def fork_signs(self, forks, branch_paths):
        """A sign in the wedge between the main road and each branch, some way past the split."""
        kids = []
        k = 0
        for i, j, branches in forks:
            d_split = self.main.dist[i * 12]
            for _ in branches:
                bp = branch_paths[k]
                k += 1
                for ahead in (55, 70, 85):
                    p, t, r = self.main.at(d_split + ahead)
                    q = min(bp.pts, key=lambda s: math.hypot(s[0] - p[0], s[2] - p[2]))
                    mid = ((p[0] + q[0]) / 2, ROAD_Y, (p[2] + q[2]) / 2)
                    if self.clearance(mid[0], mid[2]) > 2.0:
                        kids.append({"name": "Fork Sign", "position": v3(mid), "rotation": [0, r1(yaw_of(t)), 0],
                                     "components": [self.mesh("ForkSign"),
                                                    {"type": "BoxCollider", "size": [3, 2.8, 0.3], "center": [0, 1.4, 0]}]})
                        self.obstacle_points.append((mid[0], mid[2], 3))
                        break
        return {"name": "Fork Signs", "children": kids}

    def mesh(self, name, static=True):
        r = {"type": "MeshRenderer", "mesh": f"Models/{name}.glb", "material": f"Materials/Props_{self.theme}"}
        if static and self.opts.static_key:
            r[self.opts.static_key] = True
        return r

    def ramps(self, L, fork_zones, branch_paths):
        rng = self.rng
        count = self.recipe.get("ramps", 3)
        kids = []
        lo, hi = 220.0, L - 260.0
        for k in range(count):
            d = lo + (hi - lo) * (k + 0.5) / count + rng.uniform(-40, 40)
            if any(a - 30 < d < b + 30 for a, b in fork_zones):
                d = min(hi, max(lo, max(b for a, b in fork_zones if a - 30 < d < b + 30) + 40))
            lateral = rng.choice([-2.8, 0.0, 2.8])
            big = rng.chance(0.35 + 0.3 * self.recipe.get("difficulty", 0.5))
            kids.append(self.ramp(f"Ramp {k + 1}", *self.on_main(d, lateral), big))
        for bi, bp in enumerate(branch_paths):
            if bp.length > 160 and rng.chance(0.7):
                p, t, r = bp.at(bp.length * 0.5)
                kids.append(self.ramp(f"Branch Ramp {bi + 1}", p, yaw_of(t), True))
        return {"name": "Ramps", "children": kids}

    def ramp(self, name, pos, yaw, big):
        w, h, ln = (5.0, 1.6, 8.0) if big else (4.0, 1.0, 6.0)
        pitch = math.degrees(math.atan2(h, ln))
        slope_len = math.hypot(h, ln)
        jl = self.opts.jump_layer
        return {"name": name, "position": v3(pos), "rotation": [0, r1(yaw), 0], "layer": jl,
                "components": [{"type": "ItemTag", "itemType": JUMP}],
                "children": [
                    {"name": "Kicker", "scale": [w, h, ln],
                     "components": [self.mesh("Ramp")]},
                    {"name": "Slope", "layer": jl, "position": [0, r2(h / 2 - 0.1), 0], "rotation": [r2(-pitch), 0, 0],
                     "components": [{"type": "BoxCollider", "size": [w, 0.2, r2(slope_len)]},
                                    {"type": "ItemTag", "itemType": JUMP}]}]}

    def obstacles(self, L, fork_zones):
        rng = self.rng
        count = self.recipe.get("obstacles", 4)
        kinds = {"meadow": ["HayBale", "Crate", "Barrel"], "desert": ["Barrel", "Crate", "TyreStack"],
                 "autumn": ["HayBale", "Crate", "TyreStack"], "snow": ["Crate", "Barrel", "TyreStack"],
                 "night": ["TrafficCone", "Barrel", "TyreStack"]}[self.theme]
        kids = []
        lo, hi = 300.0, L - 300.0
        for k in range(count):
            d = lo + (hi - lo) * (k + 0.5) / count + rng.uniform(-25, 25)
            side = rng.choice([-1, 1])
            kind = rng.choice(kinds)
            group = 3 if kind == "TrafficCone" else 1
            for g in range(group):
                pos, yaw = self.on_main(d + g * 2.5, side * rng.uniform(2.8, 4.2))
                kids.append(self.obstacle(kind, pos, yaw + rng.uniform(-30, 30)))
        return {"name": "Obstacles", "children": kids}

    def obstacle(self, kind, pos, yaw):
        col = {"HayBale": {"type": "BoxCollider", "size": [1.6, 1.2, 1.2], "center": [0, 0.6, 0]},
               "Crate": {"type": "BoxCollider", "size": [1.2, 1.2, 1.2], "center": [0, 0.6, 0]},
               "Barrel": {"type": "CapsuleCollider", "radius": 0.5, "height": 1.3, "center": [0, 0.65, 0]},
               "TyreStack": {"type": "CapsuleCollider", "radius": 0.55, "height": 1.0, "center": [0, 0.5, 0]},
               "TrafficCone": {"type": "CapsuleCollider", "radius": 0.3, "height": 1.0, "center": [0, 0.5, 0]}}[kind]
        return {"name": kind, "position": v3(pos), "rotation": [0, int(round(yaw)) % 360, 0],
                "components": [self.mesh(kind), col, {"type": "ItemTag", "itemType": OBSTACLE}]}

    def checkpoints(self, L, fork_zones):
        kids = []
        marks = [L * 0.34, L * 0.67]
        for k, d in enumerate(marks):
            for a, b in fork_zones:
                if a - 20 < d < b + 20:
                    d = b + 30
            pos, yaw = self.on_main(d)
            cid = f"confetti{k + 1}"
            crowd = []
            for s in (-1, 1):
                for row in range(2):
                    p, y = self.on_main(d + row * 5 - 2.5, s * (9.5 + row * 1.4))
                    self.obstacle_points.append((p[0], p[2], 4))
                    crowd.append(self.fan(self.prop("Crowd", p, y - 90, static=False), f"Cp{k + 1}_"))
            cheer = {"type": "TweenAnimation", "tweenId": "Cheer", "kind": "localMove", "relative": True,
                     "endValue": [0, 0.22, 0], "duration": 0.32, "loops": -1, "loopType": 1, "ease": "InOutSine",
                     "autoPlay": False}
            kids.append({"name": f"Checkpoint {k + 1}", "position": v3(pos), "rotation": [0, r1(yaw), 0], "children": [
                {"name": "Arch", "components": [self.mesh("ArchCheckpoint")]},
                {"id": cid, "name": "Confetti", "position": [0, 5.2, 0], "rotation": [-90, 0, 0], "components": [{
                    "type": "ParticleSystem", "playOnAwake": False, "looping": False, "duration": 2,
                    "startLifetime": [2.0, 3.2], "startSpeed": [5, 11], "startSize": [0.18, 0.32],
                    "startColor": [1, 0.25, 0.45, 1], "startColor2": [0.25, 0.7, 1, 1], "gravityModifier": 0.35,
                    "simulationSpace": 1, "rateOverTime": 0, "bursts": [{"time": 0, "count": 160}],
                    "shape": 1, "shapeBoxSize": [12, 0.5, 1], "maxParticles": 400}]},
                {"name": "Trigger", "position": [0, 3, 0], "components": [
                    {"type": "EventTrigger", "OnTriggerEvent": [
                        {"target": cid, "component": "ParticleSystem", "method": "Play"},
                        {"target": f"crowd{k + 1}", "component": "TweenAnimation", "method": "Restart"}],
                     "TriggerOneTimeOnly": True, "BoxSize": [14, 6, 2], "TargetToCheck": PLAYER,
                     "TriggerAudio": True, "AudioName": "StartConfetti"}]}]})
            kids.append({"id": f"crowd{k + 1}", "name": f"Checkpoint {k + 1} Crowd", "components": [cheer],
                         "children": crowd})
        return {"name": "Checkpoints", "children": kids}

    def finish(self, L):
        pos, yaw = self.on_main(L - 70)
        line = {"id": "finishLine", "name": "FinishLine", "position": v3(pos), "rotation": [0, r1(yaw), 0],
                "components": [{"type": "BoxCollider", "isTrigger": True, "size": [14, 6, 1.5], "center": [0, 3, 0]},
                               {"type": "ItemTag", "itemType": FINISH_LINE}],
                "children": [{"name": "Arch", "components": [self.mesh("ArchFinish")]},
                             {"name": "Stripe", "position": [0, 0.09, 0],
                              "components": [self.mesh("FinishStripe")]}]}
        crowd = []
        for s in (-1, 1):
            for row in range(3):
                p, y = self.on_main(L - 76 + row * 6, s * (9.5 + (row % 2) * 1.2))
                self.obstacle_points.append((p[0], p[2], 4))
                crowd.append(self.fan(self.prop("Crowd", p, y - 90, static=False), "Finish"))
        cheer = {"type": "TweenAnimation", "tweenId": "Cheer", "kind": "localMove", "relative": True,
                 "endValue": [0, 0.22, 0], "duration": 0.3, "loops": -1, "loopType": 1, "ease": "InOutSine"}
        gpos, gyaw = self.on_main(L - 40, 0, 1.0)
        finish = {"name": "Finish", "position": v3(gpos), "rotation": [0, r1(gyaw), 0], "components": [
            self.mesh("FinishGift", static=False),
            {"type": "BoxCollider", "size": [2, 2, 2]},
            {"type": "Rigidbody", "mass": 40, "useGravity": False, "constraints": 126},
            {"type": "ItemTag", "itemType": FINISH}]}
        return {"name": "Finish Area", "children": [line, finish, {"id": "crowdFinish", "name": "Finish Crowd", "components": [cheer],
                                                                   "children": crowd}]}

    def ground(self):
        xs = [p[0] for p in self.main.pts]
        zs = [p[2] for p in self.main.pts]
        cx, cz = (min(xs) + max(xs)) / 2, (min(zs) + max(zs)) / 2
        sx, sz = (max(xs) - min(xs)) + 900, (max(zs) - min(zs)) + 900
        return {"name": "Ground", "position": [r1(cx), 0, r1(cz)], "scale": [r1(sx / 10), 1, r1(sz / 10)],
                "components": [{"type": "MeshRenderer", "mesh": "Plane", "material": f"Materials/Ground_{self.theme}",
                                "castShadows": False},
                               {"type": "BoxCollider", "center": [0, -0.5, 0], "size": [10, 1, 10]}]}

    def pick(self, table):
        total = sum(w for _, w in table)
        x = self.rng.uniform(0, total)
        for name, w in table:
            x -= w
            if x <= 0:
                return name
        return table[-1][0]

    def scenery(self, L):
        """Props along every road; houses and fence runs only along the race, so none stands by
        the finish or on the road past it."""
        rng = self.rng
        flora = props.FLORA[self.theme]
        kids = []
        placed = []
        big = {"House1": 6, "House2": 6, "Tower1": 8, "Tower2": 8, "Tower3": 8, "Hill1": 0, "Hill2": 0, "HillCap": 0}

        def free(x, z, rad):
            for (px, pz, pr) in placed[-60:]:
                if math.hypot(x - px, z - pz) < rad + pr:
                    return False
            return True

        def put(name, pos, yaw, scale, rad, margin):
            if self.clearance(pos[0], pos[2]) < margin + rad:
                return False
            if not free(pos[0], pos[2], rad):
                return False
            placed.append((pos[0], pos[2], rad))
            kids.append(self.prop(name, (pos[0], 0, pos[2]), yaw, scale))
            return True

        paths = [self.main] + [p for p, _ in self.paths[1:]]
        density = self.recipe.get("density", 1.0)
        for path in paths:
            half = ROAD_WIDTH / 2 if path is self.main else BRANCH_WIDTH / 2
            d = 10.0
            while d < path.length:
                p, t, r = path.at(d)
                for s in (-1, 1):
                    if rng.chance(0.6 * density):
                        name = self.pick(flora["near"])
                        off = half + rng.uniform(3.0, 12.0)
                        pos = (p[0] + r[0] * s * off, 0, p[2] + r[1] * s * off)
                        put(name, pos, rng.uniform(0, 360), rng.uniform(0.8, 1.3), 1.3, 2.5)
                    if rng.chance(0.42 * density):
                        name = self.pick(flora["far"])
                        off = half + rng.uniform(16, 60)
                        pos = (p[0] + r[0] * s * off, 0, p[2] + r[1] * s * off)
                        if name.startswith("Hill"):
                            sc = rng.uniform(1.0, 2.2)
                            if self.far_clearance(pos[0], pos[2]) > 11.5 * sc + 4:
                                put(name, pos, rng.uniform(0, 360), (sc, rng.uniform(0.6, 1.3) * sc, sc), 9 * sc, 4)
                        elif name.startswith("Tower"):
                            off = half + rng.uniform(12, 26)
                            pos = (p[0] + r[0] * s * off, 0, p[2] + r[1] * s * off)
                            put(name, pos, yaw_of(t), 1.0, 6.5, 3)
                        else:
                            put(name, pos, rng.uniform(0, 360), rng.uniform(0.9, 1.5), 1.5, 3)
                d += rng.uniform(5, 9) / density
        # Ground patches: large flat shapes of a neighbouring shade break up the plain ground
        d = 20.0
        while d < self.main.length:
            p, t, r = self.main.at(d)
            for s in (-1, 1):
                off = ROAD_WIDTH / 2 + rng.uniform(4, 70)
                pos = (p[0] + r[0] * s * off, 0.04, p[2] + r[1] * s * off)
                sc = rng.uniform(8, 18)
                if self.clearance(pos[0], pos[2]) > sc + 1:
                    kids.append(self.prop(rng.choice(["PatchA", "PatchB"]), pos, rng.uniform(0, 360),
                                          (sc, 1, sc * rng.uniform(0.5, 1.0))))
            d += rng.uniform(45, 80)
        # Houses facing the main road
        houses = 0
        d = 150.0
        while d < L - 100:
            if rng.chance(0.55):
                s = rng.choice([-1, 1])
                p, t, r = self.main.at(d)
                name = rng.choice(flora["houses"])
                off = ROAD_WIDTH / 2 + rng.uniform(13, 22)
                pos = (p[0] + r[0] * s * off, 0, p[2] + r[1] * s * off)
                if put(name, pos, yaw_of(t) + (90 if s > 0 else -90), 1.0, big.get(name, 5), 4):
                    houses += 1
                    if houses % 2 == 0:
                        # The heaviest props; a low-memory phone is better off without half of them.
                        kids[-1]["components"] = [{"type": "Optimizer"}]
            d += rng.uniform(110, 220)
        # Fence runs
        if flora["fence"] > 0:
            d = 60.0
            while d < L - 120:
                if rng.chance(flora["fence"]):
                    s = rng.choice([-1, 1])
                    run = rng.randint(3, 6)
                    for k in range(run):
                        p, t, r = self.main.at(d + k * 12.3 + 6.1)
                        off = ROAD_WIDTH / 2 + 2.0
                        pos = (p[0] + r[0] * s * off, 0, p[2] + r[1] * s * off)
                        ends = [self.main.at(d + k * 12.3 + e) for e in (0.0, 12.3)]
                        clear = all(self.clearance(q[0][0] + q[2][0] * s * off, q[0][2] + q[2][1] * s * off) > 1.0
                                    for q in ends)
                        if self.clearance(pos[0], pos[2]) > 1.0 and clear:
                            kids.append(self.prop("Fence", pos, yaw_of(t) + 90))
                    d += run * 12.3
                d += rng.uniform(60, 160)
        # The horizon: mountains or skylines well past the riding area
        horizon_from = len(kids)
        horizon = flora["horizon"]
        d = 0.0
        while d < self.main.length:
            p, t, r = self.main.at(d)
            for s in (-1, 1):
                off = rng.uniform(190, 300)
                pos = (p[0] + r[0] * s * off, 0, p[2] + r[1] * s * off)
                name = rng.choice(horizon)
                if name.startswith("Mountain"):
                    sc = (rng.uniform(70, 120), rng.uniform(45, 85), rng.uniform(70, 120))
                    reach = max(sc[0], sc[2]) * 1.2
                elif name.startswith("Tower"):
                    sc = (rng.uniform(1.5, 2.5), rng.uniform(1.5, 3.0), rng.uniform(1.5, 2.5))
                    reach = 8 * max(sc[0], sc[2])
                else:
                    sc = (rng.uniform(4, 7), rng.uniform(2, 4), rng.uniform(4, 7))
                    reach = 10 * 1.15 * max(sc[0], sc[2])
                if self.far_clearance(pos[0], pos[2]) > reach + 40:
                    if free(pos[0], pos[2], 30):
                        placed.append((pos[0], pos[2], 30))
                        kids.append(self.prop(name, pos, rng.uniform(0, 360), sc))
            d += rng.uniform(70, 110)
        self.density_lists(kids, horizon_from)
        return {"name": "Scenery", "children": kids}

    def density_lists(self, kids, horizon_from):
        trees, small, far = [], [], []
        for i, o in enumerate(kids):
            name = o["prefab"].rsplit("/", 1)[1]
            if i >= horizon_from:
                if not name.startswith("Tower"):
                    far.append(i)
            elif "components" not in o and name.startswith(TREE_PREFIXES):
                trees.append(i)
            elif "components" not in o and name.startswith(PROP_PREFIXES):
                small.append(i)
        for prefix, indices, out in (("tree", trees, self.trees), ("prop", small, self.small_props),
                                     ("far", far, self.far_props)):
            for k, i in enumerate(indices):
                kids[i] = {"id": f"{prefix}{k + 1}", **kids[i]}
            out.extend(spread([kids[i]["id"] for i in indices]))

    def lamps(self, L):
        kids = []
        d = 30.0
        side = 1
        while d < L - 20:
            p, t, r = self.main.at(d)
            off = ROAD_WIDTH / 2 + 1.3
            pos = (p[0] + r[0] * side * off, 0, p[2] + r[1] * side * off)
            # The lamp's arm points along its +x: turn it over the road.
            yaw = yaw_of(t) + (0 if side < 0 else 180)
            kids.append(self.prop("StreetLamp", pos, yaw))
            side = -side
            # Close enough that the pools of the lamps on the two sides overlap along the road.
            d += LAMP_SPACING
        return {"name": "Street Lamps", "children": kids}
