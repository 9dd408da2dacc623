/*
 * Blends colours and builds or inverts 2D maps without keeping state; only the camera map reads
 * outside its arguments, taking the view width from Screen at each call.
 */
#include "platform/render/render_types.h"

#include "platform/render/screen.h"

#include <algorithm>
#include <cmath>
#include <numbers>

Rgba Lerp(Rgba x, Rgba y, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  auto mix = [t](uint8_t p, uint8_t q) {
    // The bytes promote to int, so q - p may be negative: 200 to 100 at t = 0.25 gives 175.
    return static_cast<uint8_t>(std::lround(static_cast<float>(p) + (q - p) * t));
  };
  return {mix(x.r, y.r), mix(x.g, y.g), mix(x.b, y.b), mix(x.a, y.a)};
}

Affine2 Affine2::Rotate(float degrees) {
  const float radians = degrees * std::numbers::pi_v<float> / 180.0f;
  const float cs = std::cos(radians);
  const float sn = std::sin(radians);
  return {cs, sn, -sn, cs, 0.0f, 0.0f};
}

Affine2 Affine2::TRS(Float2 position, float rotationDegrees, Float2 scale) {
  return Translate(position) * Rotate(rotationDegrees) * Scale(scale);
}

Affine2 Affine2::Inverse() const {
  const float det = Determinant();
  // Only an exact zero is caught; a tiny determinant still yields huge factors.
  if (det == 0.0f) return Identity();
  const float inv = 1.0f / det;
  const float ia = d * inv;
  const float ib = -b * inv;
  const float ic = -c * inv;
  const float id = a * inv;
  // The offset is undone after the linear part: scale 2 with tx 10 inverts to scale 0.5 with tx
  // -5.
  return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
}

Affine2 WorldToScreen(Float2 cameraCentre, float halfHeight) {
  // halfHeight divides here, so it must not be zero. At 6, a point one unit above the centre lands
  // at y = 360 - 60 = 300.
  const float pixelsPerUnit = kReferenceHeight / (2.0f * halfHeight);
  // The view widens with the screen: the camera's centre stays in the middle of it.
  return Affine2::Translate({Screen::referenceWidth() * 0.5f, kReferenceHeight * 0.5f}) *
         Affine2::Scale({pixelsPerUnit, -pixelsPerUnit}) *
         Affine2::Translate({-cameraCentre.x, -cameraCentre.y});
}
