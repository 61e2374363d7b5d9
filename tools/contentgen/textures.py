"""Palette, road, ground textures and the materials that use them."""
import props
from gltf import png_bytes
from rng import Rng

ROADS = {
    # base colour, edge colour, centre marking (or None), speckle amount
    "Dirt": ("a47a50", "6e4e32", None, 18),
    "Sand": ("c99a62", "a87a4a", None, 14),
    "Snow": ("9aabbd", "6f8397", None, 8),
    "Asphalt": ("3a3d45", "d8dade", "d9a62a", 10),
}
EDGE_LINE = "c9ced8"


def clamp(v):
    return max(0, min(255, int(v)))


def road_pixels(kind):
    base, edge, centre, speck = ROADS[kind]
    b, e = props.hexc(base), props.hexc(edge)
    c = props.hexc(centre) if centre else None
    rng = Rng(len(kind) * 7 + 3)
    W, H = 32, 64
    px = []
    for y in range(H):
        for x in range(W):
            u = (x + 0.5) / W
            col = b
            if kind == "Asphalt":
                if 1 <= x <= 2 or W - 3 <= x <= W - 2:
                    col = e
                elif x in (15, 16) and y < H // 2:
                    col = c
            else:
                # darker wheel-worn edges, a lighter centre; ruts on snow
                t = min(u, 1 - u)
                k = 0.82 + 0.18 * min(t / 0.18, 1.0)
                col = tuple(bb * k + ee * (1 - k) for bb, ee in zip(b, e))
                if kind == "Snow" and (10 <= x <= 11 or 20 <= x <= 21):
                    col = e
            n = rng.uniform(-speck, speck)
            px.append((clamp(col[0] + n), clamp(col[1] + n), clamp(col[2] + n), 255))
    return W, H, px


def ground_pixels(theme):
    base = props.hexc(props.THEMES[theme]["ground"])
    rng = Rng(sum(map(ord, theme)))
    G = 8
    grid = [[rng.uniform(-1, 1) for _ in range(G)] for _ in range(G)]
    S = 64
    px = []
    for y in range(S):
        for x in range(S):
            gx, gy = x / S * G, y / S * G
            x0, y0 = int(gx), int(gy)
            fx, fy = gx - x0, gy - y0
            fx, fy = fx * fx * (3 - 2 * fx), fy * fy * (3 - 2 * fy)
            a = grid[y0 % G][x0 % G]
            b = grid[y0 % G][(x0 + 1) % G]
            c = grid[(y0 + 1) % G][x0 % G]
            d = grid[(y0 + 1) % G][(x0 + 1) % G]
            v = (a * (1 - fx) + b * fx) * (1 - fy) + (c * (1 - fx) + d * fx) * fy
            k = 1 + 0.07 * v + rng.uniform(-0.025, 0.025)
            px.append((clamp(base[0] * k), clamp(base[1] * k), clamp(base[2] * k), 255))
    return S, S, px


def colour(h, a=1):
    r, g, b = props.hexc(h)
    return [round(r / 255, 3), round(g / 255, 3), round(b / 255, 3), a]


def write(w):
    for theme, t in props.THEMES.items():
        w.bytes(f"Textures/Palette_{theme}.png", png_bytes(*props.palette_pixels(theme)))
        w.json(f"Materials/Props_{theme}.json", {"shader": "SimpleLit", "color": [1, 1, 1, 1],
                                                  "texture": f"Textures/Palette_{theme}.png"}, compact=False)
        # Plain colour: a large textured surface seen at grazing angles is the costliest thing a
        # software rasteriser can be asked to draw (anisotropic sampling); ground patches and
        # props give the variation instead.
        if not t["sun"]:
            w.json(f"Materials/Glow_{theme}.json", {"shader": "Unlit", "color": [1, 1, 1, 1],
                                                     "texture": f"Textures/Palette_{theme}.png"}, compact=False)
        w.json(f"Materials/Ground_{theme}.json", {"shader": "SimpleLit", "color": colour(t["ground"])}, compact=False)
        top, horizon, bottom = t["sky"]
        w.json(f"Materials/Sky_{theme}.json", {
            "shader": "Skybox/Gradient",
            "colors": {"topColor": colour(top), "horizonColor": colour(horizon), "bottomColor": colour(bottom)},
            "floats": {"exponent": 0.5 if t["sun"] else 0.8}}, compact=False)
    for theme in props.THEMES:
        for variant in props.SKIES:
            top, horizon, bottom = props.sky_of(theme, variant)["sky"]
            w.json(f"Materials/Sky_{theme}_{variant}.json", {
                "shader": "Skybox/Gradient",
                "colors": {"topColor": colour(top), "horizonColor": colour(horizon), "bottomColor": colour(bottom)},
                "floats": {"exponent": 0.6}}, compact=False)
    for kind, (base, edge, centre, _) in ROADS.items():
        w.json(f"Materials/Road_{kind}.json", {"shader": "Standard", "color": colour(base),
                                                "floats": {"smoothness": 0.3 if kind == "Asphalt" else 0.05}},
               compact=False)
        w.json(f"Materials/Verge_{kind}.json", {"shader": "SimpleLit", "color": colour(edge)}, compact=False)
        if centre:
            w.json(f"Materials/Line_{kind}.json", {"shader": "Unlit", "color": colour(centre)}, compact=False)
    # The night roads' edge lines: unlit, a pale grey that reads as paint caught by a light.
    w.json("Materials/Line_Edge.json", {"shader": "Unlit", "color": colour(EDGE_LINE)}, compact=False)
    # Weather: a box of particles above and ahead of the camera, in world space so it streaks.
    w.json("Weather/Rain.json", {"name": "Rain", "position": [0, 9, 8], "rotation": [90, 0, 0], "components": [{
        "type": "ParticleSystem", "looping": True, "duration": 1, "startLifetime": 0.8, "startSpeed": [22, 28],
        "startSize": [0.03, 0.05], "startColor": [0.75, 0.82, 0.95, 0.55], "simulationSpace": 1,
        "rateOverTime": 700, "maxParticles": 900, "shape": 1, "shapeBoxSize": [36, 36, 1], "renderMode": 1,
        "lengthScale": 2, "velocityScale": 0.04}]}, compact=False)
    w.json("Weather/Snow.json", {"name": "Snow", "position": [0, 10, 8], "rotation": [90, 0, 0], "components": [{
        "type": "ParticleSystem", "looping": True, "duration": 1, "startLifetime": [4, 6], "startSpeed": [1.5, 3],
        "startSize": [0.08, 0.16], "startColor": [1, 1, 1, 0.9], "simulationSpace": 1, "gravityModifier": 0.05,
        "rateOverTime": 260, "maxParticles": 1600, "shape": 1, "shapeBoxSize": [44, 44, 1]}]}, compact=False)
