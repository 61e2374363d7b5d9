"""Centripetal Catmull-Rom sampling of a track's control points, close enough to the engine's own
spline to place scenery beside the road and objects on it."""
import math


def _tj(ti, a, b):
    d = math.dist(a, b)
    return ti + max(math.sqrt(d), 1e-4)


def _segment(p0, p1, p2, p3, t):
    t0 = 0.0
    t1 = _tj(t0, p0, p1)
    t2 = _tj(t1, p1, p2)
    t3 = _tj(t2, p2, p3)
    tt = t1 + (t2 - t1) * t

    def lerp(a, b, ta, tb):
        if tb - ta < 1e-9:
            return a
        wa, wb = (tb - tt) / (tb - ta), (tt - ta) / (tb - ta)
        return tuple(wa * x + wb * y for x, y in zip(a, b))

    a1 = lerp(p0, p1, t0, t1)
    a2 = lerp(p1, p2, t1, t2)
    a3 = lerp(p2, p3, t2, t3)
    b1 = lerp(a1, a2, t0, t2)
    b2 = lerp(a2, a3, t1, t3)
    return lerp(b1, b2, t1, t2)


def sample(points, per_segment=12):
    """Dense (x, y, z) samples along the curve through `points`, ends extrapolated."""
    n = len(points)
    ext = [tuple(2 * a - b for a, b in zip(points[0], points[1]))] + list(points) + \
          [tuple(2 * a - b for a, b in zip(points[-1], points[-2]))]
    out = []
    for i in range(n - 1):
        for k in range(per_segment):
            out.append(_segment(ext[i], ext[i + 1], ext[i + 2], ext[i + 3], k / per_segment))
    out.append(tuple(points[-1]))
    return out


class Path:
    """Samples with cumulative distance, tangents and right-hand normals (x/z plane)."""

    def __init__(self, points, per_segment=12):
        self.pts = sample(points, per_segment)
        self.dist = [0.0]
        for a, b in zip(self.pts, self.pts[1:]):
            self.dist.append(self.dist[-1] + math.dist(a, b))
        self.length = self.dist[-1]

    def at(self, d):
        """(position, tangent (x, z), right (x, z)) at distance d along the path."""
        d = min(max(d, 0.0), self.length)
        lo, hi = 0, len(self.dist) - 1
        while hi - lo > 1:
            mid = (lo + hi) // 2
            if self.dist[mid] <= d:
                lo = mid
            else:
                hi = mid
        a, b = self.pts[lo], self.pts[hi]
        seg = self.dist[hi] - self.dist[lo]
        t = 0.0 if seg < 1e-9 else (d - self.dist[lo]) / seg
        p = tuple(x + (y - x) * t for x, y in zip(a, b))
        tx, tz = b[0] - a[0], b[2] - a[2]
        ln = math.hypot(tx, tz) or 1.0
        tx, tz = tx / ln, tz / ln
        # Left-handed, y up: the right of a rider heading (tx, tz) is (tz, -tx).
        return p, (tx, tz), (tz, -tx)


def yaw_of(tangent):
    """Engine yaw in degrees that turns +z onto the tangent."""
    return math.degrees(math.atan2(tangent[0], tangent[1]))
