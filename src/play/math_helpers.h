#pragma once
// Angle helpers of the thrower: directions from angles.

#include "platform/core/math.h"

struct MathHelpers {
  /// (cos r, sin r) for r in radians.
  static Vector2 RadianToVector2(float radian) { return {std::cos(radian), std::sin(radian)}; }
  static Vector2 RadianToVector2(float radian, float length) {
    return RadianToVector2(radian) * length;
  }
  /// The direction of `degree` degrees counter-clockwise from +x.
  static Vector2 DegreeToVector2(float degree) { return RadianToVector2(degree * 0.017453292f); }
  static Vector2 DegreeToVector2(float degree, float length) {
    return DegreeToVector2(degree) * length;
  }
};
