#pragma once
// Plain value types of the drawing layer: colours, points, vertices, triangle batches and 2D
// affine maps. Nothing here touches SDL, so game-side code can build batches without it.
//
// Two coordinate spaces meet here:
//  - world units (metres): y up, the space of the scene, physics and sprite recipes;
//  - reference pixels: the 1280 x 720 virtual screen, origin top left, y down, which every
//    RenderDevice draw call takes whatever the real window size is.
// WorldToScreen() builds the map from the first to the second for an orthographic camera.

#include <cstdint>
#include <vector>

struct SDL_Texture;  // only named here: batches carry which texture they sample

/// An 8-bit-per-channel colour with straight (not premultiplied) alpha. Same memory layout as
/// SDL_Color, so a batch can be handed to SDL without copying.
struct Rgba {
  uint8_t r = 255;
  uint8_t g = 255;
  uint8_t b = 255;
  uint8_t a = 255;

  constexpr bool operator==(const Rgba&) const = default;
  /// The same colour with alpha replaced.
  constexpr Rgba WithAlpha(uint8_t alpha) const { return {r, g, b, alpha}; }
};

/// Channel-wise product, alpha included (a tint): white leaves a colour unchanged.
constexpr Rgba Multiply(Rgba x, Rgba y) {
  auto mul = [](int p, int q) { return static_cast<uint8_t>((p * q + 127) / 255); };
  return {mul(x.r, y.r), mul(x.g, y.g), mul(x.b, y.b), mul(x.a, y.a)};
}

/// Linear blend from `x` (t = 0) to `y` (t = 1); t is clamped to [0, 1].
Rgba Lerp(Rgba x, Rgba y, float t);

/// A 2D point or vector of floats. Which space it lives in is stated where it is used.
struct Float2 {
  float x = 0.0f;
  float y = 0.0f;

  constexpr bool operator==(const Float2&) const = default;
  constexpr Float2 operator+(Float2 o) const { return {x + o.x, y + o.y}; }
  constexpr Float2 operator-(Float2 o) const { return {x - o.x, y - o.y}; }
  constexpr Float2 operator*(float s) const { return {x * s, y * s}; }
};

/// One vertex handed to RenderDevice: position in reference pixels, colour, and texture
/// coordinate in 0..1 (ignored when the triangles are drawn without a texture).
struct RenderVertex {
  Float2 position;
  Rgba color;
  Float2 uv;
};

/// Triangles ready for RenderDevice::DrawBatch: every three indices make one triangle, and
/// triangles are painted in index order (later ones cover earlier ones). Reuse one batch across
/// frames (Clear keeps the capacity) so a steady frame does not allocate.
struct TriangleBatch {
  std::vector<RenderVertex> vertices;
  std::vector<int> indices;
  /// The texture every triangle samples (vertex colours modulate it); null: plain colours.
  SDL_Texture* texture = nullptr;

  void Clear() {
    vertices.clear();
    indices.clear();
    texture = nullptr;
  }
  bool Empty() const { return indices.empty(); }
  int TriangleCount() const { return static_cast<int>(indices.size() / 3); }
};

/// A 2D affine map: Apply(p) = (a*x + c*y + tx, b*x + d*y + ty). Composes like matrices:
/// (m * n).Apply(p) == m.Apply(n.Apply(p)).
struct Affine2 {
  float a = 1.0f;
  float b = 0.0f;
  float c = 0.0f;
  float d = 1.0f;
  float tx = 0.0f;
  float ty = 0.0f;

  static constexpr Affine2 Identity() { return {}; }
  static constexpr Affine2 Translate(Float2 t) { return {1.0f, 0.0f, 0.0f, 1.0f, t.x, t.y}; }
  static constexpr Affine2 Scale(Float2 s) { return {s.x, 0.0f, 0.0f, s.y, 0.0f, 0.0f}; }
  /// Counter-clockwise by `degrees` when y points up (clockwise on a y-down screen).
  static Affine2 Rotate(float degrees);
  /// Scale, then rotate, then translate: how a Transform places its children.
  static Affine2 TRS(Float2 position, float rotationDegrees, Float2 scale);

  constexpr Affine2 operator*(const Affine2& n) const {
    return {a * n.a + c * n.b, b * n.a + d * n.b,        a * n.c + c * n.d,
            b * n.c + d * n.d, a * n.tx + c * n.ty + tx, b * n.tx + d * n.ty + ty};
  }
  constexpr Float2 Apply(Float2 p) const {
    return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty};
  }
  /// Applies only the linear part (for directions and sizes).
  constexpr Float2 ApplyVector(Float2 v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }
  constexpr float Determinant() const { return a * d - b * c; }
  /// The inverse map; the identity when this one is singular (a zero scale).
  Affine2 Inverse() const;
};

/// The reference resolution of a 16:9 screen: every draw call is in reference pixels, 720 high.
/// The view is as wide as the screen's shape makes it (Screen::referenceWidth(): 1280 here, 1600
/// on a 20:9 phone); kReferenceWidth is the 16:9 width, the one levels and scripts are made at.
inline constexpr int kReferenceWidth = 1280;
inline constexpr int kReferenceHeight = 720;

/// The map from world units to reference pixels for an orthographic camera centred on
/// `cameraCentre` (world units) that shows `halfHeight` world units above and below the centre
/// (the game's camera: 6), in a view Screen::referenceWidth() wide. World y up becomes screen y
/// down; one world unit is
/// kReferenceHeight / (2 * halfHeight) pixels (60 for the game's camera).
Affine2 WorldToScreen(Float2 cameraCentre, float halfHeight = 6.0f);
