/*
 * Supplies plain value types for 2D and 3D vectors and colours, plus inline float helpers; nothing
 * here keeps state. Vector2 and Vector3 convert into each other implicitly, so code can mix them,
 * at the price of losing z on the way down. The interpolation functions clamp their factor to 0..1
 * except LerpUnclamped. Equality on the types compares floats exactly, while Mathf::Approximately
 * gives a tolerant check for single floats.
 */
#pragma once
// Small value types of the engine: vectors, colours and the float helpers game code uses.
// Units: world units are metres; angles in degrees unless a name says radians.

#include <algorithm>
#include <cmath>
#include <cstdint>

struct Vector2 {
  float x = 0, y = 0;
  constexpr Vector2() = default;
  constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}

  static constexpr Vector2 zero() { return {0, 0}; }
  static constexpr Vector2 one() { return {1, 1}; }
  static constexpr Vector2 up() { return {0, 1}; }
  static constexpr Vector2 down() { return {0, -1}; }
  static constexpr Vector2 left() { return {-1, 0}; }
  static constexpr Vector2 right() { return {1, 0}; }

  float magnitude() const { return std::sqrt(x * x + y * y); }
  // Saves the square root when only comparing lengths; the other side must be squared too, e.g.
  // (3, 4) gives 25, to compare with 5 * 5.
  constexpr float sqrMagnitude() const { return x * x + y * y; }
  Vector2 normalized() const {
    float m = magnitude();
    // Lengths up to 1e-5 give the zero vector instead of a division by almost nothing: (3, 4) has
    // length 5 and becomes (0.6, 0.8), while (0, 0) stays (0, 0). Callers must expect a zero
    // direction.
    return m > 1e-5f ? Vector2{x / m, y / m} : Vector2{};
  }
  static float Distance(Vector2 a, Vector2 b) { return Vector2{a.x - b.x, a.y - b.y}.magnitude(); }
  static constexpr float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
  static Vector2 Lerp(Vector2 a, Vector2 b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
  }

  constexpr Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vector2 operator-() const { return {-x, -y}; }
  constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
  constexpr Vector2 operator/(float s) const { return {x / s, y / s}; }
  Vector2& operator+=(Vector2 o) { return *this = *this + o; }
  Vector2& operator-=(Vector2 o) { return *this = *this - o; }
  Vector2& operator*=(float s) { return *this = *this * s; }
  constexpr bool operator==(const Vector2&) const = default;
};
constexpr Vector2 operator*(float s, Vector2 v) {
  return v * s;
}

struct Vector3 {
  float x = 0, y = 0, z = 0;
  constexpr Vector3() = default;
  constexpr Vector3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
  constexpr Vector3(Vector2 v) : x(v.x), y(v.y), z(0) {}  // NOLINT: implicit, as game code expects

  static constexpr Vector3 zero() { return {0, 0, 0}; }
  static constexpr Vector3 one() { return {1, 1, 1}; }
  static constexpr Vector3 up() { return {0, 1, 0}; }
  static constexpr Vector3 right() { return {1, 0, 0}; }

  // Drops z, so a round trip through Vector2 flattens the vector: (1, 2, 5) comes back as (1, 2,
  // 0).
  constexpr operator Vector2() const { return {x, y}; }  // NOLINT
  float magnitude() const { return std::sqrt(x * x + y * y + z * z); }
  Vector3 normalized() const {
    float m = magnitude();
    return m > 1e-5f ? Vector3{x / m, y / m, z / m} : Vector3{};
  }
  static float Distance(Vector3 a, Vector3 b) { return (a - b).magnitude(); }
  static Vector3 Lerp(Vector3 a, Vector3 b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
  }
  // A factor outside 0..1 goes past the ends: between x = 0 and x = 10, t = 1.2 gives 12.
  static Vector3 LerpUnclamped(Vector3 a, Vector3 b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
  }

  constexpr Vector3 operator+(Vector3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vector3 operator-(Vector3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vector3 operator-() const { return {-x, -y, -z}; }
  constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
  Vector3& operator+=(Vector3 o) { return *this = *this + o; }
  Vector3& operator-=(Vector3 o) { return *this = *this - o; }
  constexpr bool operator==(const Vector3&) const = default;
};
constexpr Vector3 operator*(float s, Vector3 v) {
  return v * s;
}

/// RGBA colour, each channel 0..1.
struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
  static constexpr Color white() { return {1, 1, 1, 1}; }
  static constexpr Color black() { return {0, 0, 0, 1}; }
  static constexpr Color clear() { return {0, 0, 0, 0}; }
  static Color Lerp(Color x, Color y, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t,
            x.a + (y.a - x.a) * t};
  }
  // Multiplies channel by channel, alpha included: white changes nothing, and an alpha of 0.5
  // halves the other colour's alpha.
  constexpr Color operator*(Color o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
  constexpr bool operator==(const Color&) const = default;
};

namespace Mathf {
inline constexpr float PI = 3.14159265358979f;
inline constexpr float Deg2Rad = PI / 180.0f;
inline constexpr float Rad2Deg = 180.0f / PI;
// The smallest positive normal float, not the step between 1 and the next float, so it is far too
// small to serve alone as a tolerance for ordinary values.
inline constexpr float Epsilon = 1.17549435e-38f;

inline float Clamp(float v, float lo, float hi) {
  // A NaN fails both comparisons and passes through unchanged, here and in Clamp01.
  return v < lo ? lo : (v > hi ? hi : v);
}
inline int Clamp(int v, int lo, int hi) {
  return v < lo ? lo : (v > hi ? hi : v);
}
inline float Clamp01(float v) {
  return Clamp(v, 0.0f, 1.0f);
}
inline float Lerp(float a, float b, float t) {
  return a + (b - a) * Clamp01(t);
}
inline float Abs(float v) {
  return std::fabs(v);
}
inline float Sign(float v) {
  // Zero counts as positive, so the result is 1 or -1 and never 0.
  return v >= 0 ? 1.0f : -1.0f;
}
inline float Sqrt(float v) {
  return std::sqrt(v);
}
inline float Atan2(float y, float x) {
  // The result is in radians, with y passed first: Atan2(1, 0) is about 1.5708, which Rad2Deg
  // turns into 90.
  return std::atan2(y, x);
}
// Takes radians, like Cos; multiply degrees by Deg2Rad first.
inline float Sin(float r) {
  return std::sin(r);
}
inline float Cos(float r) {
  return std::cos(r);
}
inline float Min(float a, float b) {
  return a < b ? a : b;
}
inline float Max(float a, float b) {
  return a > b ? a : b;
}
inline bool Approximately(float a, float b) {
  // The tolerance is a millionth of the larger magnitude, with a tiny floor so that 0 matches 0
  // under the strict comparison. 1000 and 1000.0005 match (limit 0.001); 0 and 0.0001 do not
  // (limit 1e-10).
  return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), Epsilon * 8);
}
/// Moves `current` towards `target` by at most `maxDelta`.
inline float MoveTowards(float current, float target, float maxDelta) {
  // Returning the target itself lands exactly on it without overshoot: with maxDelta 3, 9 towards
  // 10 gives 10 and 2 towards 10 gives 5. A negative maxDelta moves away from the target.
  if (std::fabs(target - current) <= maxDelta) return target;
  return current + Sign(target - current) * maxDelta;
}
/// The angle wrapped to (-180, 180].
inline float DeltaAngle(float current, float target) {
  // fmod leaves the difference strictly between -360 and 360, so one correction is enough: from
  // 350 to 10 it is -340, which becomes 20, and exactly -180 becomes 180.
  float d = std::fmod(target - current, 360.0f);
  if (d > 180) d -= 360;
  if (d <= -180) d += 360;
  return d;
}
inline int RoundToInt(float v) {
  // Under the default rounding mode halves go to the even neighbour: 0.5 gives 0, 1.5 and 2.5 both
  // give 2. As in the two functions below, the value must fit an int, since the cast is undefined
  // otherwise.
  return static_cast<int>(std::nearbyint(v));
}
inline int FloorToInt(float v) {
  // Rounds down, where a bare cast would cut towards zero: -0.5 gives -1, not 0.
  return static_cast<int>(std::floor(v));
}
inline int CeilToInt(float v) {
  return static_cast<int>(std::ceil(v));
}
}  // namespace Mathf
