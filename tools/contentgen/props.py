"""The shared low-poly props: their meshes (palette slots) and the theme palettes."""
import math

from gltf import Mesh
from rng import Rng

# Palette slots: what each swatch of a theme's palette texture paints.
TRUNK, LEAF_A, LEAF_B, PINE, ROCK, ROCK_DARK, HILL, CAP = range(8)
WALL_A, WALL_B, ROOF_A, ROOF_B, WINDOW, METAL, WOOD, WHITE = range(8, 16)
RED, YELLOW, GLOW, CACTUS, FLOWER_A, FLOWER_B, DOOR, BANNER = range(16, 24)
SKIN, SHIRT_A, SHIRT_B, SHIRT_C, PANTS, HAIR, CRATE, ORANGE = range(24, 32)
PATCH_A, PATCH_B = 32, 33  # ground patches, a shade either side of the ground colour


def hexc(h):
    return (int(h[0:2], 16), int(h[2:4], 16), int(h[4:6], 16))


# One coherent flat palette per theme (32 slots; the rest of the 8 x 8 grid stays white).
THEMES = {
    "meadow": dict(
        palette=["7a5232", "8cc63f", "5fa83a", "2f7d46", "a9a79f", "7c7a74", "79b548", "eef2ee",
                 "f2e6cf", "e8c9a0", "c9523f", "5b6f8c", "ffe9a8", "3b3f46", "b98b55", "f7f7f2",
                 "e0453a", "f6c342", "fff1b8", "4f9a4a", "f28cb1", "fdf06a", "5a3a26", "2f6fd0",
                 "f1c8a5", "e2533b", "3b82c4", "f2b233", "3a4660", "4a3222", "c8924f", "f27a1a", "6aa83e", "93c957"],
        sky=("2e7fe0", "cfe6f7", "7fa86a"), fog="c9def0", fog_range=(90, 430), ambient=(0.42, 0.45, 0.5),
        ground="79b548", road="Dirt", sun=True),
    "desert": dict(
        palette=["8a6a48", "a7b04a", "88924a", "6d7a3c", "d49a62", "b0724a", "e2b77a", "f0cf98",
                 "ecd2a8", "d9a877", "b4553a", "8a5a3c", "3d3a3a", "4a3f38", "a97d50", "fbf3e4",
                 "d2453a", "f3b33c", "ffe1a0", "5d9448", "e86b6b", "f7d24a", "5a3a26", "2b8fb8",
                 "d9a27a", "2b8fb8", "e2533b", "f2d04a", "5a4a3a", "3a2a1e", "c08a4a", "f27a1a", "d4a86a", "ecc790"],
        sky=("3a86d8", "f4dcb0", "e2b77a"), fog="f1dcb8", fog_range=(110, 480), ambient=(0.5, 0.46, 0.42),
        ground="e2b77a", road="Sand", sun=True),
    "autumn": dict(
        palette=["5e3d28", "e08a2e", "c9472e", "3f5e3a", "8f8a80", "66625c", "9a7a3e", "c79a4a",
                 "efdcc0", "c9a27a", "7a2f2a", "4a4a58", "ffd98a", "33363c", "9a6a3e", "f3eee4",
                 "c8352a", "f0b53a", "ffe0a0", "5a8a40", "d96a3a", "f2c84a", "4a2e1e", "6a3fa0",
                 "eec3a0", "3d6b3a", "9a3a2a", "e0a030", "3a3a4a", "2e2018", "b98048", "e8742a", "8f7a36", "b8983e"],
        sky=("5b8fcf", "f3d3a8", "9a7a3e"), fog="e8d2b4", fog_range=(70, 380), ambient=(0.46, 0.42, 0.4),
        ground="a58a42", road="Dirt", sun=True),
    "snow": dict(
        palette=["5a4636", "e8f0f4", "cfdde6", "2c5a4e", "9aa4ac", "6f7a84", "e9f1f6", "ffffff",
                 "c7a07a", "9c5a3a", "7a3a36", "3f4a5c", "ffd580", "3a3f48", "8a6444", "fafcff",
                 "d63b3b", "f3c040", "ffe6a8", "3d7a50", "e87a9a", "8ab8e8", "4a2e1e", "d63b3b",
                 "f2cdb0", "d63b3b", "2f6fd0", "2e8b57", "2a3040", "3a2a1e", "a07848", "f27a1a", "dfe8ef", "f7fbfd"],
        sky=("6d9ccc", "eaf2f8", "dfe8ee"), fog="e4edf3", fog_range=(60, 320), ambient=(0.5, 0.54, 0.6),
        ground="eef4f8", road="Snow", sun=True),
    "night": dict(
        palette=["3e2e24", "3f6a4a", "2e5540", "20402f", "6a6e78", "4a4e58", "2e3a48", "4a5a6a",
                 "5a6278", "6e5a70", "3a3346", "2e3444", "ffd36a", "2a2d34", "6a5440", "e6ecf4",
                 "e0453a", "f6c342", "fff0c0", "3e6a46", "ff6fb0", "6fe0ff", "1e1a20", "ff4f8a",
                 "e2b896", "3a7ad0", "d0483a", "e8b030", "2a3044", "1e1812", "7a5a3a", "f27a1a", "26332d", "323f38"],
        sky=("070b1e", "2a3158", "10141e"), fog="1c2238", fog_range=(40, 260), ambient=(0.36, 0.38, 0.52),
        ground="2c3a34", road="Asphalt", sun=False),
}


# Sky variants a recipe may pick ("sky": "dusk"): the theme's props and palette under another
# sky, fog and ambient light.
SKIES = {
    "dusk": dict(sky=("3b4a8a", "f7a86a", "8a6a5a"), fog="e8a07a", fog_range=(70, 380), ambient=(0.5, 0.4, 0.42)),
    "overcast": dict(sky=("7a8796", "c9d0d6", "7a8070"), fog="b9c1c8", fog_range=(45, 280), ambient=(0.52, 0.54, 0.56)),
}


def sky_of(theme, variant):
    t = dict(THEMES[theme])
    if variant:
        t.update(SKIES[variant])
    return t


def palette_pixels(theme):
    from gltf import PALETTE_GRID, SWATCH_PX
    cols = THEMES[theme]["palette"]
    size = PALETTE_GRID * SWATCH_PX
    px = []
    for y in range(size):
        for x in range(size):
            slot = (y // SWATCH_PX) * PALETTE_GRID + x // SWATCH_PX
            r, g, b = hexc(cols[slot]) if slot < len(cols) else (255, 255, 255)
            px.append((r, g, b, 255))
    return size, size, px


# --- prop meshes ----------------------------------------------------------------------------

def _jit(rng, amount):
    return lambda: rng.uniform(-amount, amount)


def tree_round(seed):
    rng = Rng(seed)
    m = Mesh()
    h = rng.uniform(1.8, 2.6)
    m.cylinder((0, 0, 0), 0.28, h, 5, TRUNK, radius_top=0.2)
    crowns = rng.randint(2, 3)
    for i in range(crowns):
        r = rng.uniform(1.3, 1.8) * (1 - 0.15 * i)
        c = (rng.uniform(-0.4, 0.4), h + 0.9 + i * 1.0, rng.uniform(-0.4, 0.4))
        m.blob(c, r, LEAF_A if i % 2 == 0 else LEAF_B, rings=3, sides=6, jitter=_jit(rng, 0.18), squash=0.85)
    return m


def tree_pine(seed, snowy=False):
    rng = Rng(seed)
    m = Mesh()
    m.cylinder((0, 0, 0), 0.25, 1.4, 5, TRUNK, radius_top=0.18)
    tiers = rng.randint(3, 4)
    y = 1.0
    r = rng.uniform(1.7, 2.1)
    for i in range(tiers):
        h = 2.2 - i * 0.25
        m.cone((0, y, 0), r, h, 7, PINE, jitter=_jit(rng, 0.1))
        if snowy:
            m.cone((0, y + h * 0.62, 0), r * 0.4, h * 0.4, 7, CAP)
        y += h * 0.55
        r *= 0.74
    return m


def tree_dead(seed):
    rng = Rng(seed)
    m = Mesh()
    h = rng.uniform(2.5, 3.5)
    m.cylinder((0, 0, 0), 0.22, h, 5, TRUNK, radius_top=0.08)
    for i in range(3):
        a = rng.uniform(0, 2 * math.pi)
        y = h * rng.uniform(0.45, 0.8)
        L = rng.uniform(0.8, 1.3)
        tip = (math.cos(a) * L, y + L * 0.8, math.sin(a) * L)
        base = (0, y, 0)
        w = 0.09
        b1 = (base[0] + w, base[1], base[2])
        b2 = (base[0] - w, base[1], base[2] + w)
        b3 = (base[0], base[1], base[2] - w)
        m.tri(b1, b2, tip, TRUNK, base)
        m.tri(b2, b3, tip, TRUNK, base)
        m.tri(b3, b1, tip, TRUNK, base)
    return m


def bush(seed):
    rng = Rng(seed)
    m = Mesh()
    for i in range(rng.randint(2, 3)):
        c = (rng.uniform(-0.6, 0.6), 0.45, rng.uniform(-0.6, 0.6))
        m.blob(c, rng.uniform(0.6, 0.9), LEAF_B if i else LEAF_A, rings=3, sides=5, jitter=_jit(rng, 0.2), squash=0.75)
    if rng.chance(0.6):
        for i in range(4):
            a = rng.uniform(0, 2 * math.pi)
            c = (math.cos(a) * 0.7, rng.uniform(0.6, 0.9), math.sin(a) * 0.7)
            m.blob(c, 0.14, FLOWER_A, rings=2, sides=4)
    return m


def rock(seed, flat=False):
    rng = Rng(seed)
    m = Mesh()
    r = rng.uniform(0.8, 1.2)
    m.blob((0, r * 0.35, 0), r, ROCK, rings=3, sides=6, jitter=_jit(rng, 0.28), squash=0.4 if flat else 0.7,
           slot_fn=lambda ring, rings: ROCK if ring == 0 else ROCK_DARK)
    return m


def hill(seed, snowcap=False):
    rng = Rng(seed)
    m = Mesh()
    m.blob((0, -2, 0), 10, HILL, rings=5, sides=9, jitter=_jit(rng, 0.12), squash=0.55,
           slot_fn=lambda ring, rings: (CAP if (snowcap and ring == 0) else HILL))
    return m


def mountain(seed):
    rng = Rng(seed)
    m = Mesh()
    sides = 9
    h = rng.uniform(0.9, 1.2)
    # Three rings: base, shoulder, cap - the cap painted with the theme's cap colour.
    rings = [(1.0, 0.0), (0.55, 0.45 * h), (0.22, 0.75 * h)]
    pts = []
    for rr, y in rings:
        row = []
        for s in range(sides):
            a = 2 * math.pi * (s + rng.uniform(-0.2, 0.2)) / sides
            k = rr * (1 + rng.uniform(-0.15, 0.15))
            row.append((k * math.cos(a), y, k * math.sin(a)))
        pts.append(row)
    apex = (rng.uniform(-0.05, 0.05), h, rng.uniform(-0.05, 0.05))
    inside = (0, 0.3 * h, 0)
    for r in range(2):
        for s in range(sides):
            t = (s + 1) % sides
            m.quad(pts[r][s], pts[r][t], pts[r + 1][t], pts[r + 1][s], ROCK_DARK if r == 0 else ROCK, inside)
    for s in range(sides):
        m.tri(pts[2][s], pts[2][(s + 1) % sides], apex, CAP, inside)
    return m


def cactus(seed):
    rng = Rng(seed)
    m = Mesh()
    h = rng.uniform(2.2, 3.4)
    m.cylinder((0, 0, 0), 0.3, h, 6, CACTUS, radius_top=0.24)
    for side in (-1, 1):
        if rng.chance(0.8):
            y = h * rng.uniform(0.35, 0.6)
            m.box((side * 0.55, y, 0), (0.7, 0.32, 0.32), CACTUS)
            m.cylinder((side * 0.8, y, 0), 0.18, rng.uniform(0.7, 1.2), 6, CACTUS, radius_top=0.15)
    return m


def fence():
    """Three bays of a rail fence, 12 units long: one object covers a long stretch of road."""
    m = Mesh()
    for x in (-6.0, -4.0, -2.0, 0.0, 2.0, 4.0, 6.0):
        m.box((x, 0.55, 0), (0.16, 1.1, 0.16), WOOD)
    for y in (0.45, 0.85):
        m.box((0, y, 0), (12.2, 0.12, 0.06), WOOD)
    return m


def house(seed, variant):
    rng = Rng(seed)
    m = Mesh()
    w, d, h = rng.uniform(5, 7), rng.uniform(4.5, 6), rng.uniform(3, 3.6)
    wall, roof = (WALL_A, ROOF_A) if variant == 0 else (WALL_B, ROOF_B)
    m.box((0, h / 2, 0), (w, h, d), wall)
    # Gable roof
    rh = rng.uniform(1.6, 2.2)
    ov = 0.35
    a, b = (-w / 2 - ov, h, -d / 2 - ov), (w / 2 + ov, h, -d / 2 - ov)
    c, e = (w / 2 + ov, h, d / 2 + ov), (-w / 2 - ov, h, d / 2 + ov)
    r1, r2 = (-w / 2 - ov, h + rh, 0), (w / 2 + ov, h + rh, 0)
    inside = (0, h + rh * 0.3, 0)
    m.quad(a, b, r2, r1, roof, inside)
    m.quad(e, r1, r2, c, roof, inside)
    m.tri(a, r1, e, wall, inside)
    m.tri(b, c, r2, wall, inside)
    m.quad(a, e, c, b, roof, inside)
    # Windows and a door on the front (-z) and back
    for zs in (-1, 1):
        z = zs * (d / 2 + 0.03)
        for x in (-w * 0.28, w * 0.28):
            m.panel((x, h * 0.58, z), 0.9, 0.8, (0, zs), WINDOW)
        if zs < 0:
            m.panel((0, 0.8, z), 0.9, 1.6, (0, zs), DOOR)
    m.box((w * 0.25, h + rh * 0.7, d * 0.1), (0.5, 1.4, 0.5), ROCK_DARK)
    return m


def tower(seed, floors):
    rng = Rng(seed)
    m = Mesh()
    w, d = rng.uniform(7, 10), rng.uniform(7, 10)
    fh = 3.0
    h = floors * fh
    wall = WALL_A if seed % 2 else WALL_B
    m.box((0, h / 2, 0), (w, h, d), wall, top_slot=METAL)
    for f in range(floors):
        y = f * fh + fh * 0.55
        for (nx, nz, span) in ((0, -1, w), (0, 1, w), (-1, 0, d), (1, 0, d)):
            cols = max(2, int(span / 2.2))
            for k in range(cols):
                t = (k + 0.5) / cols - 0.5
                lit = rng.chance(0.7)
                slot = WINDOW if lit else METAL
                if nz:
                    m.panel((t * span, y, nz * (d / 2 + 0.05)), 1.1, 1.3, (0, nz), slot)
                else:
                    m.panel((nx * (w / 2 + 0.05), y, t * span), 1.1, 1.3, (nx, 0), slot)
    m.box((0, h + 0.5, 0), (w * 0.3, 1.0, d * 0.3), METAL)
    return m


def street_lamp():
    m = Mesh()
    m.cylinder((0, 0, 0), 0.12, 5.6, 6, METAL, radius_top=0.09)
    m.box((0.6, 5.55, 0), (1.4, 0.12, 0.14), METAL)
    m.box((1.2, 5.4, 0), (0.6, 0.18, 0.36), GLOW)
    return m


def crowd(seed, people=7):
    rng = Rng(seed)
    m = Mesh()
    for i in range(people):
        x = (i - (people - 1) / 2) * 0.85 + rng.uniform(-0.15, 0.15)
        z = rng.uniform(-0.3, 0.3)
        hgt = rng.uniform(0.9, 1.1)
        shirt = rng.choice([SHIRT_A, SHIRT_B, SHIRT_C, RED, BANNER])
        m.box((x - 0.13, 0.45 * hgt, z), (0.2, 0.9 * hgt, 0.22), PANTS)
        m.box((x + 0.13, 0.45 * hgt, z), (0.2, 0.9 * hgt, 0.22), PANTS)
        m.box((x, 1.25 * hgt, z), (0.58, 0.75 * hgt, 0.3), shirt)
        m.blob((x, 1.85 * hgt, z), 0.22, SKIN, rings=3, sides=6)
        m.box((x, 2.0 * hgt, z), (0.34, 0.1, 0.34), HAIR)
        # arms up: cheering
        up = rng.chance(0.6)
        for s in (-1, 1):
            if up:
                m.box((x + s * 0.38, 1.85 * hgt, z), (0.14, 0.7, 0.14), shirt)
            else:
                m.box((x + s * 0.38, 1.2 * hgt, z), (0.14, 0.7, 0.14), shirt)
    return m


def arch(width, banner_slot, checker=False):
    """Two posts and a banner over the road, centred on x = 0, the road along z."""
    m = Mesh()
    half = width / 2
    for s in (-1, 1):
        m.box((s * half, 2.6, 0), (0.5, 5.2, 0.5), METAL)
        m.box((s * half, 0.2, 0), (1.0, 0.4, 1.0), METAL)
    if not checker:
        m.box((0, 4.6, 0), (width, 1.2, 0.25), banner_slot)
        m.box((0, 5.3, 0), (width + 0.6, 0.2, 0.35), WHITE)
    else:
        cols, rows = int(width / 0.6), 2
        cw, rh = width / cols, 0.6
        for r in range(rows):
            for c in range(cols):
                slot = WHITE if (r + c) % 2 == 0 else METAL
                for fz in (-1, 1):
                    m.panel((-half + (c + 0.5) * cw, 4.3 + r * rh, fz * 0.13), cw, rh, (0, fz), slot)
        m.box((0, 4.6, 0), (width, 1.2, 0.24), METAL)
    return m


def ramp():
    """A wooden kicker: rising along +z from 0 to 1 unit (scaled per ramp), with yellow side
    stripes so that it reads at speed."""
    m = Mesh()
    L, H, W = 1.0, 1.0, 1.0
    a, b = (-W / 2, 0, -L / 2), (W / 2, 0, -L / 2)
    c, d = (W / 2, H, L / 2), (-W / 2, H, L / 2)
    e, f = (W / 2, 0, L / 2), (-W / 2, 0, L / 2)
    inside = (0, H * 0.3, L * 0.2)
    m.quad(a, b, c, d, WOOD, inside)
    m.quad(f, e, c, d, TRUNK, inside)
    m.tri(a, d, f, YELLOW, inside)
    m.tri(b, c, e, YELLOW, inside)
    # Plank seams as thin dark strips on the slope
    for k in range(1, 5):
        t = k / 5
        y, z = H * t, -L / 2 + L * t
        m.quad((-W / 2, y + 0.004, z - 0.01), (W / 2, y + 0.004, z - 0.01), (W / 2, y + 0.014, z + 0.01),
               (-W / 2, y + 0.014, z + 0.01), TRUNK, (0, y - 0.2, z))
    return m


def barrel():
    m = Mesh()
    m.cylinder((0, 0, 0), 0.5, 1.3, 8, RED, top_slot=METAL)
    for y in (0.25, 1.0):
        m.cylinder((0, y, 0), 0.52, 0.08, 8, METAL)
    return m


def crate():
    m = Mesh()
    m.box((0, 0.6, 0), (1.2, 1.2, 1.2), CRATE)
    for y in (0.08, 1.12):
        m.box((0, y, 0), (1.24, 0.12, 1.24), WOOD)
    return m


def hay_bale():
    m = Mesh()
    # Lying cylinder: build upright, then swap axes.
    up = Mesh()
    up.cylinder((0, -0.8, 0), 0.6, 1.6, 8, YELLOW, top_slot=WOOD, bottom=True)
    for a, b, c, s in up.tris:
        m.tris.append(((a[1], a[0] + 0.6, a[2]), (b[1], b[0] + 0.6, b[2]), (c[1], c[0] + 0.6, c[2]), s))
    return m


def traffic_cone():
    m = Mesh()
    m.box((0, 0.04, 0), (0.7, 0.08, 0.7), METAL)
    m.cylinder((0, 0.08, 0), 0.28, 0.45, 8, ORANGE, radius_top=0.17)
    m.cylinder((0, 0.53, 0), 0.17, 0.12, 8, WHITE, radius_top=0.14)
    m.cylinder((0, 0.65, 0), 0.14, 0.35, 8, ORANGE, radius_top=0.0)
    return m


def tyre_stack():
    m = Mesh()
    for i in range(3):
        m.cylinder((0, i * 0.32, 0), 0.55, 0.3, 10, METAL, top_slot=METAL)
    return m


def snowman(seed):
    rng = Rng(seed)
    m = Mesh()
    m.blob((0, 0.6, 0), 0.7, WHITE, rings=4, sides=7, jitter=_jit(rng, 0.05))
    m.blob((0, 1.55, 0), 0.48, WHITE, rings=4, sides=7, jitter=_jit(rng, 0.05))
    m.blob((0, 2.2, 0), 0.32, WHITE, rings=3, sides=7)
    m.cone((0, 2.2, -0.28), 0.06, 0.35, 5, ORANGE)
    m.cylinder((0, 2.45, 0), 0.28, 0.05, 8, METAL)
    m.cylinder((0, 2.5, 0), 0.2, 0.35, 8, METAL)
    m.box((0, 1.2, 0), (0.9, 0.12, 0.9), RED)
    return m


def finish_gift():
    """The finish object the rider knocks away: a big gift box with a ribbon."""
    m = Mesh()
    m.box((0, 0, 0), (2.0, 2.0, 2.0), RED)
    m.box((0, 0, 0), (2.04, 2.04, 0.4), YELLOW)
    m.box((0, 0, 0), (0.4, 2.04, 2.04), YELLOW)
    m.blob((-0.3, 1.15, 0), 0.3, YELLOW, rings=2, sides=5, squash=0.6)
    m.blob((0.3, 1.15, 0), 0.3, YELLOW, rings=2, sides=5, squash=0.6)
    return m


def fork_sign():
    """A chevron board on two posts, set in the wedge where a branch leaves the main road; its
    face looks back along -z at the arriving riders."""
    m = Mesh()
    for x in (-1.1, 1.1):
        m.box((x, 1.0, 0), (0.14, 2.0, 0.14), METAL)
    m.box((0, 2.2, 0), (3.0, 1.0, 0.12), BANNER)
    for k, x in enumerate((-0.9, -0.3, 0.3, 0.9)):
        s = -1 if x < 0 else 1  # chevrons point outwards: one way to each road
        m.tri((x - s * 0.18, 2.55, -0.07), (x + s * 0.18, 2.2, -0.07), (x - s * 0.18, 1.85, -0.07), WHITE, (x, 2.2, 1))
    return m


def finish_stripe():
    m = Mesh()
    cols, rows, w, d = 20, 2, 12.0, 1.2
    cw, rd = w / cols, d / rows
    for r in range(rows):
        for c in range(cols):
            x0, z0 = -w / 2 + c * cw, -d / 2 + r * rd
            slot = WHITE if (r + c) % 2 == 0 else METAL
            m.quad((x0, 0, z0), (x0 + cw, 0, z0), (x0 + cw, 0, z0 + rd), (x0, 0, z0 + rd), slot, (x0 + cw / 2, -1, z0 + rd / 2))
    return m


def ground_patch(seed, slot):
    """A flat irregular polygon lying on the ground: meadows of another shade, sand drifts."""
    rng = Rng(seed)
    m = Mesh()
    n = 9
    ring = []
    for i in range(n):
        a = 2 * math.pi * i / n
        r = rng.uniform(0.6, 1.0)
        ring.append((r * math.cos(a), 0.0, r * math.sin(a)))
    for i in range(n):
        m.tri((0, 0, 0), ring[i], ring[(i + 1) % n], slot, (0, -1, 0))
    return m


def flowers(seed):
    rng = Rng(seed)
    m = Mesh()
    for i in range(9):
        x, z = rng.uniform(-1.2, 1.2), rng.uniform(-1.2, 1.2)
        h = rng.uniform(0.25, 0.5)
        m.box((x, h / 2, z), (0.05, h, 0.05), LEAF_B)
        m.blob((x, h + 0.06, z), 0.1, FLOWER_A if i % 2 else FLOWER_B, rings=2, sides=4)
    return m


# name -> (builder, collider) ; collider: ("capsule", radius, height) / ("box", size, center) / None
# Props that move once placed (the cheering crowds bob with their group): never batched.
MOVING = {"Crowd"}


def catalogue():
    return {
        "TreeRound1": (lambda: tree_round(11), ("capsule", 0.35, 3.0)),
        "TreeRound2": (lambda: tree_round(12), ("capsule", 0.35, 3.0)),
        "TreeRound3": (lambda: tree_round(13), ("capsule", 0.35, 3.0)),
        "Pine1": (lambda: tree_pine(21), ("capsule", 0.35, 3.0)),
        "Pine2": (lambda: tree_pine(22), ("capsule", 0.35, 3.0)),
        "PineSnow1": (lambda: tree_pine(23, True), ("capsule", 0.35, 3.0)),
        "PineSnow2": (lambda: tree_pine(24, True), ("capsule", 0.35, 3.0)),
        "DeadTree": (lambda: tree_dead(31), ("capsule", 0.3, 3.0)),
        "Bush1": (lambda: bush(41), None),
        "Bush2": (lambda: bush(42), None),
        "Rock1": (lambda: rock(51), ("sphere", 0.8, 0.3)),
        "Rock2": (lambda: rock(52), ("sphere", 0.8, 0.3)),
        "Rock3": (lambda: rock(53, True), ("sphere", 0.8, 0.2)),
        "Hill1": (lambda: hill(61), None),
        "Hill2": (lambda: hill(62), None),
        "HillCap": (lambda: hill(63, True), None),
        "Mountain1": (lambda: mountain(71), None),
        "Mountain2": (lambda: mountain(72), None),
        "Cactus1": (lambda: cactus(81), ("capsule", 0.35, 3.0)),
        "Cactus2": (lambda: cactus(82), ("capsule", 0.35, 3.0)),
        "Fence": (fence, ("box", (12.2, 1.1, 0.2), (0, 0.55, 0))),
        "House1": (lambda: house(91, 0), ("box", (6.0, 4.0, 5.2), (0, 2.0, 0))),
        "House2": (lambda: house(92, 1), ("box", (6.0, 4.0, 5.2), (0, 2.0, 0))),
        "Tower1": (lambda: tower(101, 4), ("box", (8.5, 12, 8.5), (0, 6, 0))),
        "Tower2": (lambda: tower(102, 7), ("box", (8.5, 21, 8.5), (0, 10.5, 0))),
        "Tower3": (lambda: tower(103, 10), ("box", (8.5, 30, 8.5), (0, 15, 0))),
        "StreetLamp": (street_lamp, ("capsule", 0.2, 5.6)),
        "Crowd": (lambda: crowd(111), None),
        "Snowman": (lambda: snowman(121), ("capsule", 0.6, 2.4)),
        "Flowers": (lambda: flowers(131), None),
        "PatchA": (lambda: ground_patch(141, PATCH_A), None),
        "PatchB": (lambda: ground_patch(142, PATCH_B), None),
    }


# Track objects: meshes only (their colliders and tags come from the level).
def track_meshes():
    return {
        "Ramp": ramp, "Barrel": barrel, "Crate": crate, "HayBale": hay_bale, "TrafficCone": traffic_cone,
        "TyreStack": tyre_stack, "FinishGift": finish_gift,
        "ArchCheckpoint": lambda: arch(14.0, 23), "ArchFinish": lambda: arch(14.0, 15, checker=True),
        "ArchStart": lambda: arch(14.0, 16), "FinishStripe": finish_stripe, "ForkSign": fork_sign,
    }


# What grows where: (prop, weight) near the road, far from it, and on the horizon.
FLORA = {
    "meadow": dict(near=[("TreeRound1", 3), ("TreeRound2", 3), ("TreeRound3", 2), ("Bush1", 3), ("Bush2", 2),
                         ("Rock1", 1), ("Flowers", 3), ("Pine1", 1)],
                   far=[("TreeRound1", 3), ("TreeRound2", 3), ("Pine1", 2), ("Pine2", 2), ("Hill1", 2), ("Hill2", 2)],
                   horizon=["Mountain1", "Mountain2", "Hill1", "Hill2"], houses=["House1", "House2"], fence=0.35),
    "desert": dict(near=[("Cactus1", 3), ("Cactus2", 3), ("Rock1", 3), ("Rock2", 3), ("Rock3", 2), ("DeadTree", 1),
                         ("Bush2", 1)],
                   far=[("Rock1", 2), ("Rock2", 2), ("Cactus1", 2), ("Hill1", 3), ("Hill2", 3)],
                   horizon=["Mountain1", "Mountain2", "Hill2"], houses=["House2"], fence=0.1),
    "autumn": dict(near=[("TreeRound1", 3), ("TreeRound2", 3), ("TreeRound3", 3), ("Pine1", 2), ("Bush1", 2),
                         ("Rock2", 1), ("DeadTree", 1)],
                   far=[("TreeRound1", 3), ("TreeRound2", 3), ("TreeRound3", 3), ("Pine1", 2), ("Pine2", 2),
                        ("Hill1", 1)],
                   horizon=["Mountain1", "Mountain2", "Hill1"], houses=["House1"], fence=0.3),
    "snow": dict(near=[("PineSnow1", 4), ("PineSnow2", 4), ("Rock1", 2), ("Rock3", 1), ("Snowman", 0.4),
                       ("DeadTree", 0.6)],
                 far=[("PineSnow1", 4), ("PineSnow2", 4), ("HillCap", 2)],
                 horizon=["Mountain1", "Mountain2", "HillCap"], houses=["House1", "House2"], fence=0.2),
    "night": dict(near=[("TreeRound1", 1.2), ("Bush1", 1), ("Rock3", 0.3)],
                  far=[("Tower1", 3), ("Tower2", 3), ("Tower3", 2), ("TreeRound2", 1)],
                  horizon=["Tower3", "Tower2", "Mountain1"], houses=["Tower1", "House2"], fence=0.0),
}
