"""Low-poly mesh building and the binary glTF and PNG writers of the content generator.

Meshes are built in the engine's own axes (left-handed, y up, +z forward) and written so that
the engine's glTF loader, which mirrors x, gets them back unchanged. Every triangle is flat
shaded and coloured by a palette slot: its three vertices share the uv of that slot's swatch in
the theme's palette texture, so one material per theme colours every prop.
"""
import math
import struct
import zlib

PALETTE_GRID = 8  # swatches per row and column
SWATCH_PX = 8


def slot_uv(slot):
    col, row = slot % PALETTE_GRID, slot // PALETTE_GRID
    return ((col + 0.5) / PALETTE_GRID, (row + 0.5) / PALETTE_GRID)


def sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def add(a, b):
    return (a[0] + b[0], a[1] + b[1], a[2] + b[2])


def mul(a, s):
    return (a[0] * s, a[1] * s, a[2] * s)


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def norm(a):
    length = math.sqrt(dot(a, a))
    return (0.0, 1.0, 0.0) if length < 1e-9 else mul(a, 1.0 / length)


class Mesh:
    """A list of flat, palette-coloured triangles."""

    def __init__(self):
        self.tris = []  # (p0, p1, p2, slot)

    def tri(self, a, b, c, slot, outward=None):
        """Adds a triangle; with `outward` (a point inside the solid) it is turned to face away."""
        if outward is not None:
            n = cross(sub(b, a), sub(c, a))
            centroid = mul(add(add(a, b), c), 1.0 / 3.0)
            if dot(n, sub(centroid, outward)) < 0:
                b, c = c, b
        self.tris.append((a, b, c, slot))

    def quad(self, a, b, c, d, slot, outward=None):
        self.tri(a, b, c, slot, outward)
        self.tri(a, c, d, slot, outward)

    def extend(self, other):
        self.tris.extend(other.tris)

    # --- solids -----------------------------------------------------------------------
    def box(self, center, size, slot, top_slot=None, yaw=0.0):
        hx, hy, hz = size[0] / 2, size[1] / 2, size[2] / 2
        cy, sy = math.cos(math.radians(yaw)), math.sin(math.radians(yaw))

        def p(x, y, z):
            return (center[0] + x * cy + z * sy, center[1] + y, center[2] - x * sy + z * cy)

        v = [p(x, y, z) for x in (-hx, hx) for y in (-hy, hy) for z in (-hz, hz)]
        faces = [(0, 1, 3, 2), (4, 6, 7, 5), (0, 4, 5, 1), (2, 3, 7, 6), (0, 2, 6, 4), (1, 5, 7, 3)]
        for i, f in enumerate(faces):
            s = top_slot if (top_slot is not None and i == 3) else slot
            self.quad(v[f[0]], v[f[1]], v[f[2]], v[f[3]], s, center)

    def panel(self, center, width, height, facing, slot):
        """A flat rectangle facing along +-x or +-z (facing = (fx, fz)), e.g. a window on a wall."""
        fx, fz = facing
        cx, cy, cz = center
        hw, hh = width / 2, height / 2
        if fz:
            pts = [(cx - hw, cy - hh, cz), (cx + hw, cy - hh, cz), (cx + hw, cy + hh, cz), (cx - hw, cy + hh, cz)]
        else:
            pts = [(cx, cy - hh, cz - hw), (cx, cy - hh, cz + hw), (cx, cy + hh, cz + hw), (cx, cy + hh, cz - hw)]
        behind = (cx - fx, cy, cz - fz)
        self.quad(pts[0], pts[1], pts[2], pts[3], slot, behind)

    def prism(self, base_y, height, ring, slot, top_slot=None, bottom=False):
        """A vertical prism over a ring of (x, z) points (convex)."""
        n = len(ring)
        cx = sum(p[0] for p in ring) / n
        cz = sum(p[1] for p in ring) / n
        inside = (cx, base_y + height / 2, cz)
        for i in range(n):
            a, b = ring[i], ring[(i + 1) % n]
            self.quad((a[0], base_y, a[1]), (b[0], base_y, b[1]), (b[0], base_y + height, b[1]),
                      (a[0], base_y + height, a[1]), slot, inside)
        ts = slot if top_slot is None else top_slot
        for i in range(1, n - 1):
            self.tri((ring[0][0], base_y + height, ring[0][1]), (ring[i][0], base_y + height, ring[i][1]),
                     (ring[i + 1][0], base_y + height, ring[i + 1][1]), ts, inside)
            if bottom:
                self.tri((ring[0][0], base_y, ring[0][1]), (ring[i][0], base_y, ring[i][1]),
                         (ring[i + 1][0], base_y, ring[i + 1][1]), slot, inside)

    def cylinder(self, center, radius, height, sides, slot, top_slot=None, radius_top=None, bottom=False):
        rt = radius if radius_top is None else radius_top
        inside = (center[0], center[1] + height / 2, center[2])
        ring_b = [(center[0] + radius * math.cos(2 * math.pi * i / sides), center[1],
                   center[2] + radius * math.sin(2 * math.pi * i / sides)) for i in range(sides)]
        ring_t = [(center[0] + rt * math.cos(2 * math.pi * i / sides), center[1] + height,
                   center[2] + rt * math.sin(2 * math.pi * i / sides)) for i in range(sides)]
        for i in range(sides):
            j = (i + 1) % sides
            if rt > 1e-6:
                self.quad(ring_b[i], ring_b[j], ring_t[j], ring_t[i], slot, inside)
            else:
                self.tri(ring_b[i], ring_b[j], ring_t[0], slot, inside)
        top = (center[0], center[1] + height, center[2])
        if rt > 1e-6:
            ts = slot if top_slot is None else top_slot
            for i in range(sides):
                self.tri(top, ring_t[i], ring_t[(i + 1) % sides], ts, inside)
        if bottom:
            for i in range(sides):
                self.tri(center, ring_b[i], ring_b[(i + 1) % sides], slot, inside)

    def cone(self, center, radius, height, sides, slot, jitter=None):
        apex = (center[0], center[1] + height, center[2])
        ring = []
        for i in range(sides):
            a = 2 * math.pi * i / sides
            r = radius * (1 + (jitter() if jitter else 0))
            ring.append((center[0] + r * math.cos(a), center[1], center[2] + r * math.sin(a)))
        inside = (center[0], center[1] + height * 0.3, center[2])
        for i in range(sides):
            j = (i + 1) % sides
            self.tri(ring[i], ring[j], apex, slot, inside)
            self.tri(center, ring[j], ring[i], slot, inside)

    def blob(self, center, radius, slot, rings=3, sides=6, jitter=None, squash=1.0, slot_fn=None):
        """A faceted ball (a low-poly crown, rock or bush); `jitter` returns a radial factor."""
        verts = []
        for r in range(rings + 1):
            phi = math.pi * r / rings
            row = []
            for s in range(sides):
                th = 2 * math.pi * (s + 0.5 * (r % 2)) / sides
                k = 1 + (jitter() if (jitter and 0 < r < rings) else 0)
                row.append((center[0] + radius * k * math.sin(phi) * math.cos(th),
                            center[1] + radius * squash * math.cos(phi) * (k if 0 < r < rings else 1),
                            center[2] + radius * k * math.sin(phi) * math.sin(th)))
            verts.append(row)
        for r in range(rings):
            for s in range(sides):
                t = (s + 1) % sides
                a, b = verts[r][s], verts[r][t]
                c, d = verts[r + 1][t], verts[r + 1][s]
                sl = slot_fn(r, rings) if slot_fn else slot
                if r == 0:
                    self.tri(a, c, d, sl, center)
                elif r == rings - 1:
                    self.tri(a, b, d, sl, center)
                else:
                    self.quad(a, b, c, d, sl, center)

    def bounds(self):
        xs = [p[i] for t in self.tris for p in t[:3] for i in (0,)]
        ys = [p[1] for t in self.tris for p in t[:3]]
        zs = [p[2] for t in self.tris for p in t[:3]]
        return (min(xs), min(ys), min(zs)), (max(xs), max(ys), max(zs))


def glb_bytes(mesh):
    """The mesh as a binary glTF: positions, flat normals and palette uvs, no indices."""
    pos, nrm, uvs = bytearray(), bytearray(), bytearray()
    count = 0
    lo = [1e30] * 3
    hi = [-1e30] * 3
    for a, b, c, slot in mesh.tris:
        n = tuple(round(x, 4) for x in norm(cross(sub(b, a), sub(c, a))))
        u, v = slot_uv(slot)
        # Mirror x for the loader and swap two corners so that the loader's own swap restores
        # the winding.
        for p in (a, c, b):
            q = (-round(p[0], 4), round(p[1], 4), round(p[2], 4))
            for i in range(3):
                lo[i] = min(lo[i], q[i])
                hi[i] = max(hi[i], q[i])
            pos += struct.pack("<3f", *q)
            nrm += struct.pack("<3f", -n[0], n[1], n[2])
            uvs += struct.pack("<2f", u, 1.0 - v)
            count += 1
    binary = bytes(pos) + bytes(nrm) + bytes(uvs)
    lo = [float(struct.unpack("<f", struct.pack("<f", x))[0]) for x in lo]
    hi = [float(struct.unpack("<f", struct.pack("<f", x))[0]) for x in hi]
    doc = {
        "asset": {"version": "2.0", "generator": "freewheel contentgen"},
        "scene": 0,
        "scenes": [{"nodes": [0]}],
        "nodes": [{"mesh": 0}],
        "meshes": [{"primitives": [{"attributes": {"POSITION": 0, "NORMAL": 1, "TEXCOORD_0": 2}}]}],
        "buffers": [{"byteLength": len(binary)}],
        "bufferViews": [
            {"buffer": 0, "byteOffset": 0, "byteLength": len(pos)},
            {"buffer": 0, "byteOffset": len(pos), "byteLength": len(nrm)},
            {"buffer": 0, "byteOffset": len(pos) + len(nrm), "byteLength": len(uvs)},
        ],
        "accessors": [
            {"bufferView": 0, "componentType": 5126, "count": count, "type": "VEC3", "min": lo, "max": hi},
            {"bufferView": 1, "componentType": 5126, "count": count, "type": "VEC3"},
            {"bufferView": 2, "componentType": 5126, "count": count, "type": "VEC2"},
        ],
    }
    import json
    text = json.dumps(doc, separators=(",", ":"), sort_keys=True).encode()
    text += b" " * ((4 - len(text) % 4) % 4)
    binary += b"\0" * ((4 - len(binary) % 4) % 4)
    total = 12 + 8 + len(text) + 8 + len(binary)
    out = struct.pack("<4sII", b"glTF", 2, total)
    out += struct.pack("<I4s", len(text), b"JSON") + text
    out += struct.pack("<I4s", len(binary), b"BIN\0") + binary
    return out


def png_bytes(width, height, pixels):
    """An RGBA PNG from a flat list of (r, g, b, a) byte tuples, rows top first. Stored without
    compression so that the bytes do not depend on the zlib build."""
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        for x in range(width):
            raw += bytes(pixels[y * width + x])

    def chunk(tag, data):
        c = struct.pack(">I", len(data)) + tag + data
        return c + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(bytes(raw), 0)) + chunk(b"IEND", b""))
