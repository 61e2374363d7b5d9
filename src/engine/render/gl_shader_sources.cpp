/*
 * Assembles the vertex and fragment text for a requested program kind by joining a version prefix,
 * optional feature defines and a shared body. The bodies carry no #version, because GLSL wants
 * that directive first and the defines have to stand between it and the code that tests them.
 * Standard, SimpleLit and Unlit share one mesh vertex body and one fragment body, which the
 * defines cut down at compile time. Nothing is compiled here: callers set uniforms by name and
 * feed attributes at the locations the vertex bodies declare.
 */
#include "engine/render/gl_shader_sources.h"

namespace fw {
namespace {

const char* kDesktopPrefix = "#version 330 core\n";
// GLSL ES gives fragment shaders no default float precision and sampler2DShadow no default in
// either stage, so the mesh body would not compile without these lines.
const char* kEsPrefix =
    "#version 300 es\n"
    "precision highp float;\n"
    "precision highp int;\n"
    "precision highp sampler2DShadow;\n";

// The normal is left unnormalised because interpolation shortens it anyway; the fragment stage
// does that once per pixel. vShadow is passed before its divide by w. Tiling scales, then offsets:
// UV (0.5, 1) with uTiling (2, 2, 0.25, 0) becomes (1.25, 2).
const char* kMeshVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUV;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat3 uNormalMat;
uniform mat4 uLightViewProj;
uniform vec4 uTiling;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUV;
out vec4 vShadow;
void main() {
  vec4 w = uModel * vec4(aPos, 1.0);
  vWorld = w.xyz;
  vNormal = uNormalMat * aNormal;
  vUV = aUV * uTiling.xy + uTiling.zw;
  vShadow = uLightViewProj * w;
  gl_Position = uViewProj * w;
}
)";

// uLightDir and the spot directions must be unit length, as they enter dot products as they are. A
// local light at half its range keeps 0.9375 squared / 3.25, about 0.27, of its colour; range 0 is
// skipped before the division. The cone test uses -1.5 because no real cosine reaches the point
// light's -2. Points outside the shadow map count as lit. In ApplyFog, f is the share of the
// surface's own colour: start 10, end 50, distance 30 gives 0.5. The step on ndl keeps highlights
// off faces turned from the light.
const char* kMeshFragment = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUV;
in vec4 vShadow;
out vec4 fragColor;
uniform vec4 uColor;
uniform sampler2D uTex;
uniform int uHasTex;
uniform vec3 uLightDir;     // towards the sun
uniform vec3 uLightColor;   // colour times intensity; black without a sun
uniform vec3 uAmbient;
uniform vec3 uEye;
uniform sampler2DShadow uShadowMap;
uniform int uShadowOn;
uniform int uSoftShadows;
uniform float uShadowStrength;
uniform vec2 uShadowTexel;
uniform float uShadowBias;
uniform int uReceiveShadows;
uniform int uFogOn;
uniform vec3 uFogColor;
uniform vec4 uFogParams;    // start, end, density, mode (0 linear, 1 exponential)
uniform float uSmoothness;
#define MAX_LIGHTS 8
uniform int uLightCount;
uniform vec4 uLightPosRange[MAX_LIGHTS];   // world position, range
uniform vec4 uLightColorCone[MAX_LIGHTS];  // colour x intensity, cosine of the cone's half angle (-2: point)
uniform vec4 uLightDirInner[MAX_LIGHTS];   // the way a spot shines, cosine where its soft edge starts

// Point and spot lights: a smooth fall-off that reaches zero at the range.
void LocalLights(vec3 n, vec3 v, out vec3 diffuse, out vec3 specular) {
  diffuse = vec3(0.0);
  specular = vec3(0.0);
  for (int i = 0; i < MAX_LIGHTS; ++i) {
    if (i >= uLightCount) break;
    vec3 toLight = uLightPosRange[i].xyz - vWorld;
    float range = uLightPosRange[i].w;
    float d2 = dot(toLight, toLight);
    if (d2 >= range * range) continue;
    float d = sqrt(d2);
    vec3 l = toLight / max(d, 0.0001);
    float x = d / range;
    float edge = clamp(1.0 - x * x * x * x, 0.0, 1.0);
    float atten = edge * edge / (1.0 + 9.0 * x * x);
    if (uLightColorCone[i].w > -1.5) atten *= smoothstep(uLightColorCone[i].w, uLightDirInner[i].w, dot(-l, uLightDirInner[i].xyz));
    float ndl = max(dot(n, l), 0.0);
    vec3 c = uLightColorCone[i].rgb * atten;
    diffuse += c * ndl;
#ifdef SPECULAR
    vec3 h = normalize(l + v);
    specular += c * pow(max(dot(n, h), 0.0), mix(8.0, 96.0, uSmoothness)) * uSmoothness * 0.6 * step(0.0001, ndl);
#endif
  }
}

float ShadowFactor() {
  if (uShadowOn == 0 || uReceiveShadows == 0) return 1.0;
  vec3 p = vShadow.xyz / vShadow.w * 0.5 + 0.5;
  if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
  p.z -= uShadowBias;
  float s = 0.0;
#ifdef FILTERED_SHADOWS
  if (uSoftShadows != 0) {
    // Four filtered lookups half a texel either side: each blends the comparisons of a 2x2
    // block, so together they weigh the 3x3 texels around p as a tent. Nine lookups a texel
    // apart gave a box of the same width at more than twice the samples, which a CPU
    // rasteriser pays for in every lit pixel.
    for (int x = -1; x <= 1; x += 2)
      for (int y = -1; y <= 1; y += 2) s += texture(uShadowMap, vec3(p.xy + vec2(x, y) * 0.5 * uShadowTexel, p.z));
    s *= 0.25;
  } else {
    s = texture(uShadowMap, p);
  }
#else
  s = texture(uShadowMap, p);
#endif
  return mix(1.0, s, uShadowStrength);
}

vec3 ApplyFog(vec3 c) {
  if (uFogOn == 0) return c;
  float d = length(uEye - vWorld);
  float f = uFogParams.w < 0.5 ? clamp((uFogParams.y - d) / max(uFogParams.y - uFogParams.x, 0.001), 0.0, 1.0)
                               : exp(-uFogParams.z * d);
  return mix(uFogColor, c, f);
}

void main() {
  vec4 base = uColor;
  if (uHasTex != 0) base *= texture(uTex, vUV);
#ifdef LIT
  vec3 n = normalize(vNormal);
  vec3 v = normalize(uEye - vWorld);
  float ndl = max(dot(n, uLightDir), 0.0);
  float shadow = ShadowFactor();
  vec3 localDiffuse, localSpecular;
  LocalLights(n, v, localDiffuse, localSpecular);
  vec3 c = base.rgb * (uAmbient + uLightColor * ndl * shadow + localDiffuse) + localSpecular;
#ifdef SPECULAR
  vec3 h = normalize(uLightDir + v);
  float specular = pow(max(dot(n, h), 0.0), mix(8.0, 96.0, uSmoothness)) * uSmoothness * 0.6;
  c += uLightColor * specular * shadow * step(0.0001, ndl);
#endif
#else
  vec3 c = base.rgb;
#endif
  fragColor = vec4(ApplyFog(c), base.a);
}
)";

// Applies the same model and light matrices as the mesh vertex body's vShadow, so stored and
// compared depths agree; a change to one must be made to the other.
const char* kShadowVertex = R"(
layout(location = 0) in vec3 aPos;
uniform mat4 uModel;
uniform mat4 uLightViewProj;
void main() { gl_Position = uLightViewProj * (uModel * vec4(aPos, 1.0)); }
)";

// Depth is written by the fixed pipeline, so no colour output is needed. With no texture lookup or
// discard, a caster's transparent texels still cast shadow.
const char* kShadowFragment = R"(
void main() {}
)";

// Vertex IDs 0, 1 and 2 give (-1,-1), (3,-1) and (-1,3), so a three-vertex draw needs no
// attributes. Depth comes out as exactly 1, which a strict less-than test against a buffer cleared
// to 1 would reject.
const char* kSkyVertex = R"(
out vec2 vNdc;
void main() {
  // One triangle that covers the screen, at the far plane.
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
  vNdc = p;
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

// Unprojecting the pixel on the near and far planes and subtracting cancels the camera position,
// leaving the view direction. Negating h below the horizon keeps pow's base from going negative,
// where it is undefined; uExponent must be above 0 for the same reason at h = 0. With exponent
// 0.5, h = 0.25 mixes half of uTop in.
const char* kSkyFragment = R"(
in vec2 vNdc;
out vec4 fragColor;
uniform mat4 uInvViewProj;
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uBottom;
uniform float uExponent;
void main() {
  vec4 a = uInvViewProj * vec4(vNdc, -1.0, 1.0);
  vec4 b = uInvViewProj * vec4(vNdc, 1.0, 1.0);
  vec3 dir = normalize(b.xyz / b.w - a.xyz / a.w);
  float h = dir.y;
  vec3 c = h >= 0.0 ? mix(uHorizon, uTop, pow(h, uExponent)) : mix(uHorizon, uBottom, pow(-h, uExponent));
  fragColor = vec4(c, 1.0);
}
)";

// Positions arrive in world space, with no model matrix, so particles with different placements
// can share one draw.
const char* kParticleVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUV;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
out vec2 vUV;
out vec4 vColor;
void main() {
  vUV = aUV;
  vColor = aColor;
  gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

// Without a texture, u = 2.5 gives piece 1 and local u 0.5, the rectangle's centre line. The
// unused gap from 1 to 2 keeps a quad's right edge in its own piece. fwidth makes the hard shapes
// fade over roughly a pixel at whatever size they are drawn.
const char* kParticleFragment = R"(
in vec2 vUV;
in vec4 vColor;
out vec4 fragColor;
uniform sampler2D uTex;
uniform int uHasTex;
void main() {
  vec4 c = vColor;
  if (uHasTex != 0) {
    c *= texture(uTex, vUV);
  } else {
    // u carries the piece: 0..1 a soft dot, 2..3 a rectangle, 4..5 a disc, 6..7 a triangle.
    float piece = floor(vUV.x * 0.5);
    vec2 p = vec2(vUV.x - 2.0 * piece, vUV.y) * 2.0 - 1.0;
    float edge = fwidth(p.x) + fwidth(p.y);
    if (piece < 0.5) {
      c.a *= 1.0 - smoothstep(0.55, 1.0, length(p));
    } else if (piece < 1.5) {
      c.a *= 1.0 - smoothstep(1.0 - edge, 1.0, max(abs(p.x), abs(p.y)));
    } else if (piece < 2.5) {
      c.a *= 1.0 - smoothstep(1.0 - edge, 1.0, length(p));
    } else {
      float d = max(p.y * 0.5 - 0.5 + abs(p.x), -p.y - 0.8);
      c.a *= 1.0 - smoothstep(-edge, 0.0, d);
    }
  }
  if (c.a < 0.003) discard;
  fragColor = c;
}
)";

// aPos and uScreen share a unit: x = 960 on a width of 1920 lands at 0, the middle. y is not
// flipped here, so 0 maps to clip-space -1.
const char* kUiVertex = R"(
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUV;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUV;
out vec4 vColor;
void main() {
  vUV = aUV;
  vColor = aColor;
  gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// The texture is sampled unconditionally, so plain coloured shapes need a white texel bound to
// keep their vertex colour.
const char* kUiFragment = R"(
in vec2 vUV;
in vec4 vColor;
out vec4 fragColor;
uniform sampler2D uTex;
void main() { fragColor = vColor * texture(uTex, vUV); }
)";

}  // namespace

GlShaderSource GetGlShaderSource(GlProgramKind kind, bool openGlEs) {
  // A std::string, since the joins below would not compile on two char pointers.
  std::string prefix = openGlEs ? kEsPrefix : kDesktopPrefix;
  switch (kind) {
    case GlProgramKind::Standard:
      // Each define ends in its own newline, as a preprocessor directive takes up the rest of its
      // line.
      return {prefix + kMeshVertex, prefix + "#define LIT\n#define SPECULAR\n#define FILTERED_SHADOWS\n" + kMeshFragment};
    case GlProgramKind::SimpleLit: return {prefix + kMeshVertex, prefix + "#define LIT\n" + kMeshFragment};
    case GlProgramKind::Unlit: return {prefix + kMeshVertex, prefix + kMeshFragment};
    case GlProgramKind::ShadowDepth: return {prefix + kShadowVertex, prefix + kShadowFragment};
    case GlProgramKind::Sky: return {prefix + kSkyVertex, prefix + kSkyFragment};
    case GlProgramKind::Particles: return {prefix + kParticleVertex, prefix + kParticleFragment};
    case GlProgramKind::Ui: return {prefix + kUiVertex, prefix + kUiFragment};
  }
  // Reached only by a value without a case above; the caller then gets a default-built source
  // instead of shader text.
  return {};
}

}  // namespace fw
