/*
 * Holds five pairs of GLSL shaders as text: meshes, coloured world geometry, particles, the sky
 * and the canvas. Each vertex shader hands its outputs by name to the fragment shader after it, so
 * an out and its matching in must change together or the program will not link. The layout
 * locations and uniform names are fixed in the same way for the code that feeds them. The sky is
 * placed at depth 0.9999, just short of the far plane at 1.0, so nearer geometry can cover it
 * under an ordinary depth test. Colours leave with straight alpha, not multiplied into rgb.
 */
#pragma once
// GLSL ES 3.0 sources of the desktop renderer (the version line and the
// precision lines are added when they are compiled).

namespace sd::shaders {

// Meshes, instanced: one model matrix, colour and emission per instance.
// Lit: a directional light, a sky-and-ground ambient and a soft rim, so
// plain coloured primitives still read as solid shapes.
inline constexpr const char* kMeshVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 iModel0;
layout(location = 4) in vec4 iModel1;
layout(location = 5) in vec4 iModel2;
layout(location = 6) in vec4 iModel3;
layout(location = 7) in vec4 iColor;
layout(location = 8) in vec4 iEmission;
uniform mat4 uViewProj;
out vec3 vNormal;
out vec3 vWorld;
out vec2 vUv;
out vec4 vColor;
out vec4 vEmission;
void main() {
  mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
  vec4 world = model * vec4(aPosition, 1.0);
  vWorld = world.xyz;
  // The normal matrix is the inverse transpose of the model's 3x3; its
  // cofactor matrix is that times the determinant, which the fragment
  // shader normalises away but for its sign (negative when mirrored).
  mat3 m = mat3(model);
  mat3 cofactor = mat3(cross(m[1], m[2]), cross(m[2], m[0]), cross(m[0], m[1]));
  float det = dot(m[0], cofactor[0]);
  vNormal = cofactor * aNormal * (det < 0.0 ? -1.0 : 1.0);
  vUv = aUv;
  vColor = iColor;
  vEmission = iEmission;
  gl_Position = uViewProj * world;
}
)";

// A face seen from behind turns its normal round, so both sides of a thin surface can be lit.
// uLightDir is not normalised here and must arrive with length 1, or the diffuse term is no longer
// a cosine. The specular term is scaled by diffuse, so faces turned from the light get no
// highlight. Emission is added after the lighting but before the fog, which therefore hides
// glowing parts too. With uFog at 20 and 60, a point 40 units away has fog 0.5 and takes 0.5 *
// 0.85 = 42.5 % of the fog colour; the 0.001 floor avoids dividing by zero when start equals end.
inline constexpr const char* kMeshFragment = R"(
in vec3 vNormal;
in vec3 vWorld;
in vec2 vUv;
in vec4 vColor;
in vec4 vEmission;
uniform int uLit;            // 1: lit, 0: unlit, 2: a blob shadow
uniform vec3 uLightDir;     // the way the light travels
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uCameraPos;
uniform int uHasTexture;
uniform sampler2D uTexture;
uniform vec3 uFogColor;
uniform vec2 uFog;          // start, end (world units from the camera)
out vec4 fragColor;
void main() {
  vec4 base = vColor;
  if (uHasTexture == 1) base *= texture(uTexture, vUv);
  vec3 rgb = base.rgb;
  if (uLit == 1) {
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    vec3 toCam = normalize(uCameraPos - vWorld);
    float diffuse = max(dot(n, -uLightDir), 0.0);
    // Weighted so that a face square to the sun shows about its own colour
    // and faces away keep half of it: bright, never washed out.
    vec3 ambient = uAmbient * 0.9 * mix(0.8, 1.1, n.y * 0.5 + 0.5);
    float rim = pow(1.0 - max(dot(n, toCam), 0.0), 3.0) * 0.12;
    vec3 h = normalize(toCam - uLightDir);
    float specular = pow(max(dot(n, h), 0.0), 40.0) * 0.1 * diffuse;
    rgb = rgb * (ambient + uLightColor * diffuse * 0.55) + vec3(rim + specular) * uLightColor;
  }
  rgb += vEmission.rgb;
  float d = length(uCameraPos - vWorld);
  float fog = clamp((d - uFog.x) / max(uFog.y - uFog.x, 0.001), 0.0, 1.0);
  if (uLit == 2) {
    // Darkest in the middle, gone at the rim, and gone into the fog.
    float r = length(vUv - 0.5) * 2.0;
    fragColor = vec4(rgb, base.a * (1.0 - smoothstep(0.25, 1.0, r)) * (1.0 - fog));
    return;
  }
  rgb = mix(rgb, uFogColor, fog * 0.85);
  fragColor = vec4(rgb, base.a);
}
)";

// Coloured geometry in world space: ribbons (lines, trails), sprites.
inline constexpr const char* kColorVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec2 aUv;
uniform mat4 uViewProj;
out vec4 vColor;
out vec2 vUv;
void main() {
  vColor = aColor;
  vUv = aUv;
  gl_Position = uViewProj * vec4(aPosition, 1.0);
}
)";

// The texture multiplies the vertex colour, so a white vertex shows the image unchanged and the
// vertex alpha fades it. vUv matters only when uHasTexture is 1. No light or fog is applied here,
// so distant ribbons and sprites keep their full colour.
inline constexpr const char* kColorFragment = R"(
in vec4 vColor;
in vec2 vUv;
uniform int uHasTexture;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() {
  vec4 c = vColor;
  if (uHasTexture == 1) c *= texture(uTexture, vUv);
  fragColor = c;
}
)";

// Particles: camera-facing quads, one instance per particle, a soft round
// blob each.
inline constexpr const char* kParticleVertex = R"(
layout(location = 0) in vec2 aCorner;      // -0.5 .. 0.5
layout(location = 1) in vec4 iCenterSize;  // world centre, size
layout(location = 2) in vec4 iColor;
uniform mat4 uViewProj;
uniform vec3 uCameraRight;
uniform vec3 uCameraUp;
out vec4 vColor;
out vec2 vCorner;
void main() {
  vec3 p = iCenterSize.xyz + (uCameraRight * aCorner.x + uCameraUp * aCorner.y) * iCenterSize.w;
  vColor = iColor;
  vCorner = aCorner;
  gl_Position = uViewProj * vec4(p, 1.0);
}
)";

// The radius r is 0 at the centre, 1 at the middle of each side and about 1.41 at the corners. The
// blob is solid up to 0.55 and then fades: at r = 0.775 smoothstep gives 0.5, so half the alpha is
// left. Everything from r = 1 outwards is discarded, which keeps the quad's corners from touching
// colour or depth.
inline constexpr const char* kParticleFragment = R"(
in vec4 vColor;
in vec2 vCorner;
out vec4 fragColor;
void main() {
  float r = length(vCorner) * 2.0;
  float a = 1.0 - smoothstep(0.55, 1.0, r);
  if (a <= 0.0) discard;
  fragColor = vec4(vColor.rgb, vColor.a * a);
}
)";

// The sky: a full-screen triangle; each pixel's view direction picks the
// colour between the horizon and the top or the bottom.
inline constexpr const char* kSkyVertex = R"(
layout(location = 0) in vec2 aPosition;
out vec2 vNdc;
void main() {
  vNdc = aPosition;
  gl_Position = vec4(aPosition, 0.9999, 1.0);
}
)";

// The pixel is taken back to world space on the near and the far plane, and the line between the
// two points is the view direction. Each point must be divided by its own w before they are
// subtracted, or a perspective camera gives a wrong direction. Both branches return uHorizon at y
// = 0, so no seam shows there. The powers below 1 make the colour leave the horizon quickly: at y
// = 0.5 about 66 % of uTop is already mixed in.
inline constexpr const char* kSkyFragment = R"(
in vec2 vNdc;
uniform mat4 uInverseViewProj;
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uBottom;
out vec4 fragColor;
void main() {
  vec4 a = uInverseViewProj * vec4(vNdc, -1.0, 1.0);
  vec4 b = uInverseViewProj * vec4(vNdc, 1.0, 1.0);
  vec3 dir = normalize(b.xyz / b.w - a.xyz / a.w);
  float y = dir.y;
  vec3 c = y >= 0.0 ? mix(uHorizon, uTop, pow(smoothstep(0.0, 1.0, y), 0.6))
                    : mix(uHorizon, uBottom, pow(smoothstep(0.0, 1.0, -y), 0.5));
  fragColor = vec4(c, 1.0);
}
)";

// The canvas: one quad per graphic with its rectangle's local coordinates,
// so the fragment shader can round corners, cut circles and apply fills.
inline constexpr const char* kUiVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aLocal;       // 0..1 across the graphic's rectangle
uniform mat4 uViewProj;
out vec2 vLocal;
void main() {
  vLocal = aLocal;
  gl_Position = uViewProj * vec4(aPosition, 1.0);
}
)";

// Coverage takes a distance that is negative inside the shape and turns it into a soft edge about
// one pixel wide, whatever the scale, because fwidth measures how much the distance changes per
// pixel. The corner radius is limited to half the shorter side: a 100 x 40 rectangle with radius
// 30 uses 20 and becomes a pill. A radial fill measures the angle from its origin side as a part
// of a full turn, so a quarter turn is 0.25 and shows once uFillAmount reaches that. The extra
// test for an amount of 0 drops the pixels whose angle is exactly 0.
inline constexpr const char* kUiFragment = R"(
in vec2 vLocal;
uniform vec4 uColor;
uniform int uShape;          // 0 rectangle, 1 rounded rectangle, 2 ellipse, 3 ring
uniform vec2 uSize;          // the rectangle in its own units
uniform float uRadius;       // corner radius, or ring thickness
uniform int uTextured;       // 1: alpha from the texture (text), 2: colour from it (images)
uniform sampler2D uTexture;
uniform vec4 uUvRect;        // texture window: offset, size
uniform int uFill;           // 0 none, 1 horizontal, 2 vertical, 3 radial
uniform float uFillAmount;
uniform int uFillOrigin;
uniform int uFillClockwise;
out vec4 fragColor;

const float PI = 3.14159265;

float Coverage(float signedDistance) {
  float w = max(fwidth(signedDistance), 1e-4);
  return clamp(0.5 - signedDistance / w, 0.0, 1.0);
}

void main() {
  vec2 p = (vLocal - 0.5) * uSize;   // centred, in the rectangle's units
  vec2 half_ = uSize * 0.5;
  float cover = 1.0;
  if (uShape == 1) {
    float r = min(uRadius, min(half_.x, half_.y));
    vec2 q = abs(p) - half_ + vec2(r);
    float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
    cover = Coverage(d);
  } else if (uShape == 2 || uShape == 3) {
    vec2 n = p / max(half_, vec2(1e-4));
    float k = length(n);
    float scale = min(half_.x, half_.y);
    float d = (k - 1.0) * scale;
    cover = Coverage(d);
    if (uShape == 3) cover *= Coverage(uRadius - (1.0 - k) * scale);
  }
  if (uFill == 1 || uFill == 2) {
    float along = uFill == 1 ? vLocal.x : vLocal.y;
    if (uFillOrigin == 1) along = 1.0 - along;
    if (along > uFillAmount) discard;
  } else if (uFill == 3) {
    // Angle from the origin side, in the sweep's direction, 0..1.
    float start = uFillOrigin == 0 ? -0.5 * PI : uFillOrigin == 1 ? 0.0 : uFillOrigin == 2 ? 0.5 * PI : PI;
    float a = atan(p.y, p.x) - start;
    if (uFillClockwise == 1) a = -a;
    a = mod(a, 2.0 * PI) / (2.0 * PI);
    if (a > uFillAmount || uFillAmount <= 0.0) discard;
  }
  vec4 c = uColor;
  if (uTextured == 1) {
    c.a *= texture(uTexture, uUvRect.xy + vLocal * uUvRect.zw).a;
  } else if (uTextured == 2) {
    c *= texture(uTexture, uUvRect.xy + vLocal * uUvRect.zw);
  }
  c.a *= cover;
  if (c.a <= 0.002) discard;
  fragColor = c;
}
)";

}  // namespace sd::shaders
