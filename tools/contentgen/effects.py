"""Race effect assets: the finish arrow, the gun with its muzzle flash, the speed-line streak and
the smash icon sprite."""
import math

import props
from gltf import Mesh, glb_bytes, png_bytes
from rng import Rng

# Confetti paper: red, yellow, green, blue, purple, orange and white.
CONFETTI_COLOURS = [[0.95, 0.2, 0.3, 1], [1, 0.82, 0.15, 1], [0.2, 0.78, 0.35, 1], [0.2, 0.55, 1, 1],
                    [0.65, 0.3, 0.95, 1], [1, 0.5, 0.1, 1], [0.96, 0.96, 0.96, 1]]

EFFECT_COLOURS = ["ffc21a", "ff7a12", "ffffff", "2a2b30", "e8412f", "3a3d44", "c9ccd2", "7a5232",
                  "2f7de1", "7ad13a"]
YELLOW, ORANGE, WHITE, DARK, RED, METAL, STEEL, WOOD, BLUE, GREEN = range(10)


def palette(colours):
    from cycles import palette as p
    return p(colours)


def arrow():
    """A bevelled arrow pointing along -z (the pointer turns it half a turn), 1.6 long."""
    m = Mesh()
    t = 0.09  # half thickness
    outline = [(-0.16, 0.7), (0.16, 0.7), (0.16, -0.1), (0.42, -0.1), (0.0, -0.9), (-0.42, -0.1), (-0.16, -0.1)]
    top = [(x, t, z) for x, z in outline]
    bot = [(x, -t, z) for x, z in outline]
    inside = (0, 0, -0.1)
    # top as a fan of convex pieces: shaft rectangle and head triangle
    m.quad(top[0], top[1], top[2], top[6], YELLOW, (0, -1, 0.3))
    m.tri(top[3], top[4], top[5], YELLOW, (0, -1, -0.4))
    m.quad(top[6], top[2], top[3], top[5], YELLOW, (0, -1, -0.1))
    m.quad(bot[0], bot[1], bot[2], bot[6], ORANGE, (0, 1, 0.3))
    m.tri(bot[3], bot[4], bot[5], ORANGE, (0, 1, -0.4))
    m.quad(bot[6], bot[2], bot[3], bot[5], ORANGE, (0, 1, -0.1))
    n = len(outline)
    for i in range(n):
        j = (i + 1) % n
        mid = ((outline[i][0] + outline[j][0]) / 2, 0, (outline[i][1] + outline[j][1]) / 2)
        # push the reference point inwards from the edge so every side faces out
        ref = (mid[0] * 0.5, 0, mid[2] * 0.5 + (0.2 if mid[2] < -0.3 else 0))
        m.quad(top[i], top[j], bot[j], bot[i], ORANGE, ref)
    return m


def gun():
    """A chunky toy blaster, barrel along +z."""
    m = Mesh()
    m.box((0, 0.1, 0.05), (0.12, 0.14, 0.42), RED)
    m.cylinder((0, 0.1, 0.26), 0.045, 0.0, 8, METAL)
    barrel = Mesh()
    barrel.cylinder((0, 0, 0), 0.04, 0.22, 8, METAL, top_slot=DARK)
    for a, b, c, s in barrel.tris:  # lay the barrel along +z
        m.tris.append(((a[0], a[2] + 0.1, a[1] + 0.24), (b[0], b[2] + 0.1, b[1] + 0.24), (c[0], c[2] + 0.1, c[1] + 0.24), s))
    m.box((0, -0.05, -0.08), (0.1, 0.2, 0.1), DARK)
    m.box((0, -0.01, 0.04), (0.03, 0.08, 0.08), STEEL)
    m.box((0, 0.19, -0.05), (0.05, 0.04, 0.12), YELLOW)
    m.box((0, 0.1, 0.05), (0.125, 0.03, 0.3), YELLOW)
    return m


def supersampled(size, ss, shade):
    """RGBA pixels from shade(x, y) in [0, 1]^2 -> (r, g, b, a) floats, averaged ss x ss per pixel."""
    px = []
    for y in range(size):
        for x in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for j in range(ss):
                for i in range(ss):
                    r, g, b, a = shade((x + (i + 0.5) / ss) / size, (y + (j + 0.5) / ss) / size)
                    acc[0] += r * a
                    acc[1] += g * a
                    acc[2] += b * a
                    acc[3] += a
            n = ss * ss
            a = acc[3] / n
            if a > 0:
                col = (acc[0] / acc[3], acc[1] / acc[3], acc[2] / acc[3])
            else:
                col = (1, 1, 1)
            px.append(tuple(max(0, min(255, int(round(c * 255)))) for c in (*col, a)))
    return px


def star_radius(angle, points, inner, outer, jag):
    k = (angle / (2 * math.pi)) * points
    f = k - math.floor(k)
    tri = 1 - abs(2 * f - 1)
    return inner + (outer - inner) * tri * jag[int(math.floor(k)) % points]


def smash_icon():
    """A comic impact burst: jagged red star, white rim, yellow core and a bold exclamation mark."""
    rng = Rng(77)
    points = 11
    jag = [rng.uniform(0.55, 1.0) for _ in range(points)]
    red, yellow, white, dark = [tuple(c / 255 for c in props.hexc(h)) for h in ("e8412f", "ffd23a", "ffffff", "3a1a14")]

    def shade(u, v):
        dx, dy = u - 0.5, v - 0.5
        r = math.hypot(dx, dy)
        a = math.atan2(dy, dx) + math.pi
        outer = star_radius(a, points, 0.24, 0.5, jag)
        if r > outer:
            return (0, 0, 0, 0)
        if r > outer - 0.035:
            return (*dark, 1)
        if r > outer - 0.065:
            return (*white, 1)
        core = star_radius(a + 0.29, points, 0.17, 0.33, jag[3:] + jag[:3])
        if r > core:
            return (*red, 1)
        # exclamation mark: a tapered bar and a dot, dark with the core behind
        bar_w = 0.045 + 0.02 * (0.5 - v) / 0.3
        if 0.27 < v < 0.56 and abs(dx) < bar_w:
            return (*dark, 1)
        if math.hypot(dx, v - 0.65) < 0.05:
            return (*dark, 1)
        return (*yellow, 1)

    size = 128
    return size, size, supersampled(size, 3, shade)


def speed_line():
    W, H = 8, 64
    px = []
    for y in range(H):
        for x in range(W):
            u = abs((x + 0.5) / W - 0.5) * 2
            v = (y + 0.5) / H
            a = max(0.0, 1 - u * u) * math.sin(math.pi * v) ** 0.6 * (0.35 + 0.65 * v)
            px.append((255, 255, 255, int(round(a * 255))))
    return W, H, px


def write(w):
    w.bytes("Textures/Effects.png", png_bytes(*palette(EFFECT_COLOURS)))
    w.json("Materials/Effects.json", {"shader": "Unlit", "color": [1, 1, 1, 1], "texture": "Textures/Effects.png"},
           compact=False)
    w.json("Materials/EffectsLit.json", {"shader": "Standard", "color": [1, 1, 1, 1], "texture": "Textures/Effects.png",
                                         "floats": {"smoothness": 0.6}}, compact=False)
    w.bytes("Models/FinishArrow.glb", glb_bytes(arrow()))
    w.bytes("Models/Gun.glb", glb_bytes(gun()))
    w.bytes("UI/smash.png", png_bytes(*smash_icon()))
    w.bytes("Textures/SpeedLine.png", png_bytes(*speed_line()))
    w.json("Materials/SpeedLines.json", {"shader": "Particles", "color": [1, 1, 1, 1], "texture": "Textures/SpeedLine.png",
                                         "transparent": True}, compact=False)
    w.json("Effects/FinishArrow.json", {"name": "Arrow Model", "scale": [0.5, 0.5, 0.5], "components": [
        {"type": "MeshRenderer", "mesh": "Models/FinishArrow.glb", "material": "Materials/Effects",
         "castShadows": False}]}, compact=False)
    # The win celebration, spawned under the main camera: confetti thrown up ahead of the rider,
    # paper pieces of a party's colours that spin, tumble and flutter down through the view.
    w.json("Effects/WinConfetti.json", {"name": "Win Confetti", "position": [0, -0.6, 4], "rotation": [-70, 0, 0],
                                        "components": [{
        "type": "ParticleSystem", "looping": False, "duration": 3, "startLifetime": [3.2, 4.6], "startSpeed": [7, 12],
        "startSize": [0.08, 0.13], "colorPalette": CONFETTI_COLOURS, "pieces": [1, 1, 1, 2, 3],
        "aspect": [0.8, 2.4], "startRotation": [0, 360], "rotationSpeed": [-300, 300], "flipSpeed": [0.7, 2.2],
        "gravityModifier": 0.35, "drag": 1.4, "sway": 0.7, "simulationSpace": 0, "rateOverTime": 0,
        "shapeAngle": 35, "shapeRadius": 1.2,
        "bursts": [{"time": 0, "count": 140}, {"time": 0.5, "count": 100}, {"time": 1.1, "count": 80}],
        "colorOverLifetime": [[1, 1, 1, 1], [1, 1, 1, 1], [1, 1, 1, 1], [1, 1, 1, 0]],
        "maxParticles": 400}]}, compact=False)
    w.json("Effects/Gun.json", {
        "name": "Gun", "components": [{"type": "GunAnimation", "GunAnimator": "gunModel", "GunVFX": "muzzle"}],
        "children": [
            {"id": "gunModel", "name": "Gun Model", "components": [
                {"type": "MeshRenderer", "mesh": "Models/Gun.glb", "material": "Materials/EffectsLit"},
                {"type": "Animator", "enabled": False, "defaultClip": "Shoot", "clips": [{
                    "name": "Shoot", "duration": 1.6, "loop": False, "keys": [
                        {"time": 0, "position": [0, 0, 0], "rotation": [0, 0, 0]},
                        {"time": 0.9, "position": [0, 0.05, 0.02], "rotation": [-25, 0, 0]},
                        {"time": 1.15, "position": [0, 0.05, 0.02], "rotation": [-25, 0, 0]},
                        {"time": 1.2, "position": [0, 0.09, -0.06], "rotation": [-48, 0, 0]},
                        {"time": 1.6, "position": [0, 0, 0], "rotation": [0, 0, 0]}]}]}]},
            {"id": "muzzle", "name": "Muzzle Flash", "active": False, "position": [0, 0.1, 0.48], "components": [{
                "type": "ParticleSystem", "looping": False, "duration": 0.5, "startLifetime": [0.25, 0.6],
                "startSpeed": [3, 8], "startSize": [0.06, 0.14], "startColor": [1, 0.85, 0.3, 1],
                "startColor2": [1, 0.35, 0.15, 1], "rateOverTime": 0, "bursts": [{"time": 0, "count": 40}],
                "shapeAngle": 18, "shapeRadius": 0.03, "gravityModifier": 0.2, "simulationSpace": 1,
                "maxParticles": 80}]}]}, compact=False)
