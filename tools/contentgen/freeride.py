"""The free-ride park (Scenes/FreeRide) and the meshes of its riding features (Models/Park_*).

A flat meadow with a pump track, kickers of three sizes (each with its table and landing), a box
jump, a funbox, two banks and a quarter pipe, a few things to crash into, trees round the edge,
lit and fogged like the meadow levels. Every feature is one mesh that is both drawn and collided with, so what the wheels meet
is what the player sees. The rider starts at the spawn point facing the kickers; with RIG_WIRED the
bicycle rig's prefab is instanced there, else an empty place-holder stands in.
"""
import math

import levels
import props
from gltf import Mesh, glb_bytes
from rng import Rng

THEME = "meadow"
SEED = 4242
SPAWN = (0.0, 0.0, -30.0)
# The bicycle rig's pieces: its prefab at the spawn point, its chase camera on the main camera and
# its on-screen controls. While RIG_WIRED is off an empty "Bicycle" place-holder stands in.
RIG_WIRED = True
RIG_PREFAB = "Rig/BicycleRig"
RIG_CONTROLS = "Rig/RigControls"
RIG_CAMERA = {"type": "BicycleCamera", "distance": 4.5, "height": 2.0, "minHeight": 1.6, "maxHeight": 3.2,
              "heightDamping": 3, "lookAtHeight": 1.0, "rotationSnapTime": 0.3, "slopDamp": 0.5}

WOOD, PLANK, CONCRETE, CONCRETE_DARK, DIRT = props.WOOD, props.TRUNK, props.ROCK, props.ROCK_DARK, props.TRUNK


def r3(x):
    return round(x + 0.0, 3)


def surface(m, grid, top, side):
    """A riding surface from a grid of points (rows along the ride, columns across it, so that
    row × column points up) with walls from its edges down to the ground."""
    nu, nv = len(grid) - 1, len(grid[0]) - 1

    def cell_inside(i, j):
        pts = (grid[i][j], grid[i + 1][j], grid[i + 1][j + 1], grid[i][j + 1])
        cx = sum(p[0] for p in pts) / 4
        cy = sum(p[1] for p in pts) / 4
        cz = sum(p[2] for p in pts) / 4
        return (cx, cy * 0.5, cz)

    for i in range(nu):
        for j in range(nv):
            a, b, c, d = grid[i][j], grid[i + 1][j], grid[i + 1][j + 1], grid[i][j + 1]
            m.tri(a, b, c, top)
            m.tri(a, c, d, top)

    def wall(p, q, inside):
        if p[1] < 1e-3 and q[1] < 1e-3:
            return
        p0, q0 = (p[0], 0.0, p[2]), (q[0], 0.0, q[2])
        m.quad(p, q, q0, p0, side, inside)

    for i in range(nu):
        wall(grid[i][0], grid[i + 1][0], cell_inside(i, 0))
        wall(grid[i][nv], grid[i + 1][nv], cell_inside(i, nv - 1))
    for j in range(nv):
        wall(grid[0][j], grid[0][j + 1], cell_inside(0, j))
        wall(grid[nu][j], grid[nu][j + 1], cell_inside(nu - 1, j))


def extrude(profile, width, top, side, columns=2):
    """A profile of (z, y) points along the ride, as wide as `width` across it (centred on x = 0)."""
    m = Mesh()
    grid = []
    for z, y in profile:
        grid.append([(r3(-width / 2 + width * k / columns), r3(y), r3(z)) for k in range(columns + 1)])
    surface(m, grid, top, side)
    return m


def transition(length, height, steps):
    """A circular take-off: flat at its foot, `height` up after `length`."""
    radius = (length * length + height * height) / (2 * height)
    return [(length * k / steps, radius - math.sqrt(radius * radius - (length * k / steps) ** 2))
            for k in range(steps + 1)]


def kicker(height, lip_angle):
    """A take-off `height` tall whose lip points `lip_angle` degrees up: a circular transition
    meets its top at twice the angle of its chord, so the chord sets its length."""
    return transition(height / math.tan(math.radians(lip_angle / 2)), height, 24)


def table_kicker(height, lip_angle, deck, landing_angle, steps=12):
    """A kicker with its landing: a table at the lip's height where the short jumps come down,
    then a down-slope where the long ones do, rounded over at the knuckle and out into the ground,
    `landing_angle` degrees at its steepest. One surface from take-off to run-out, so a wheel
    leaving the lip meets no seam."""
    up = kicker(height, lip_angle)
    lip = up[-1][0]
    run = height * math.pi / (2 * math.tan(math.radians(landing_angle)))
    down = [(lip + deck + run * k / steps, height * (1 + math.cos(math.pi * k / steps)) / 2) for k in range(1, steps + 1)]
    return up + [(lip + deck, height)] + down


def box_jump():
    up = transition(3.2, 1.1, 8)
    table = [(up[-1][0] + 5.0, 1.1)]
    down = []
    for k in range(1, 9):  # a straight landing that rounds out into the ground
        t = k / 8
        down.append((table[0][0] + 4.6 * t, 1.1 * (1 - t) ** 1.3))
    return up + table + down


def funbox():
    up = [(0.0, 0.0)] + [(0.4 + 2.4 * k / 6, 0.9 * (k / 6)) for k in range(1, 7)]
    deck = [(up[-1][0] + 4.0, 0.9)]
    down = [(deck[0][0] + 2.4 * k / 6 + (0.4 if k == 6 else 0.0), 0.9 * (1 - k / 6)) for k in range(1, 7)]
    return up + deck + down


def quarter_pipe(radius=2.6, height=2.3, deck=1.6, steps=14):
    top = math.acos(1 - height / radius)
    prof = [(radius * math.sin(top * k / steps), radius * (1 - math.cos(top * k / steps))) for k in range(steps + 1)]
    prof.append((prof[-1][0] + deck, height))
    return prof


def bank(height, angle, deck):
    run = height / math.tan(math.radians(angle))
    return [(0.0, 0.0), (run, height), (run + deck, height)]


def rollers(length, amplitude, wavelength, steps_per_wave=8):
    n = int(round(length / wavelength * steps_per_wave))
    return [(length * k / n, amplitude * (1 - math.cos(2 * math.pi * (length * k / n) / wavelength)) / 2)
            for k in range(n + 1)]


def pump_track():
    """An oval of two roller straights (along z) joined by two banked half turns."""
    m = Mesh()
    half_gap, width, straight = 7.0, 3.0, 24.0
    prof = rollers(straight, 0.45, 4.0)
    for sx in (-1, 1):
        grid = []
        for z, y in prof:
            zz = -straight / 2 + z
            grid.append([(r3(sx * half_gap - width / 2 + width * k / 2), r3(y), r3(zz)) for k in range(3)])
        surface(m, grid, DIRT, props.ROCK_DARK)
    for sz in (-1, 1):
        cz = sz * straight / 2
        grid = []
        steps = 18
        for k in range(steps + 1):
            a = math.pi * k / steps
            theta = a if sz > 0 else math.pi + a
            lift = 1.0 * math.sin(a)
            row = []
            for c in range(4):
                t = c / 3
                r = half_gap - width / 2 + width * t
                row.append((r3(r * math.cos(theta)), r3(lift * t * t), r3(cz + r * math.sin(theta))))
            grid.append(row)
        surface(m, grid, DIRT, props.ROCK_DARK)
    return m


# The kickers: (height, lip angle, table, landing's steepest angle, width). A lip much steeper or
# a transition much tighter than these throws a rider at pedalling speed high and lands them
# nose-down on their head, and at sprint speed bounces the wheels off the ramp's own face; the
# table behind catches the jumps of a pedalled run-up from the spawn line on its deck or its
# down-slope. The box jump stands far enough behind the medium one for a sprint to come down first.
KICKERS = {
    "Small": (0.45, 14, 5.0, 14, 3.0),
    "Medium": (0.85, 20, 6.0, 14, 3.6),
    "Large": (1.35, 20, 8.0, 14, 4.0),
}


def kicker_mesh(size):
    height, lip_angle, deck, landing_angle, width = KICKERS[size]
    return extrude(table_kicker(height, lip_angle, deck, landing_angle), width, WOOD, PLANK)


FEATURES = {
    # name: (mesh builder, position, yaw)
    "Park_KickerSmall": (lambda: kicker_mesh("Small"), (-8.0, 0.0, -12.0), 0),
    "Park_KickerMedium": (lambda: kicker_mesh("Medium"), (0.0, 0.0, -12.0), 0),
    "Park_KickerLarge": (lambda: kicker_mesh("Large"), (8.0, 0.0, -12.0), 0),
    "Park_BoxJump": (lambda: extrude(box_jump(), 4.0, WOOD, PLANK), (0.0, 0.0, 12.0), 0),
    "Park_Funbox": (lambda: extrude(funbox(), 6.0, CONCRETE, CONCRETE_DARK), (-22.0, 0.0, 2.0), 0),
    "Park_QuarterPipe": (lambda: extrude(quarter_pipe(), 12.0, CONCRETE, CONCRETE_DARK, columns=4), (0.0, 0.0, 40.0), 0),
    "Park_BankEast": (lambda: extrude(bank(1.5, 24, 2.0), 16.0, CONCRETE, CONCRETE_DARK, columns=4), (24.0, 0.0, 6.0), 90),
    "Park_BankWest": (lambda: extrude(bank(1.0, 20, 2.0), 12.0, CONCRETE, CONCRETE_DARK, columns=3), (-36.0, 0.0, 6.0), -90),
    "Park_PumpTrack": (pump_track, (-40.0, 0.0, 36.0), 0),
}

# Things to crash into: (prop, position, yaw).
OBSTACLES = [
    ("HayBale", (12.0, 0.0, -24.0), 20), ("Crate", (-13.0, 0.0, -20.0), 10), ("Barrel", (15.0, 0.0, 22.0), 0),
    ("TyreStack", (-11.0, 0.0, 26.0), 0), ("HayBale", (31.0, 0.0, -14.0), 75), ("Crate", (-30.0, 0.0, -16.0), 35),
    ("Barrel", (6.0, 0.0, 28.0), 0), ("TyreStack", (-24.0, 0.0, 24.0), 0),
]

OBSTACLE_COLLIDERS = {
    "HayBale": {"type": "BoxCollider", "size": [1.6, 1.2, 1.2], "center": [0, 0.6, 0]},
    "Crate": {"type": "BoxCollider", "size": [1.2, 1.2, 1.2], "center": [0, 0.6, 0]},
    "Barrel": {"type": "CapsuleCollider", "radius": 0.5, "height": 1.3, "center": [0, 0.65, 0]},
    "TyreStack": {"type": "CapsuleCollider", "radius": 0.55, "height": 1.0, "center": [0, 0.5, 0]},
}


def meshes():
    out = {name: builder for name, (builder, _, _) in FEATURES.items()}
    for name, (width, length, _, slot) in PADS.items():
        out[name] = (lambda w, ln, sl: lambda: slab(w, ln, sl))(width, length, slot)
    return out


def mesh_renderer(name):
    r = {"type": "MeshRenderer", "mesh": f"Models/{name}.glb", "material": f"Materials/Props_{THEME}"}
    if levels.Options.static_key:
        r[levels.Options.static_key] = True
    return r


def feature_objects():
    kids = []
    for name, (_, pos, yaw) in FEATURES.items():
        o = {"name": name[len("Park_"):], "position": [r3(c) for c in pos],
             "components": [mesh_renderer(name), {"type": "MeshCollider", "mesh": f"Models/{name}.glb"}]}
        if yaw:
            o["rotation"] = [0, yaw, 0]
        kids.append(o)
    return {"name": "Features", "children": kids}


def obstacle_objects():
    kids = []
    for kind, pos, yaw in OBSTACLES:
        kids.append({"name": kind, "position": [r3(c) for c in pos], "rotation": [0, yaw, 0],
                     "components": [mesh_renderer(kind), OBSTACLE_COLLIDERS[kind]]})
    return {"name": "Obstacles", "children": kids}


def slab(width, length, slot):
    """A pad drawn just over the ground (the ground itself is what the wheels touch)."""
    m = Mesh()
    hx, hz, y = width / 2, length / 2, 0.012
    m.quad((-hx, y, -hz), (-hx, y, hz), (hx, y, hz), (hx, y, -hz), slot)
    return m


PADS = {
    # name: (width, length, centre, palette slot)
    "Park_PadSkate": (22.0, 56.0, (0.0, 0.0, 14.0), CONCRETE_DARK),
}


def pad_objects():
    kids = []
    for name, (_, _, pos, _) in PADS.items():
        r = mesh_renderer(name)
        r["castShadows"] = False
        kids.append({"name": name[len("Park_"):], "position": [r3(c) for c in pos], "components": [r]})
    return {"name": "Pads", "children": kids}


def scenery():
    """Trees and bushes in a ring round the park, hills beyond: the riding area stays open."""
    rng = Rng(SEED)
    kids = []
    for k in range(26):  # worn patches in the grass, never on a feature
        while True:
            x, z = rng.uniform(-70, 70), rng.uniform(-60, 80)
            if not (abs(x) < 14 and -16 < z < 46) and not (-56 < x < -24 and 10 < z < 62):
                break
        kids.append({"prefab": f"Props/{THEME}/{rng.choice(['PatchA', 'PatchB'])}", "position": [r3(x), 0, r3(z)],
                     "rotation": [0, int(rng.uniform(0, 360)), 0]})
    near = ["TreeRound1", "TreeRound2", "TreeRound3", "Bush1", "Bush2", "Pine1", "Flowers", "Rock1"]
    for k in range(44):
        a = 2 * math.pi * k / 44 + rng.uniform(-0.04, 0.04)
        d = rng.uniform(76, 95)
        name = rng.choice(near)
        o = {"prefab": f"Props/{THEME}/{name}", "position": [r3(d * math.cos(a)), 0, r3(10 + d * math.sin(a))]}
        yaw = int(rng.uniform(0, 360))
        if yaw:
            o["rotation"] = [0, yaw, 0]
        s = rng.uniform(0.85, 1.3)
        o["scale"] = [round(s, 2)] * 3
        kids.append(o)
    for k in range(10):
        a = 2 * math.pi * (k + 0.5) / 10
        name = rng.choice(["Hill1", "Hill2", "Mountain1", "Mountain2"])
        kids.append({"prefab": f"Props/{THEME}/{name}",
                     "position": [r3(190 * math.cos(a)), 0, r3(10 + 190 * math.sin(a))],
                     "rotation": [0, int(rng.uniform(0, 360)), 0], "scale": [round(rng.uniform(1.2, 1.8), 2)] * 3})
    return {"name": "Scenery", "children": kids}


def rect(anchor_min, anchor_max, pos=(0, 0), size=(0, 0), pivot=None):
    r = {"type": "RectTransform", "anchorMin": list(anchor_min), "anchorMax": list(anchor_max),
         "anchoredPosition": list(pos), "sizeDelta": list(size)}
    if pivot:
        r["pivot"] = list(pivot)
    return r


def card_button(name, oid, y, colour, icon, caption, method):
    return {"name": name, "id": oid, "components": [
        rect((0.5, 0.5), (0.5, 0.5), (0, y), (340, 100)),
        {"type": "Image", "color": colour, "sprite": {"path": "UI/button", "border": [32, 32, 32, 32]},
         "imageType": "Sliced"},
        {"type": "Button", "onClick": [{"target": "freeRideUi", "component": "FreeRideMenu", "method": method}]}],
        "children": [
            {"name": f"{name} Icon", "components": [rect((0.5, 0.5), (0.5, 0.5), (-121, 2), (62, 62)),
                                                   {"type": "Image", "color": [1, 1, 1, 1], "sprite": icon,
                                                    "raycastTarget": False}]},
            {"name": f"{name} Caption", "components": [
                rect((0.5, 0.5), (0.5, 0.5), (37, 3), (320, 100)),
                {"type": "Text", "text": caption, "font": "Fonts/DejaVuSans-Bold", "fontSize": 30,
                 "alignment": "MiddleCenter", "color": [1, 1, 1, 1], "raycastTarget": False}]}]}


def ui():
    """The park's screen: a pause button over the rig's controls, and the pause panel."""
    riding = {"name": "Riding", "id": "riding", "components": [rect((0, 0), (1, 1))], "children": [
        # The bicycle rig's on-screen controls go here.
        {"name": "Rig Controls", "id": "rigControls", "components": [rect((0, 0), (1, 1))],
         **({"children": [{"prefab": RIG_CONTROLS}]} if RIG_WIRED else {})},
        {"name": "Pause Button", "id": "freeRidePauseBtn", "components": [
            rect((1, 1), (1, 1), (-24, -20), (84, 84), (1, 1)),
            {"type": "Image", "color": [0.3, 0.55, 0.95, 1], "sprite": "UI/button_round"},
            {"type": "Button", "onClick": [{"target": "freeRideUi", "component": "FreeRideMenu", "method": "Pause"}]}],
         "children": [{"name": "Pause Button Icon", "components": [
             rect((0.5, 0.5), (0.5, 0.5), (0, 2), (52, 52)),
             {"type": "Image", "color": [1, 1, 1, 1], "sprite": "UI/pause", "raycastTarget": False}]}]}]}
    pause = {"name": "Pause", "id": "freeRidePause", "active": False, "components": [rect((0, 0), (1, 1))], "children": [
        {"name": "Dim", "components": [rect((0, 0), (1, 1)), {"type": "Image", "color": [1, 1, 1, 1], "sprite": "UI/dim"}]},
        {"name": "Pause Card", "components": [
            rect((0.5, 0.5), (0.5, 0.5), (0, 0), (480, 400)),
            {"type": "Image", "color": [0.14, 0.17, 0.27, 1], "sprite": {"path": "UI/panel", "border": [32, 32, 32, 32]},
             "imageType": "Sliced"}], "children": [
            {"name": "Title", "components": [
                rect((0.5, 0.5), (0.5, 0.5), (0, 130), (400, 70)),
                {"type": "Text", "text": "FREE RIDE", "font": "Fonts/DejaVuSans-Bold", "fontSize": 50,
                 "alignment": "MiddleCenter", "color": [1, 1, 1, 1], "raycastTarget": False}]},
            card_button("Resume", "freeRideResumeBtn", 10, [0.3, 0.8, 0.4, 1], "UI/play", "RESUME", "Resume"),
            card_button("Home", "freeRideHomeBtn", -110, [0.45, 0.48, 0.56, 1], "UI/home", "HOME", "Home")]}]}
    return {"name": "Free Ride UI", "id": "freeRideUi", "components": [
        {"type": "Canvas", "sortingOrder": 10},
        {"type": "CanvasScaler", "uiScaleMode": "ScaleWithScreenSize", "referenceResolution": [1280, 720],
         "matchWidthOrHeight": 0.5},
        {"type": "FreeRideMenu", "pause": "freeRidePause", "gameplay": "riding"}],
        "children": [riding, pause]}


def audio():
    """The park's own audio manager: the screen's buttons click through it, and its effects switch
    and pause reach the rig's sounds."""
    return {"name": "Audio", "id": "audio", "components": [
        {"type": "AudioManager", "m_sfxAudioSource": "sfxSrc",
         "audio_Clips": [{"Name": "Click", "Clip": "Sounds/Click"}]}],
        "children": [{"name": "Effects", "id": "sfxSrc", "components": [
            {"type": "AudioSource", "playOnAwake": False, "loop": False, "volume": 1.0,
             "outputAudioMixerGroup": "Sounds/SfxMixer", "ignoreListenerPause": True}]}]}


def scene():
    theme = props.THEMES[THEME]
    fog = [round(c / 255, 2) for c in props.hexc(theme["fog"])] + [1]
    lighting = {"type": "SceneLighting", "skybox": f"Materials/Sky_{THEME}", "fog": True, "fogColor": fog,
                "fogStartDistance": theme["fog_range"][0], "fogEndDistance": theme["fog_range"][1],
                "ambientLight": [round(c, 2) for c in theme["ambient"]] + [1]}
    spawn = [r3(c) for c in SPAWN]
    bicycle = {"name": "Bicycle", "id": "bicycle", "position": spawn}
    camera = [{"type": "Camera", "fieldOfView": 60, "nearClipPlane": 0.05, "farClipPlane": 400},
              {"type": "AudioListener"}]
    if RIG_WIRED:
        bicycle["prefab"] = RIG_PREFAB
        camera.append(dict(RIG_CAMERA))
    objects = [
        {"name": "Sun", "id": "sun", "rotation": [50, -30, 0],
         "components": [{"type": "Light", "color": [1, 0.95, 0.85, 1], "intensity": 1.05, "shadows": 2}]},
        {"name": "Environment", "components": [lighting]},
        {"name": "Ground", "scale": [30, 1, 30], "components": [
            {"type": "MeshRenderer", "mesh": "Plane", "material": f"Materials/Ground_{THEME}", "castShadows": False},
            {"type": "BoxCollider", "center": [0, -0.5, 0], "size": [10, 1, 10]}]},
        {"name": "Park", "children": [pad_objects(), feature_objects(), obstacle_objects(), scenery()]},
        {"name": "Spawn Point", "id": "spawn", "position": spawn},
        bicycle,
        audio(),
        {"name": "Main Camera", "id": "mainCamera", "tag": "MainCamera",
         "position": [spawn[0], r3(spawn[1] + 2.2), r3(spawn[2] - 5.5)], "rotation": [10, 0, 0],
         "components": camera},
        ui(),
    ]
    return {"objects": objects}


def write(w):
    for name, builder in meshes().items():
        w.bytes(f"Models/{name}.glb", glb_bytes(builder()))
    w.json("Scenes/FreeRide.json", scene(), compact=False)
