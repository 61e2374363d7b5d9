"""The bicycles (Cycles/Bmx<N>), their rider skins and the first-person hand models.

Every bicycle shares one cockpit geometry, so that rider skins and hands fit every frame:
the handlebar pivot sits at (0, 0.98, 0.62) with the steering axis pitched back 18.147 degrees,
the front wheel hangs under it on that axis, and the grips sit where the rider's eye (the game
scene's camera at 1.45 up) sees them with the front tyre below. Hierarchy, which the race relies
on to move the first-person hands onto the handlebar:

  Bmx<N>             PlayerConfig, PlayerOtherData, Rigidbody
    Body             child 0
      Frame          child 0
      Handlebar Pivot  child 1: bars, grips, fork, front wheel, the hand models
      Rear Wheel, Drivetrain
    Bikers           Skin 1..6 (prefabs Riders/Skin<k>: PlayerData, full body, arms)
"""
import math

from gltf import Mesh, add, sub, mul, cross, norm, dot, png_bytes, glb_bytes, PALETTE_GRID, SWATCH_PX
import props
from levels import Options

HEAD_PITCH = -18.147
PIVOT = (0.0, 0.98, 0.62)
WHEEL_R = 0.4
# The fork throws the axle well ahead of the steering axis, so that from the rider's eye the
# front tyre shows past the stem and head tube.
FORK_OFFSET = 0.34


def front_axle_local():
    """The front axle in the pivot's space: at wheel-radius height, FORK_OFFSET ahead."""
    c, s = math.cos(math.radians(HEAD_PITCH)), math.sin(math.radians(HEAD_PITCH))
    y = (WHEEL_R - PIVOT[1] + FORK_OFFSET * s) / c
    return (0.0, y, FORK_OFFSET)

# Bicycle palette slots
FRAME, ACCENT, TYRE, RIM, SPOKE, HUB, GRIP, SEAT, BAR, PEDAL, CHAIN, PEG, WALL, TREAD = range(14)
# Rider palette slots
SKIN, SHIRT, SHIRT2, PANTS, SHOES, HELMET, HELMET2, VISOR, HAIR, SLEEVE = range(10)

CYCLES = [
    # frame colour, accent, tyre, rim, spokes, grips, seat, bars, wheel style, frame style
    dict(name="Street Red", c=["d8302f", "f6f6f6", "24252a", "c9ccd2", "d7dadf", "3a3d44", "1f2024", "2a2b30",
                               "d7dadf", "2a2b30", "3a3d44", "c9ccd2", "24252a"] + ["8a8d96"], wheel="spoke", frame="classic"),
    dict(name="Ocean Blue", c=["1f6fd6", "ffd23a", "2a2b30", "20232a", "c9ccd2", "ffd23a", "20232a", "c9ccd2",
                               "20232a", "20232a", "3a3d44", "ffd23a", "d9c6a0", "8a8d96"], wheel="mag", frame="cruiser"),
    dict(name="Lime Rush", c=["7ad13a", "1e1f24", "1e1f24", "1e1f24", "7ad13a", "1e1f24", "1e1f24", "1e1f24",
                              "7ad13a", "1e1f24", "3a3d44", "7ad13a", "1e1f24", "7ad13a"], wheel="spoke", frame="race"),
    dict(name="Midnight", c=["2a2d38", "ff7a1a", "1a1b20", "ff7a1a", "d7dadf", "ff7a1a", "ff7a1a", "2a2d38",
                             "2a2d38", "ff7a1a", "3a3d44", "d7dadf", "1a1b20", "ff7a1a"], wheel="disc", frame="classic", variant="twin"),
    dict(name="Candy Pink", c=["f06aa8", "ffffff", "f4f4f4", "ffffff", "ffffff", "f6e04a", "ffffff", "ffffff",
                               "ffffff", "f06aa8", "c9ccd2", "f6e04a", "f4f4f4", "f06aa8"], wheel="mag", frame="cruiser", variant="fat"),
    dict(name="Gold Chrome", c=["e0b23c", "2a2b30", "2a2b30", "d7dadf", "e0b23c", "2a2b30", "6a3a22", "d7dadf",
                                "e0b23c", "2a2b30", "3a3d44", "e0b23c", "c89a5a", "e0b23c"], wheel="spoke", frame="race", variant="twin"),
]

RIDERS = [
    # skin, shirt, shirt accent, pants, shoes, helmet, helmet accent, visor, hair, sleeve; headwear
    dict(c=["f1c7a1", "e8412f", "ffffff", "2c3a5a", "f6f6f6", "e8412f", "ffffff", "2a2d38", "5a3a22", "e8412f"],
         head="helmet"),
    dict(c=["c68b5e", "2f7de1", "ffd23a", "2a2b30", "ffd23a", "2a2b30", "2f7de1", "ffd23a", "1e1510", "2f7de1"],
         head="cap"),
    dict(c=["8d5a3b", "2fb36a", "1e1f24", "3a3d44", "1e1f24", "2fb36a", "1e1f24", "9ad8ff", "1a1210", "1e1f24"],
         head="helmet"),
    dict(c=["f5d3b8", "ffd23a", "1e1f24", "5a4a3a", "e8412f", "ffffff", "e8412f", "2a2d38", "c8922e", "ffd23a"],
         head="cap"),
    dict(c=["e0ac82", "7a3fc8", "f06aa8", "1e1f24", "ffffff", "7a3fc8", "f06aa8", "f06aa8", "3a2418", "f06aa8"],
         head="helmet"),
    dict(c=["6e4630", "ff7a1a", "1e1f24", "2c3a5a", "ff7a1a", "1e1f24", "ff7a1a", "ff7a1a", "120c08", "ff7a1a"],
         head="beanie"),
]

# Hand models: glove colours (palette slots of Textures/Hands.png: 4 per glove)
GLOVES = [
    dict(name="Classic", style="classic", c=["2a2b30", "e8412f", "3a3d44", "f6f6f6", "e8c09a"]),
    dict(name="Pro", style="pro", c=["f6f6f6", "2f7de1", "c9ccd2", "2f7de1", "e8c09a"]),
    dict(name="Street", style="fingerless", c=["7ad13a", "1e1f24", "f6e04a", "1e1f24", "e8c09a"]),
    dict(name="Winter", style="mitt", c=["d63b3b", "ffffff", "f6f6f6", "f6f6f6", "e8c09a"]),
]


def palette(colours):
    size = PALETTE_GRID * SWATCH_PX
    px = []
    for y in range(size):
        for x in range(size):
            slot = (y // SWATCH_PX) * PALETTE_GRID + x // SWATCH_PX
            r, g, b = props.hexc(colours[slot]) if slot < len(colours) else (255, 255, 255)
            px.append((r, g, b, 255))
    return size, size, px


def rot_x(v, deg):
    a = math.radians(deg)
    c, s = math.cos(a), math.sin(a)
    return (v[0], v[1] * c - v[2] * s, v[1] * s + v[2] * c)


def to_pivot_local(world):
    """World (bicycle root) point -> handlebar pivot space."""
    return rot_x(sub(world, PIVOT), -HEAD_PITCH)


def tube(m, a, b, r, slot, sides=6):
    d = sub(b, a)
    axis = norm(d)
    helper = (0, 1, 0) if abs(axis[1]) < 0.9 else (1, 0, 0)
    u = norm(cross(axis, helper))
    v = cross(axis, u)
    ra, rb = [], []
    for i in range(sides):
        t = 2 * math.pi * i / sides
        off = add(mul(u, math.cos(t) * r), mul(v, math.sin(t) * r))
        ra.append(add(a, off))
        rb.append(add(b, off))
    mid = mul(add(a, b), 0.5)
    for i in range(sides):
        j = (i + 1) % sides
        m.quad(ra[i], ra[j], rb[j], rb[i], slot, mid)
    for ring, c in ((ra, a), (rb, b)):
        for i in range(sides):
            m.tri(c, ring[i], ring[(i + 1) % sides], slot, mid if False else add(c, mul(sub(mid, c), 0.5)))


def ring_x(m, r_in, r_out, half_w, slot, segs, side_slot=None, tread_slot=None):
    """A ring around the x axis (a tyre or rim) with a rectangular cross-section; a tread slot
    stripes the outer face, which shows the wheel turning."""
    ss = slot if side_slot is None else side_slot
    for i in range(segs):
        a0, a1 = 2 * math.pi * i / segs, 2 * math.pi * (i + 1) / segs

        def p(r, a, x):
            return (x, r * math.cos(a), r * math.sin(a))

        mid_r = (r_in + r_out) / 2
        cen = p(mid_r, (a0 + a1) / 2, 0)
        outer = tread_slot if (tread_slot is not None and i % 2) else slot
        m.quad(p(r_out, a0, -half_w), p(r_out, a1, -half_w), p(r_out, a1, half_w), p(r_out, a0, half_w), outer, cen)
        m.quad(p(r_in, a0, -half_w), p(r_in, a1, -half_w), p(r_in, a1, half_w), p(r_in, a0, half_w), slot, cen)
        for x in (-half_w, half_w):
            m.quad(p(r_in, a0, x), p(r_in, a1, x), p(r_out, a1, x), p(r_out, a0, x), ss, (0 if x < 0 else 0, cen[1], cen[2]) if False else (x * 0.0, cen[1], cen[2]))


def wheel(style):
    m = Mesh()
    R = WHEEL_R
    ring_x(m, R - 0.08, R, 0.085, TYRE, 24, WALL, TREAD)
    ring_x(m, R - 0.1, R - 0.075, 0.032, RIM, 24)
    tube(m, (-0.05, 0, 0), (0.05, 0, 0), 0.035, HUB, 8)
    if style == "spoke":
        for i in range(16):
            a = 2 * math.pi * i / 16
            side = 0.022 if i % 2 else -0.022
            tube(m, (side, 0.02 * math.cos(a), 0.02 * math.sin(a)),
                 (side * 0.4, (R - 0.1) * math.cos(a + 0.2), (R - 0.1) * math.sin(a + 0.2)), 0.004, SPOKE, 3)
    elif style == "mag":
        for i in range(5):
            a = 2 * math.pi * i / 5
            c, s = math.cos(a), math.sin(a)
            w = 0.035
            inner, outer = 0.03, R - 0.098
            pts = [(-0.016, inner * c - w * s, inner * s + w * c), (-0.016, outer * c - w * 1.6 * s, outer * s + w * 1.6 * c),
                   (-0.016, outer * c + w * 1.6 * s, outer * s - w * 1.6 * c), (-0.016, inner * c + w * s, inner * s - w * c)]
            back = [(0.016, p[1], p[2]) for p in pts]
            cen = (0, (inner + outer) / 2 * c, (inner + outer) / 2 * s)
            m.quad(pts[0], pts[1], pts[2], pts[3], SPOKE, cen)
            m.quad(back[0], back[1], back[2], back[3], SPOKE, cen)
            for k in range(4):
                q = (k + 1) % 4
                m.quad(pts[k], pts[q], back[q], back[k], SPOKE, cen)
    else:  # disc
        segs = 16
        for x in (-0.018, 0.018):
            for i in range(segs):
                a0, a1 = 2 * math.pi * i / segs, 2 * math.pi * (i + 1) / segs
                r = R - 0.095
                slot = SPOKE if (i // 2) % 2 == 0 else ACCENT
                m.tri((x, 0, 0), (x, r * math.cos(a0), r * math.sin(a0)), (x, r * math.cos(a1), r * math.sin(a1)), slot,
                      (-x, 0, 0))
    return m


def frame(style, variant=""):
    """style: the tube layout; variant "twin" adds a second top tube, "fat" oversizes the tubes."""
    m = Mesh()
    axis_up = rot_x((0, 1, 0), HEAD_PITCH)
    ht_top = add(PIVOT, mul(axis_up, -0.06))
    ht_bot = add(PIVOT, mul(axis_up, -0.22))
    bb = (0, 0.33, 0.2)
    front_axle_z = add(PIVOT, rot_x(front_axle_local(), HEAD_PITCH))[2]
    rear = (0, WHEEL_R, front_axle_z - 1.05)
    seat_top = {"classic": (0, 0.8, -0.02), "cruiser": (0, 0.84, -0.05), "race": (0, 0.78, 0.0)}[style]
    r_main = {"classic": 0.024, "cruiser": 0.028, "race": 0.021}[style] * (1.35 if variant == "fat" else 1.0)
    tube(m, ht_top, ht_bot, 0.027, FRAME, 8)
    if style == "cruiser":
        bend = (0, 0.9, 0.28)
        tube(m, ht_top, bend, r_main, FRAME)
        tube(m, bend, seat_top, r_main, FRAME)
        tube(m, ht_bot, (0, 0.52, 0.36), r_main, FRAME)
        tube(m, (0, 0.52, 0.36), bb, r_main, FRAME)
    else:
        tube(m, ht_top, seat_top, r_main, FRAME)
        tube(m, ht_bot, bb, r_main * 1.15, FRAME)
        if style == "race":
            tube(m, add(ht_bot, (0, 0.03, -0.02)), add(mul(add(ht_top, seat_top), 0.5), (0, -0.01, 0)), 0.012, ACCENT)
    tube(m, bb, seat_top, r_main, FRAME)
    if variant == "twin":
        tube(m, add(ht_top, (0, -0.09, 0.0)), add(seat_top, (0, -0.12, 0.02)), r_main * 0.7, ACCENT)
    for x in (-0.055, 0.055):
        tube(m, (x * 0.4, bb[1], bb[2]), (x, rear[1], rear[2]), 0.014, FRAME)
        tube(m, (x * 0.3, seat_top[1] - 0.03, seat_top[2]), (x, rear[1] + 0.01, rear[2]), 0.012, FRAME)
        # pegs
        tube(m, (x, rear[1], rear[2]), (x * 2.6, rear[1], rear[2]), 0.022, PEG, 8)
    # gusset and accent band
    tube(m, add(ht_top, (0, -0.02, -0.05)), add(ht_bot, (0, 0.02, -0.06)), 0.012, ACCENT)
    # seat and post
    tube(m, seat_top, add(seat_top, (0, 0.09, -0.01)), 0.014, BAR)
    s = add(seat_top, (0, 0.11, -0.01))
    m.box(add(s, (0, 0, 0.02)), (0.11, 0.045, 0.26), SEAT)
    m.box(add(s, (0, 0.01, -0.08)), (0.14, 0.05, 0.1), SEAT)
    return m, rear, bb


def drivetrain(bb, rear):
    m = Mesh()
    # chainring, cranks horizontal, pedals
    ring = Mesh()
    ring_x(ring, 0.07, 0.095, 0.006, CHAIN, 14)
    for a, b, c, s in ring.tris:
        m.tris.append(((a[0] + 0.05, a[1] + bb[1], a[2] + bb[2]), (b[0] + 0.05, b[1] + bb[1], b[2] + bb[2]),
                       (c[0] + 0.05, c[1] + bb[1], c[2] + bb[2]), s))
    tube(m, (-0.08, bb[1], bb[2]), (0.08, bb[1], bb[2]), 0.018, HUB, 6)
    for side in (-1, 1):
        x = side * 0.085
        end = (x, bb[1], bb[2] + side * 0.17)
        tube(m, (x, bb[1], bb[2]), end, 0.013, BAR, 6)
        m.box(add(end, (side * 0.06, 0, 0)), (0.1, 0.025, 0.09), PEDAL)
    # chain line (top and bottom runs)
    for dy in (0.09, -0.08):
        tube(m, (0.05, bb[1] + dy, bb[2]), (0.05, rear[1] + dy * 0.45, rear[2]), 0.005, CHAIN, 4)
    # rear brake-less hub cog
    tube(m, (0.05, rear[1], rear[2]), (0.06, rear[1], rear[2]), 0.04, CHAIN, 8)
    return m


def cockpit():
    """Handlebar, stem, grips and fork in the pivot's space."""
    m = Mesh()
    tube(m, (0, -0.02, 0), (0, 0.06, 0), 0.022, BAR, 8)  # stem
    m.box((0, 0.07, 0.03), (0.05, 0.04, 0.08), BAR)
    # risers, cross bar, grips
    for s in (-1, 1):
        tube(m, (s * 0.06, 0.07, 0.05), (s * 0.2, 0.24, 0.0), 0.012, BAR)
        tube(m, (s * 0.2, 0.24, 0.0), (s * 0.24, 0.25, -0.01), 0.012, BAR)
        tube(m, (s * 0.23, 0.25, -0.01), (s * 0.34, 0.25, -0.01), 0.019, GRIP, 8)
        m.box((s * 0.345, 0.25, -0.01), (0.012, 0.045, 0.045), ACCENT)
    tube(m, (-0.13, 0.155, 0.025), (0.13, 0.155, 0.025), 0.009, BAR)
    # fork crown and legs down the steering axis to the axle
    axle = front_axle_local()
    m.box((0, -0.25, 0.03), (0.23, 0.02, 0.05), FRAME)
    for s in (-1, 1):
        tube(m, (s * 0.105, -0.25, 0.03), (s * 0.1, axle[1], axle[2]), 0.016, FRAME)
    # front pegs
    for s in (-1, 1):
        tube(m, (s * 0.1, axle[1], axle[2]), (s * 0.18, axle[1], axle[2]), 0.022, PEG, 8)
    return m, axle


def glove(side, style):
    """A hand wrapped around the grip at (side * 0.29, 0.25, -0.01) of the pivot space.
    Styles: "classic" (full fingers, knuckle band), "pro" (armoured knuckles and long cuff),
    "fingerless" (bare fingertips, slot 4 is skin) and "mitt" (winter mitten, no fingers)."""
    m = Mesh()
    gx, gy, gz = side * 0.29, 0.25, -0.01
    # back of the hand above and behind the grip
    m.box((gx, gy + 0.035, gz - 0.035), (0.09, 0.05, 0.085), 0)
    if style == "mitt":
        m.blob((gx, gy + 0.01, gz + 0.012), 0.055, 0, rings=3, sides=6, squash=0.8)
        m.box((gx - side * 0.045, gy - 0.02, gz - 0.015), (0.03, 0.03, 0.055), 2)
        m.cylinder((gx - side * 0.005, gy + 0.02, gz - 0.13), 0.055, 0.06, 8, 3)
        return m
    if style == "pro":
        for k in range(3):
            m.box((gx - side * 0.025 + side * 0.025 * k, gy + 0.065, gz - 0.02), (0.022, 0.015, 0.03), 1)
    else:
        m.box((gx, gy + 0.03, gz - 0.05), (0.095, 0.03, 0.06), 1)  # knuckle band / logo
    # fingers curled over the front of the grip
    tip = 4 if style == "fingerless" else 2
    for k in range(4):
        fx = gx - side * 0.03 + side * 0.02 * k
        m.box((fx, gy + 0.018, gz + 0.02), (0.018, 0.03, 0.035), 0)
        m.box((fx, gy - 0.012, gz + 0.028), (0.018, 0.03, 0.022), tip)
    # thumb under the grip
    m.box((gx - side * 0.045, gy - 0.02, gz - 0.015), (0.025, 0.025, 0.05), 0)
    # cuff
    if style == "pro":
        m.box((gx - side * 0.005, gy + 0.035, gz - 0.12), (0.085, 0.07, 0.09), 3)
    elif style != "fingerless":
        m.box((gx - side * 0.005, gy + 0.04, gz - 0.09), (0.075, 0.055, 0.04), 3)
    return m


def add_head(m, head):
    """Neck, face and the head gear ("helmet", "cap" or a bare head with a band) of the rider."""
    tube(m, (0, 1.44, 0.3), (0, 1.52, 0.34), 0.055, SKIN, 6)
    hc = (0, 1.63, 0.38)
    m.blob(hc, 0.12, SKIN, rings=4, sides=8)
    if head == "helmet":
        m.blob(add(hc, (0, 0.03, -0.01)), 0.15, HELMET, rings=3, sides=8, squash=0.9,
               slot_fn=lambda r, n: HELMET2 if r == 1 else HELMET)
        m.box(add(hc, (0, 0.09, 0.14)), (0.2, 0.03, 0.08), VISOR)
        m.box(add(hc, (0, -0.06, 0.12)), (0.16, 0.05, 0.04), HELMET)  # chin guard
    elif head == "cap":
        m.blob(add(hc, (0, 0.05, 0)), 0.128, HELMET, rings=2, sides=8, squash=0.7)
        m.box(add(hc, (0, 0.06, 0.15)), (0.16, 0.015, 0.12), HELMET2)
        m.box(add(hc, (0, -0.02, -0.1)), (0.18, 0.06, 0.05), HAIR)
    else:
        m.blob(add(hc, (0, 0.06, 0)), 0.13, HELMET, rings=3, sides=8, squash=0.85)
        m.cylinder(add(hc, (0, 0.0, 0)), 0.13, 0.04, 8, HELMET2)
    # eyes
    for s in (-1, 1):
        m.box(add(hc, (s * 0.04, 0.01, 0.115)), (0.025, 0.02, 0.01), HAIR)


def rider_body(head):
    """Standing on the pedals, knees bent, arms reaching for the grips (bicycle root space)."""
    m = Mesh()
    grip_l = add(PIVOT, rot_x((-0.29, 0.25, -0.01), HEAD_PITCH))
    grip_r = add(PIVOT, rot_x((0.29, 0.25, -0.01), HEAD_PITCH))
    hip = (0, 0.98, -0.02)
    shoulder_y, shoulder_z = 1.42, 0.28
    for s, grip in ((-1, grip_l), (1, grip_r)):
        foot = (s * 0.14, 0.37, 0.2 + s * 0.17)
        knee = (s * 0.12, 0.72, foot[2] + 0.16)
        tube(m, (s * 0.09, hip[1], hip[2]), knee, 0.065, PANTS, 7)
        tube(m, knee, add(foot, (0, 0.03, -0.02)), 0.055, PANTS, 7)
        m.box(add(foot, (0, 0.02, 0.03)), (0.1, 0.08, 0.26), SHOES)
        sh = (s * 0.2, shoulder_y, shoulder_z)
        elbow = (s * 0.3, 1.22, 0.4)
        tube(m, sh, elbow, 0.05, SHIRT, 7)
        tube(m, elbow, add(grip, (0, 0.04, -0.06)), 0.042, SLEEVE, 7)
    # torso leaning forward from the hips
    chest = (0, 1.3, 0.18)
    tube(m, (0, hip[1] + 0.02, hip[2]), chest, 0.16, SHIRT, 8)
    m.box((0, 1.36, 0.24), (0.44, 0.16, 0.2), SHIRT)
    tube(m, (0, 1.2, 0.05), (0, 1.36, 0.28), 0.165, SHIRT2, 8)  # chest band
    m.box((0, hip[1], hip[2]), (0.3, 0.14, 0.2), PANTS)
    add_head(m, head)
    return m


def rider_arms():
    """The first-person forearms from below the eye to the grips (bicycle root space)."""
    m = Mesh()
    for s in (-1, 1):
        grip = add(PIVOT, rot_x((s * 0.29, 0.25, -0.01), HEAD_PITCH))
        wrist = add(grip, (0, 0.045, -0.09))
        # Short forearms that enter from the lower corners of the view: a long arm this close
        # to the eye would fill half the screen.
        elbow = add(wrist, mul(norm(sub((s * 0.5, 0.8, 0.1), wrist)), 0.36))
        tube(m, elbow, add(wrist, (0, 0, -0.05)), 0.032, SLEEVE, 8)
        tube(m, add(wrist, (0, 0, -0.06)), wrist, 0.026, SKIN, 8)
        tube(m, elbow, add(elbow, mul(sub(wrist, elbow), 0.25)), 0.036, SHIRT2, 8)
    return m


def lamp():
    """A headlamp on the bars: turns with the steering and lights the road ahead at night."""
    if not Options.bike_lamp:
        return []
    # Level in the bicycle's space, a little down: the pivot is pitched back by HEAD_PITCH. The
    # light starts off and its HeadLamp switches it on when the level has no sun, so a day level
    # never shows it for a frame.
    return [{"name": "Head Lamp", "position": [0, 0.02, 0.22], "rotation": [round(5 - HEAD_PITCH, 3), 0, 0],
             "components": [{"type": "Light", "enabled": False, "lightType": 2, "color": [1, 0.95, 0.85, 1],
                             "intensity": 2.4, "range": 34, "spotAngle": 56, "shadows": 0},
                            {"type": "HeadLamp"}]}]


def write(w):
    for k, g in enumerate(GLOVES, start=1):
        w.bytes(f"Textures/Glove_{k}.png", png_bytes(*palette(g["c"])))
        w.json(f"Materials/Glove_{k}.json", {"shader": "SimpleLit", "color": [1, 1, 1, 1],
                                              "texture": f"Textures/Glove_{k}.png"}, compact=False)
    for g in GLOVES:
        gl = Mesh()
        gl.extend(glove(-1, g["style"]))
        gl.extend(glove(1, g["style"]))
        w.bytes(f"Models/Gloves_{g['style']}.glb", glb_bytes(gl))
    w.bytes("Models/RiderArms.glb", glb_bytes(rider_arms()))
    for head in ("helmet", "cap", "beanie"):
        w.bytes(f"Models/Rider_{head}.glb", glb_bytes(rider_body(head)))
    for k, r in enumerate(RIDERS, start=1):
        w.bytes(f"Textures/Rider_{k}.png", png_bytes(*palette(r["c"])))
        w.json(f"Materials/Rider_{k}.json", {"shader": "SimpleLit", "color": [1, 1, 1, 1],
                                              "texture": f"Textures/Rider_{k}.png"}, compact=False)
        mat = f"Materials/Rider_{k}"
        celebrate = {"type": "Animator", "enabled": False, "defaultClip": "Celebrate", "clips": [{
            "name": "Celebrate", "duration": 5.2, "loop": False, "keys": [
                {"time": 0, "position": [0, 0, 0], "rotation": [0, 0, 0]},
                {"time": 0.4, "position": [0.05, 0.28, 0.05], "rotation": [-35, 0, -8]},
                {"time": 0.8, "position": [0.05, 0.2, 0.05], "rotation": [-25, 0, 6]},
                {"time": 1.2, "position": [0.05, 0.28, 0.05], "rotation": [-35, 0, -8]},
                {"time": 1.6, "position": [0.05, 0.2, 0.05], "rotation": [-25, 0, 6]},
                {"time": 2.0, "position": [0.05, 0.28, 0.05], "rotation": [-35, 0, -8]},
                {"time": 4.6, "position": [0.05, 0.24, 0.05], "rotation": [-30, 0, 0]},
                {"time": 5.2, "position": [0, 0, 0], "rotation": [0, 0, 0]}]}]}
        w.json(f"Riders/Skin{k}.json", {
            "name": f"Skin {k}",
            "components": [{"type": "PlayerData", "PlayerOrg": "body", "GamePlayHand": "hands"}],
            "children": [
                {"id": "body", "name": "Rider Body", "components": [
                    {"type": "MeshRenderer", "mesh": f"Models/Rider_{r['head']}.glb", "material": mat}]},
                {"id": "hands", "name": "Gameplay Hands", "active": False, "children": [
                    {"name": "Arms", "components": [
                        {"type": "MeshRenderer", "mesh": "Models/RiderArms.glb", "material": mat,
                         "castShadows": False}, celebrate]}]}]}, compact=False)
    cockpit_mesh, axle_y = cockpit()
    w.bytes("Models/Cockpit.glb", glb_bytes(cockpit_mesh))
    for style in ("spoke", "mag", "disc"):
        w.bytes(f"Models/Wheel_{style}.glb", glb_bytes(wheel(style)))
    for n, c in enumerate(CYCLES, start=1):
        w.bytes(f"Textures/Cycle_{n}.png", png_bytes(*palette(c["c"])))
        w.json(f"Materials/Cycle_{n}.json", {"shader": "Standard", "color": [1, 1, 1, 1],
                                              "texture": f"Textures/Cycle_{n}.png",
                                              "floats": {"smoothness": 0.55}}, compact=False)
        fm, rear, bb = frame(c["frame"], c.get("variant", ""))
        w.bytes(f"Models/Frame_{n}.glb", glb_bytes(fm))
        w.bytes(f"Models/Drivetrain_{n}.glb", glb_bytes(drivetrain(bb, rear)))
        mat = f"Materials/Cycle_{n}"
        wheel_mesh = f"Models/Wheel_{c['wheel']}.glb"
        doc = {
            "name": f"Bmx{n}",
            "components": [
                {"type": "PlayerConfig", "frontWheel": "frontWheel", "handlePivot": "pivot"},
                {"type": "PlayerOtherData", "bikers": [f"skin{k}" for k in range(1, len(RIDERS) + 1)],
                 "Hands": [f"hand{k}" for k in range(1, len(GLOVES) + 1)], "rb": "bike"},
                {"type": "Rigidbody", "isKinematic": True, "useGravity": False}],
            "id": "bike",
            "children": [
                {"name": "Body", "children": [
                    {"name": "Frame", "components": [{"type": "MeshRenderer", "mesh": f"Models/Frame_{n}.glb",
                                                      "material": mat}]},
                    {"id": "pivot", "name": "Handlebar Pivot", "position": list(PIVOT),
                     "rotation": [HEAD_PITCH, 0, 0], "children": [
                         {"name": "Cockpit", "components": [{"type": "MeshRenderer", "mesh": "Models/Cockpit.glb",
                                                             "material": mat}]},
                         {"id": "frontWheel", "name": "Front Wheel", "position": [round(x, 4) for x in axle_y],
                          "components": [{"type": "MeshRenderer", "mesh": wheel_mesh, "material": mat}]},
                         {"name": "Hand Models", "children": [
                             {"id": f"hand{k}", "name": f"Hand {g['name']}", "active": k == 1, "components": [
                                 {"type": "MeshRenderer", "mesh": f"Models/Gloves_{g['style']}.glb",
                                  "material": f"Materials/Glove_{k}",
                                  "castShadows": False}]} for k, g in enumerate(GLOVES, start=1)]}]
                         + lamp()},
                    {"name": "Rear Wheel", "position": [round(x, 4) for x in rear],
                     "components": [{"type": "MeshRenderer", "mesh": wheel_mesh, "material": mat}]},
                    {"name": "Drivetrain", "components": [{"type": "MeshRenderer", "mesh": f"Models/Drivetrain_{n}.glb",
                                                           "material": mat}]}]},
                {"name": "Bikers", "children": [
                    {"id": f"skin{k}", "prefab": f"Riders/Skin{k}", "active": k == 1} for k in range(1, len(RIDERS) + 1)]}]}
        w.json(f"Cycles/Bmx{n}.json", doc, compact=False)
