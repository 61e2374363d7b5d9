// Draws the game's flat UI art (panels, buttons, icons, bars, the speedometer) as PNGs.
// Shapes are signed distance functions in pixel units, so every edge gets one pixel of
// anti-aliasing and the pictures stay crisp at their authored size. Icons are white so that
// the UI can tint them; coins and stars carry their own colours.
//
//   freewheel_ui_art <output folder>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace {

constexpr float kPi = 3.14159265f;

struct V2 {
  float x = 0, y = 0;
};
V2 operator+(V2 a, V2 b) { return {a.x + b.x, a.y + b.y}; }
V2 operator-(V2 a, V2 b) { return {a.x - b.x, a.y - b.y}; }
V2 operator*(V2 a, float s) { return {a.x * s, a.y * s}; }
float Dot(V2 a, V2 b) { return a.x * b.x + a.y * b.y; }
float Len(V2 a) { return std::sqrt(Dot(a, a)); }
// Angles run counter-clockwise from +x in a y-up space, so 90 degrees is straight up.
V2 Polar(float deg, float r) { return {std::cos(deg * kPi / 180) * r, std::sin(deg * kPi / 180) * r}; }
V2 Rot(V2 p, float deg) {
  float c = std::cos(deg * kPi / 180), s = std::sin(deg * kPi / 180);
  return {p.x * c - p.y * s, p.x * s + p.y * c};
}

// Paints return straight colour, while Picture stores the same type with colour already multiplied
// by alpha. Keep the two apart when adding code that reads or writes pixels.
struct Rgba {
  float r = 1, g = 1, b = 1, a = 1;
};
// Interpolates alpha as well and does not clamp t, so callers keep it within 0..1.
Rgba Mix(Rgba a, Rgba b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
const Rgba kWhite{1, 1, 1, 1};

using Sdf = std::function<float(V2)>;
using Paint = std::function<Rgba(V2)>;

// Distances (negative inside).
Sdf Circle(V2 c, float r) {
  return [=](V2 p) { return Len(p - c) - r; };
}
Sdf Box(V2 c, V2 half, float radius) {
  return [=](V2 p) {
    // half is the full half-size including the rounded corner. q is measured from a core box
    // shrunk by radius, which is added back at the end: with half.x 11 and radius 6, a point 20 to
    // the right of the centre gives q.x = 15, and 15 - 6 = 9 pixels outside.
    V2 q{std::fabs(p.x - c.x) - half.x + radius, std::fabs(p.y - c.y) - half.y + radius};
    // Outside the core only the positive parts count, which gives round corners; inside it both
    // are zero and the min term supplies the negative depth.
    V2 o{std::max(q.x, 0.0f), std::max(q.y, 0.0f)};
    return Len(o) + std::min(std::max(q.x, q.y), 0.0f) - radius;
  };
}
Sdf Segment(V2 a, V2 b, float halfWidth) {
  return [=](V2 p) {
    V2 pa = p - a, ba = b - a;
    // h is the position of the nearest point along the segment; clamping it to the ends makes
    // round caps. The end points must differ, or this divides by zero.
    float h = std::clamp(Dot(pa, ba) / Dot(ba, ba), 0.0f, 1.0f);
    return Len(pa - ba * h) - halfWidth;
  };
}
Sdf Polyline(std::vector<V2> pts, float halfWidth) {
  return [=](V2 p) {
    // With fewer than two points the distance stays huge, so nothing is painted.
    float d = 1e9f;
    for (size_t i = 0; i + 1 < pts.size(); ++i) d = std::min(d, Segment(pts[i], pts[i + 1], halfWidth)(p));
    return d;
  };
}
// Works for concave outlines in either winding order. It needs at least one vertex, and no two
// neighbouring vertices may coincide because each edge length is a divisor.
Sdf Polygon(std::vector<V2> v, float rounding = 0) {
  return [=](V2 p) {
    // Distances stay squared through the loop, so a single square root at the end is enough.
    float d = Dot(p - v[0], p - v[0]);
    float s = 1;
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
      V2 e = v[j] - v[i], w = p - v[i];
      V2 b = w - e * std::clamp(Dot(w, e) / Dot(e, e), 0.0f, 1.0f);
      d = std::min(d, Dot(b, b));
      // An edge flips the sign when a horizontal ray from p crosses it, so an odd number of
      // crossings means inside. The half-open test on y counts a vertex shared by two edges only
      // once.
      bool c1 = p.y >= v[i].y, c2 = p.y < v[j].y, c3 = e.x * w.y > e.y * w.x;
      if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
    }
    // Subtracting rounding moves the outline outward by that many pixels and rounds its corners,
    // so an icon ends up larger than its listed points.
    return s * std::sqrt(d) - rounding;
  };
}
// A ring segment from angle a0 to a1 (degrees, counter-clockwise) with round ends.
Sdf Arc(V2 c, float r, float halfWidth, float a0, float a1) {
  return [=](V2 p) {
    V2 q = p - c;
    float ang = std::atan2(q.y, q.x) * 180 / kPi;
    // Turns the angle into degrees past a0 within 0..360. The added 720 keeps the fmod argument
    // positive: with a0 = -45, a point at -90 degrees gives 315, not -45, and so falls outside a
    // 90 degree arc. A span of 360 accepts every angle and draws a full ring.
    float rel = std::fmod(ang - a0 + 720.0f, 360.0f);
    if (rel <= a1 - a0) return std::fabs(Len(q) - r) - halfWidth;
    // Past either end the nearest part of the arc is an end point, and the distance to it forms
    // the round cap.
    return std::min(Len(p - (c + Polar(a0, r))), Len(p - (c + Polar(a1, r)))) - halfWidth;
  };
}
// The nearest part wins, so overlapping parts merge without a seam. An empty list yields a huge
// distance and paints nothing.
Sdf Union(std::vector<Sdf> parts) {
  return [=](V2 p) {
    float d = 1e9f;
    for (auto& s : parts) d = std::min(d, s(p));
    return d;
  };
}
Sdf Minus(Sdf a, Sdf b) {
  // A point is inside only if it is inside a and outside b. Order matters: parts joined by Union
  // after a cut are not cut by it.
  return [=](V2 p) { return std::max(a(p), -b(p)); };
}
Sdf Offset(Sdf a, V2 by) {
  // Moving the sample point by -by moves the shape by +by.
  return [=](V2 p) { return a(p - by); };
}

Paint Solid(Rgba c) {
  return [=](V2) { return c; };
}
// Rows at or below y0 get bottom and rows at or above y1 get top. The two must differ, since their
// difference is the divisor.
Paint VerticalGradient(Rgba bottom, Rgba top, float y0, float y1) {
  return [=](V2 p) { return Mix(bottom, top, std::clamp((p.y - y0) / (y1 - y0), 0.0f, 1.0f)); };
}

// A canvas that starts fully transparent, with its origin at the bottom left and y pointing up.
// Each Fill goes over the earlier ones, so callers draw from back to front: shadow, rim, face,
// details. Save leaves the pixels unchanged.
class Picture {
 public:
  Picture(int w, int h) : m_w(w), m_h(h), m_px(static_cast<size_t>(w * h), Rgba{0, 0, 0, 0}) {}

  // Paints a shape over what is there; soft > 1 blurs the edge (shadows).
  void Fill(const Sdf& shape, const Paint& paint, float soft = 1.0f) {
    for (int y = 0; y < m_h; ++y)
      for (int x = 0; x < m_w; ++x) {
        // Sampling at the pixel centre keeps shapes with whole-number edges symmetric and sharp.
        V2 p{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f};
        float d = shape(p);
        // Coverage is one half on the outline and fades over soft pixels centred on it: with soft
        // 1, from 1 at d = -0.5 to 0 at d = 0.5; with soft 3, over 1.5 pixels to each side.
        float cover = std::clamp(0.5f - d / soft, 0.0f, 1.0f);
        if (cover <= 0) continue;
        Rgba c = paint(p);
        float a = c.a * cover;
        Rgba& dst = m_px[static_cast<size_t>(y * m_w + x)];  // premultiplied
        // Source-over blending. Half-covered white over a shadow of alpha 0.28 stores colour 0.5
        // and alpha 0.5 + 0.28 * 0.5 = 0.64.
        dst.r = c.r * a + dst.r * (1 - a);
        dst.g = c.g * a + dst.g * (1 - a);
        dst.b = c.b * a + dst.b * (1 - a);
        dst.a = a + dst.a * (1 - a);
      }
  }

  bool Save(const std::string& path) const {
    std::vector<unsigned char> out(static_cast<size_t>(m_w * m_h * 4));
    for (int y = 0; y < m_h; ++y)
      for (int x = 0; x < m_w; ++x) {
        const Rgba& c = m_px[static_cast<size_t>(y * m_w + x)];
        // Memory row 0 is the bottom of the picture but the last row of the PNG.
        size_t o = static_cast<size_t>(((m_h - 1 - y) * m_w + x) * 4);  // rows from the top
        float a = c.a;
        auto byte = [](float v) { return static_cast<unsigned char>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
        // PNG holds straight alpha, so the multiplication is undone here: a stored 0.5 at alpha
        // 0.64 becomes about 0.78. Fully transparent pixels are written as black to avoid dividing
        // by zero.
        out[o] = byte(a > 0 ? c.r / a : 0);
        out[o + 1] = byte(a > 0 ? c.g / a : 0);
        out[o + 2] = byte(a > 0 ? c.b / a : 0);
        out[o + 3] = byte(a);
      }
    // The writer returns 0 on failure, which becomes false here and travels up to the exit code of
    // main.
    return stbi_write_png(path.c_str(), m_w, m_h, 4, out.data(), m_w * 4) != 0;
  }

 private:
  int m_w, m_h;
  std::vector<Rgba> m_px;
};

// Drawn first, shifted down a few pixels and with soft 3, to lift a shape off its background.
const Rgba kShadow{0, 0, 0, 0.28f};
const Rgba kDepth{0.72f, 0.72f, 0.76f, 1};
const Rgba kGoldDark{0.78f, 0.47f, 0.06f, 1};
const Rgba kGoldLight{1.0f, 0.86f, 0.3f, 1};
const Rgba kGoldMid{0.98f, 0.68f, 0.12f, 1};

std::vector<V2> StarPoints(V2 c, float outer, float inner) {
  std::vector<V2> pts;
  // Ten points, 36 degrees apart and starting at the top, alternate between the outer tips and the
  // inner notches.
  for (int i = 0; i < 10; ++i) pts.push_back(c + Polar(90 + i * 36.0f, i % 2 ? inner : outer));
  return pts;
}

// Icons: 128 x 128, white, centre (64, 64), y up.
Sdf PlayIcon() { return Polygon({{46, 32}, {98, 64}, {46, 96}}, 7); }
Sdf PauseIcon() { return Union({Box({46, 64}, {11, 34}, 6), Box({82, 64}, {11, 34}, 6)}); }
Sdf HomeIcon() {
  Sdf roof = Polygon({{18, 62}, {64, 106}, {110, 62}}, 3);
  Sdf body = Box({64, 44}, {32, 26}, 4);
  Sdf chimney = Box({90, 90}, {6, 12}, 2);
  // The door spans y 14 to 46 while the body starts at y 18, so the cut opens through the bottom
  // edge.
  return Minus(Union({roof, body, chimney}), Box({64, 30}, {10, 16}, 3));
}
Sdf RestartIcon() {
  V2 c{64, 64};
  float r = 34;
  V2 end = c + Polar(30, r);
  // Perpendicular to the radius at 30 degrees, where the arc begins. The arrow head points along
  // it into the 90 degree gap between 300 and 30 degrees.
  V2 tangent{std::sin(30 * kPi / 180), -std::cos(30 * kPi / 180)};  // clockwise travel
  V2 radial = Polar(30, 1);
  Sdf head = Polygon({end + radial * 17, end + tangent * 22, end - radial * 17}, 1.5f);
  return Union({Arc(c, r, 9, 30, 300), head});
}
Sdf GearIcon() {
  std::vector<Sdf> parts{Circle({64, 64}, 32)};
  for (int k = 0; k < 8; ++k) {
    float deg = k * 45.0f;
    // Turning the point by -deg has the effect of turning the tooth by +deg. A tooth starts 29
    // from the centre, inside the disc of radius 32, so no gap shows between them.
    parts.push_back([=](V2 p) { return Box({0, 40}, {9, 11}, 3)(Rot(p - V2{64, 64}, -deg)); });
  }
  return Minus(Union(parts), Circle({64, 64}, 13));
}
Sdf MusicIcon() {
  // Dividing x by 1.25 stretches a circle of radius 12 into an ellipse with half-axes 15 and 12,
  // and rotating the point by -20 tilts it counter-clockwise. The result is no longer an exact
  // distance, so the edge is slightly softer along the long axis.
  auto head = [](V2 c) { return [=](V2 p) { V2 q = Rot(p - c, -20); return Len({q.x / 1.25f, q.y}) - 12; }; };
  return Union({head({42, 36}), head({88, 46}), Box({55, 68}, {4, 34}, 1), Box({101, 78}, {4, 34}, 1),
                Polygon({{51, 102}, {105, 112}, {105, 96}, {51, 86}})});
}
Sdf SoundIcon() {
  Sdf body = Union({Box({32, 64}, {12, 15}, 3), Polygon({{38, 49}, {64, 26}, {64, 102}, {38, 79}}, 2)});
  // Both waves share one centre and differ only in radius, which keeps them parallel.
  return Union({body, Arc({66, 64}, 20, 4.5f, -45, 45), Arc({66, 64}, 36, 4.5f, -48, 48)});
}
Sdf VibrationIcon() {
  Sdf phone = Minus(Box({64, 64}, {21, 36}, 7), Box({64, 66}, {14, 26}, 3));
  Sdf left = Polyline({{32, 40}, {24, 50}, {32, 60}, {24, 70}, {32, 80}, {24, 90}}, 3.5f);
  Sdf right = Polyline({{96, 40}, {104, 50}, {96, 60}, {104, 70}, {96, 80}, {104, 90}}, 3.5f);
  return Union({phone, Circle({64, 35}, 3.5f), left, right});
}
// grow enlarges the tips, notches and rounding together, giving a slightly bigger star to lay
// behind the plain one as a rim or shadow. A grow of 3 moves the tips from 54 to 57 before
// rounding.
Sdf StarShape(float grow = 0) { return Polygon(StarPoints({64, 62}, 54 + grow, 23 + grow * 0.4f), 3 + grow * 0.3f); }
Sdf LockIcon() {
  Sdf shackle = Union({Arc({64, 74}, 22, 7, 0, 180), Segment({42, 74}, {42, 58}, 7), Segment({86, 74}, {86, 58}, 7)});
  Sdf keyhole = Union({Circle({64, 50}, 8), Box({64, 38}, {4, 10}, 2)});
  // The keyhole is cut from the body alone. The shackle legs run down to y 58, below the body's
  // top at y 70, so the two parts join.
  return Union({shackle, Minus(Box({64, 42}, {36, 28}, 8), keyhole)});
}
Sdf BicycleIcon() {
  V2 rear{32, 42}, front{96, 42}, crank{60, 42}, seat{52, 78}, head{86, 80};
  // The 0 to 360 arcs are closed rings for the wheels; the frame tubes share end points, so their
  // round caps form the joints.
  return Union({Arc(rear, 22, 5, 0, 360), Arc(front, 22, 5, 0, 360), Circle(rear, 4), Circle(front, 4),
                Segment(rear, crank, 4), Segment(crank, seat, 4), Segment(seat, rear, 4), Segment(seat, head, 4),
                Segment(head, crank, 4), Segment(head, front, 4), Circle(crank, 7), Segment({42, 88}, {60, 88}, 4.5f),
                Segment(seat, {51, 88}, 3.5f), Segment(head, {84, 94}, 4), Segment({76, 96}, {94, 92}, 4)});
}
Sdf ArrowIcon() { return Union({Box({50, 64}, {30, 11}, 4), Polygon({{66, 100}, {110, 64}, {66, 28}}, 3)}); }
Sdf LightningIcon() { return Polygon({{74, 114}, {30, 58}, {60, 58}, {48, 14}, {98, 74}, {67, 74}}, 2.5f); }
Sdf CloseIcon() { return Union({Segment({36, 36}, {92, 92}, 9), Segment({36, 92}, {92, 36}, 9)}); }
Sdf CheckIcon() { return Polyline({{30, 66}, {54, 42}, {98, 88}}, 9.5f); }

bool Icon(const std::string& dir, const char* name, const Sdf& shape);

// Loadout and screen icons.
Sdf RiderIcon() {
  // The box removes everything below y 48, leaving a flat lower edge on the helmet.
  Sdf helmet = Minus(Circle({64, 70}, 40), Box({64, 22}, {60, 26}, 0));
  Sdf visor = Box({64, 62}, {30, 9}, 6);
  Sdf peak = Polygon({{24, 74}, {14, 66}, {30, 60}}, 2);
  Sdf shoulders = Box({64, 14}, {44, 14}, 12);
  // The visor is cut before the other parts are added, so it stays open whatever is joined here.
  return Union({Minus(helmet, visor), peak, shoulders, Box({64, 36}, {12, 8}, 3)});
}
Sdf HandIcon() {
  Sdf palm = Box({62, 48}, {28, 26}, 12);
  // A radius equal to the half-width gives fully round fingertips. The fingers start at y 69 to
  // 72, below the top of the palm at y 74, so they merge with it.
  Sdf fingers = Union({Box({42, 88}, {7, 18}, 7), Box({58, 94}, {7, 22}, 7), Box({74, 92}, {7, 20}, 7),
                       Box({88, 84}, {6, 15}, 6)});
  Sdf thumb = Segment({36, 50}, {18, 72}, 8);
  Sdf cuff = Box({62, 16}, {26, 9}, 3);
  return Union({palm, fingers, thumb, cuff});
}
Sdf ShopIcon() {
  Sdf basket = Polygon({{26, 90}, {108, 90}, {98, 48}, {36, 48}}, 4);
  Sdf handle = Polyline({{10, 104}, {24, 104}, {36, 48}}, 5);
  // Only the basket gets the slots; the handle and wheels are added afterwards and stay solid.
  return Union({Minus(basket, Union({Box({52, 69}, {3, 14}, 1), Box({68, 69}, {3, 14}, 1), Box({84, 69}, {3, 14}, 1)})),
                handle, Circle({44, 30}, 9), Circle({90, 30}, 9)});
}
Sdf VideoIcon() {
  Sdf body = Minus(Box({64, 64}, {48, 34}, 10), Polygon({{52, 46}, {84, 64}, {52, 82}}, 2));
  return body;
}
Sdf WifiOffIcon() {
  // Rings share a centre and are 22 pixels apart with a width of 12, leaving 10 pixel gaps. Their
  // spans are centred on 90 degrees, straight up.
  Sdf arcs = Union({Arc({64, 34}, 70, 6, 52, 128), Arc({64, 34}, 48, 6, 50, 130), Arc({64, 34}, 26, 6, 45, 135)});
  return Union({arcs, Circle({64, 30}, 8), Segment({24, 112}, {104, 16}, 6)});
}
Sdf TrophyIcon() {
  Sdf cup = Minus(Union({Box({64, 86}, {32, 26}, 6), Circle({64, 62}, 32)}), Box({64, 118}, {40, 6}, 0));
  // The left and right half rings end at x 30 and 98; their half-width of 5 carries them over the
  // cup's sides at x 32 and 96.
  Sdf handles = Union({Arc({30, 84}, 14, 5, 90, 270), Arc({98, 84}, 14, 5, -90, 90)});
  return Union({cup, handles, Box({64, 30}, {7, 10}, 2), Box({64, 16}, {26, 7}, 3)});
}
// ArrowIcon mirrored about x = 64, so a change to one needs the matching change in the other (x
// becomes 128 - x).
Sdf BackIcon() { return Union({Box({78, 64}, {30, 11}, 4), Polygon({{62, 100}, {18, 64}, {62, 28}}, 3)}); }

// A framed square for an item button; the selected frame glows gold.
bool ItemFrames(const std::string& dir) {
  Picture normal(128, 128), selected(128, 128);
  // Both frames share the same outer box and shadow, so swapping them on selection does not move
  // the button's outline. The inner box sits 2 pixels higher than the outer one, which makes the
  // lower rim thicker: 8 pixels against 4 in the normal frame.
  normal.Fill(Box({64, 62}, {60, 60}, 20), Solid(kShadow), 3);
  normal.Fill(Box({64, 64}, {60, 60}, 20), Solid({0.23f, 0.26f, 0.35f, 1}));
  normal.Fill(Box({64, 66}, {54, 54}, 16), VerticalGradient({0.3f, 0.34f, 0.45f, 1}, {0.4f, 0.45f, 0.58f, 1}, 10, 120));
  selected.Fill(Box({64, 62}, {60, 60}, 20), Solid(kShadow), 3);
  selected.Fill(Box({64, 64}, {60, 60}, 20), VerticalGradient(kGoldDark, kGoldLight, 4, 124));
  // A smaller inner box than in the normal frame leaves a wider gold rim, 10 pixels instead of 6
  // at the sides.
  selected.Fill(Box({64, 66}, {50, 50}, 14), VerticalGradient({0.3f, 0.34f, 0.45f, 1}, {0.42f, 0.48f, 0.62f, 1}, 10, 120));
  return normal.Save(dir + "/item_frame.png") && selected.Save(dir + "/item_frame_selected.png");
}

// The pictures of the skins, bicycles and hands the selection screen offers, each with the grey
// outline the win-reward bar fills over.
bool LoadoutPictures(const std::string& dir) {
  const Rgba colours[] = {{0.95f, 0.3f, 0.25f, 1}, {0.25f, 0.55f, 0.95f, 1}, {0.3f, 0.8f, 0.35f, 1},
                          {0.98f, 0.75f, 0.15f, 1}, {0.7f, 0.35f, 0.9f, 1},  {0.15f, 0.8f, 0.8f, 1}};
  struct Kind {
    const char* name;
    Sdf shape;
    // Indexes into colours, so it must not exceed the number of entries there.
    int count;
  } kinds[] = {{"skin", RiderIcon(), 6}, {"cycle", BicycleIcon(), 6}, {"hand", HandIcon(), 4}};
  for (const Kind& k : kinds)
    for (int i = 0; i < k.count; ++i) {
      Picture filled(128, 128), outline(128, 128);
      Rgba c = colours[i];
      filled.Fill(Offset(k.shape, {0, -3}), Solid(kShadow), 3);
      // The lower end is the base colour moved a quarter of the way to black, the upper end a
      // quarter of the way to white: a red of 0.95 runs from about 0.71 to 0.96.
      filled.Fill(k.shape, VerticalGradient(Mix(c, {0, 0, 0, 1}, 0.25f), Mix(c, kWhite, 0.25f), 10, 118));
      outline.Fill(k.shape, Solid({0.55f, 0.57f, 0.62f, 0.55f}));
      // File numbers start at 1, so the first skin is skin1.png with skin1_outline.png beside it.
      std::string base = dir + "/" + k.name + std::to_string(i + 1);
      if (!filled.Save(base + ".png") || !outline.Save(base + "_outline.png")) return false;
    }
  return true;
}

// The full-screen dimmer behind the panels and the menu's top bar.
bool Backdrops(const std::string& dir) {
  Picture dim(8, 8);
  // The box reaches one pixel past each side, so even the corner pixels are fully covered and the
  // tile has one uniform colour.
  dim.Fill(Box({4, 4}, {5, 5}, 0), Solid({0.02f, 0.03f, 0.08f, 0.62f}));
  Picture bar(96, 96);
  // Runs the full width of the canvas but leaves 4 pixels free above and below.
  bar.Fill(Box({48, 48}, {48, 44}, 22), VerticalGradient({0.1f, 0.12f, 0.2f, 0.9f}, {0.16f, 0.2f, 0.32f, 0.9f}, 4, 92));
  return dim.Save(dir + "/dim.png") && bar.Save(dir + "/bar.png");
}

bool Icon(const std::string& dir, const char* name, const Sdf& shape) {
  Picture p(128, 128);
  p.Fill(shape, Solid(kWhite));
  return p.Save(dir + "/" + name + ".png");
}

bool Star(const std::string& dir) {
  Picture p(128, 128);
  p.Fill(Offset(StarShape(2), {0, -3}), Solid(kShadow), 3);
  // The larger dark star goes under the bright one, and only its rim remains visible.
  p.Fill(StarShape(3), Solid(kGoldDark));
  p.Fill(StarShape(), VerticalGradient(kGoldMid, kGoldLight, 20, 110));
  return p.Save(dir + "/star.png");
}

bool Coin(const std::string& dir) {
  Picture p(128, 128);
  p.Fill(Circle({64, 61}, 56), Solid(kShadow), 3);
  p.Fill(Circle({64, 64}, 56), Solid(kGoldDark));
  // A face raised by 2 and smaller by 6 leaves a dark rim of 8 pixels below and 4 above, which
  // gives the coin thickness.
  p.Fill(Circle({64, 66}, 50), VerticalGradient(kGoldMid, kGoldLight, 16, 116));
  p.Fill(Arc({64, 66}, 40, 2.5f, 0, 360), Solid(kGoldDark));
  p.Fill(Polygon(StarPoints({64, 65}, 24, 10), 1.5f), Solid({1, 0.95f, 0.7f, 1}));
  return p.Save(dir + "/coin.png");
}

// 9-slice friendly pictures: borders of 32 pixels keep the corners intact.
bool Panel(const std::string& dir) {
  Picture p(96, 96);
  p.Fill(Box({48, 47}, {45, 45}, 22), Solid(kShadow), 3);
  // The box begins 4 pixels in and its corner radius is 22, so the curves end at pixel 26, inside
  // the 32 pixel border. A larger radius could reach the stretched middle.
  p.Fill(Box({48, 48}, {44, 44}, 22), Solid({0.8f, 0.82f, 0.86f, 1}));
  p.Fill(Box({48, 48}, {40, 40}, 19), Solid(kWhite));
  return p.Save(dir + "/panel.png");
}

bool Button(const std::string& dir) {
  Picture p(96, 96);
  p.Fill(Box({48, 43}, {44, 40}, 22), Solid(kShadow), 3);
  p.Fill(Box({48, 45}, {44, 40}, 22), Solid(kDepth));
  // The face sits 7 pixels above the grey layer of the same size, so a 7 pixel lip shows below it.
  // The gradient limits match the face's own bottom and top, y 12 and 92.
  p.Fill(Box({48, 52}, {44, 40}, 22), VerticalGradient({0.93f, 0.93f, 0.95f, 1}, kWhite, 12, 92));
  return p.Save(dir + "/button.png");
}

bool RoundButton(const std::string& dir) {
  Picture p(128, 128);
  p.Fill(Circle({64, 57}, 58), Solid(kShadow), 3);
  p.Fill(Circle({64, 60}, 58), Solid(kDepth));
  // Same layering as Button, with a lip of 8 pixels.
  p.Fill(Circle({64, 68}, 58), VerticalGradient({0.93f, 0.93f, 0.95f, 1}, kWhite, 10, 126));
  return p.Save(dir + "/button_round.png");
}

bool Bars(const std::string& dir) {
  Picture bg(512, 48);
  bg.Fill(Box({256, 24}, {254, 22}, 22), Solid({0.1f, 0.11f, 0.15f, 0.85f}));
  Picture fill(512, 48);
  // Has the same canvas as the background and is inset by 4 pixels on each side, so the two line
  // up when laid over each other.
  fill.Fill(Box({256, 24}, {250, 18}, 18), VerticalGradient({0.86f, 0.86f, 0.86f, 1}, kWhite, 6, 42));
  // A translucent highlight in the upper half, kept shorter than the fill so that it stays clear
  // of the round ends.
  fill.Fill(Box({256, 33}, {238, 4}, 4), Solid({1, 1, 1, 0.6f}));
  Picture handle(64, 64);
  handle.Fill(Circle({32, 30}, 28), Solid(kShadow), 3);
  handle.Fill(Circle({32, 32}, 27), Solid({0.8f, 0.82f, 0.86f, 1}));
  handle.Fill(Circle({32, 33}, 23), Solid(kWhite));
  return bg.Save(dir + "/progress_bg.png") && fill.Save(dir + "/progress_fill.png") &&
         handle.Save(dir + "/slider_handle.png");
}

bool Toggles(const std::string& dir) {
  Picture on(128, 64), off(128, 64);
  on.Fill(Box({64, 32}, {60, 28}, 28), Solid({0.25f, 0.75f, 0.35f, 1}));
  // The knobs sit 28 pixels right and left of the centre, so the two states mirror each other.
  on.Fill(Circle({92, 32}, 23), Solid(kWhite));
  off.Fill(Box({64, 32}, {60, 28}, 28), Solid({0.55f, 0.57f, 0.62f, 1}));
  off.Fill(Circle({36, 32}, 23), Solid(kWhite));
  return on.Save(dir + "/toggle_on.png") && off.Save(dir + "/toggle_off.png");
}

// The dial sweeps clockwise from +40 degrees (left of straight up, at rest) to -95 degrees
// (top speed); the needle picture points straight up from its hub.
bool Speedometer(const std::string& dir) {
  Picture dial(256, 256);
  V2 c{128, 128};
  dial.Fill(Circle(c, 124), Solid({0.07f, 0.08f, 0.11f, 0.82f}));
  dial.Fill(Arc(c, 122, 2, 0, 360), Solid({0.85f, 0.87f, 0.9f, 0.9f}));
  // These come to 130 and -5 degrees, a sweep of 135. The band and the ticks both derive from
  // them, so changing the range here moves both together.
  const float start = 90 + 40, end = 90 - 95;  // screen angles of rest and top speed
  Paint band = [=](V2 p) {
    V2 q = p - c;
    float ang = std::atan2(q.y, q.x) * 180 / kPi;
    // atan2 jumps at 180 degrees; this moves the jump to -95, away from the band. An angle of -170
    // becomes 190, beyond the rest end, and clamps to green.
    if (ang < end - 90) ang += 360;
    float t = std::clamp((start - ang) / (start - end), 0.0f, 1.0f);
    Rgba green{0.3f, 0.85f, 0.4f, 1}, yellow{1.0f, 0.85f, 0.2f, 1}, red{0.95f, 0.25f, 0.2f, 1};
    // Yellow is reached at 60 percent of the sweep, which is 130 - 81 = 49 degrees on screen.
    return t < 0.6f ? Mix(green, yellow, t / 0.6f) : Mix(yellow, red, (t - 0.6f) / 0.4f);
  };
  // Arc wants the smaller angle first, hence end before start; swapped, only the two caps would be
  // drawn.
  dial.Fill(Arc(c, 104, 8, end, start), band);
  for (int i = 0; i <= 10; ++i) {
    // Eleven ticks, 13.5 degrees apart, with both ends included. Even ones are longer and thicker.
    float ang = start - (start - end) * static_cast<float>(i) / 10.0f;
    float inner = i % 2 == 0 ? 74.0f : 82.0f;
    dial.Fill(Segment(c + Polar(ang, inner), c + Polar(ang, 92), i % 2 == 0 ? 2.5f : 1.5f), Solid(kWhite));
  }
  Picture needle(32, 128);
  needle.Fill(Polygon({{16, 124}, {21, 20}, {11, 20}}, 1), Solid({0.95f, 0.22f, 0.16f, 1}));
  // Drawn after the blade to cover its base at y 20. The hub centre, (16, 16), is the point that
  // belongs on the centre of the dial when the needle turns.
  needle.Fill(Circle({16, 16}, 11), Solid({0.2f, 0.21f, 0.25f, 1}));
  needle.Fill(Circle({16, 16}, 4), Solid({0.85f, 0.87f, 0.9f, 1}));
  return dial.Save(dir + "/speedometer_dial.png") && needle.Save(dir + "/speedometer_needle.png");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
    return 2;
  }
  std::string dir = argv[1];
  // The && chain stops at the first picture that cannot be written, leaving earlier files in
  // place. The output folder must already exist, because writing a PNG does not create
  // directories.
  bool ok = Icon(dir, "play", PlayIcon()) && Icon(dir, "pause", PauseIcon()) && Icon(dir, "home", HomeIcon()) &&
            Icon(dir, "restart", RestartIcon()) && Icon(dir, "settings", GearIcon()) &&
            Icon(dir, "music", MusicIcon()) && Icon(dir, "sound", SoundIcon()) &&
            Icon(dir, "vibration", VibrationIcon()) && Icon(dir, "lock", LockIcon()) &&
            Icon(dir, "bicycle", BicycleIcon()) && Icon(dir, "arrow", ArrowIcon()) &&
            Icon(dir, "lightning", LightningIcon()) && Icon(dir, "close", CloseIcon()) &&
            Icon(dir, "check", CheckIcon()) && Icon(dir, "star_outline", StarShape()) && Star(dir) && Coin(dir) &&
            Panel(dir) && Button(dir) && RoundButton(dir) && Bars(dir) && Toggles(dir) && Speedometer(dir) &&
            Icon(dir, "rider", RiderIcon()) && Icon(dir, "hand", HandIcon()) && Icon(dir, "shop", ShopIcon()) &&
            Icon(dir, "video", VideoIcon()) && Icon(dir, "wifi_off", WifiOffIcon()) &&
            Icon(dir, "trophy", TrophyIcon()) && Icon(dir, "back", BackIcon()) && ItemFrames(dir) &&
            LoadoutPictures(dir) && Backdrops(dir);
  if (!ok) {
    std::fprintf(stderr, "writing into %s failed\n", dir.c_str());
    // Exit code 1 means a write failed and 2 means wrong arguments, so a build script can tell
    // them apart.
    return 1;
  }
  std::printf("UI art written to %s\n", dir.c_str());
  return 0;
}
