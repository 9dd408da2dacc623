/*
 * Turns a curve and a progress value into eased progress, and translates between curves and their
 * text names. One table pairs each curve with its spelling and serves both lookup directions. The
 * name-based Ease resolves the name first, falling back to linear, then hands over to the
 * enum-based Ease, which pins the ends and computes the rest. The only state kept between calls is
 * the mutex-guarded set of unknown names already logged.
 */
#include "platform/core/easing.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <mutex>
#include <numbers>
#include <set>
#include <string>

#include "platform/core/log.h"

namespace {
constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kBack = 1.70158f;  // the classic overshoot: about 10% past the end

struct Named {
  EaseType type;
  std::string_view name;
};

// Each enumerator needs an entry here. Without one the curve could still be evaluated, but its
// name would not parse and EaseTypeName would report it as "linear".
constexpr std::array kNames = {
    Named{EaseType::Linear, "linear"},
    Named{EaseType::Spring, "spring"},
    Named{EaseType::EaseInQuad, "easeInQuad"},
    Named{EaseType::EaseOutQuad, "easeOutQuad"},
    Named{EaseType::EaseInOutQuad, "easeInOutQuad"},
    Named{EaseType::EaseInCubic, "easeInCubic"},
    Named{EaseType::EaseOutCubic, "easeOutCubic"},
    Named{EaseType::EaseInOutCubic, "easeInOutCubic"},
    Named{EaseType::EaseInQuart, "easeInQuart"},
    Named{EaseType::EaseOutQuart, "easeOutQuart"},
    Named{EaseType::EaseInOutQuart, "easeInOutQuart"},
    Named{EaseType::EaseInQuint, "easeInQuint"},
    Named{EaseType::EaseOutQuint, "easeOutQuint"},
    Named{EaseType::EaseInOutQuint, "easeInOutQuint"},
    Named{EaseType::EaseInSine, "easeInSine"},
    Named{EaseType::EaseOutSine, "easeOutSine"},
    Named{EaseType::EaseInOutSine, "easeInOutSine"},
    Named{EaseType::EaseInExpo, "easeInExpo"},
    Named{EaseType::EaseOutExpo, "easeOutExpo"},
    Named{EaseType::EaseInOutExpo, "easeInOutExpo"},
    Named{EaseType::EaseInCirc, "easeInCirc"},
    Named{EaseType::EaseOutCirc, "easeOutCirc"},
    Named{EaseType::EaseInOutCirc, "easeInOutCirc"},
    Named{EaseType::EaseInBounce, "easeInBounce"},
    Named{EaseType::EaseOutBounce, "easeOutBounce"},
    Named{EaseType::EaseInOutBounce, "easeInOutBounce"},
    Named{EaseType::EaseInBack, "easeInBack"},
    Named{EaseType::EaseOutBack, "easeOutBack"},
    Named{EaseType::EaseInOutBack, "easeInOutBack"},
    Named{EaseType::EaseInElastic, "easeInElastic"},
    Named{EaseType::EaseOutElastic, "easeOutElastic"},
    Named{EaseType::EaseInOutElastic, "easeInOutElastic"},
};

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  // The size test must come first: std::equal reads as many characters from b as a holds.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // The cast matters because std::tolower is undefined for negative values other than
           // EOF, which a plain char may hold.
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// Four parabolas with the same steepness, each shifted to its own low point. As k is 2.75 squared,
// the first reaches 1 at t = 1/2.75, and the later ones start and end at 1, dipping to 0.75,
// 0.9375 and 0.984375. For t = 0.5 the second applies: t becomes about -0.045, giving 0.0156 +
// 0.75 = 0.7656.
float OutBounce(float t) {
  constexpr float k = 7.5625f;
  if (t < 1.0f / 2.75f) return k * t * t;
  if (t < 2.0f / 2.75f) {
    t -= 1.5f / 2.75f;
    return k * t * t + 0.75f;
  }
  if (t < 2.5f / 2.75f) {
    t -= 2.25f / 2.75f;
    return k * t * t + 0.9375f;
  }
  t -= 2.625f / 2.75f;
  return k * t * t + 0.984375f;
}

float OutElastic(float t) {
  constexpr float period = 0.3f;
  // A quarter period of shift makes the sine -1 at t = 0, so the result starts at 0.
  constexpr float shift = period / 4.0f;
  return std::pow(2.0f, -10.0f * t) * std::sin((t - shift) * (2.0f * kPi) / period) + 1.0f;
}

// Polynomial ease in / out / in-out of a given power.
float InPow(float t, int n) {
  return std::pow(t, static_cast<float>(n));
}
// The ease-in curve turned by half a turn: 1 - InPow(1 - t, n).
float OutPow(float t, int n) {
  return 1.0f - std::pow(1.0f - t, static_cast<float>(n));
}
float InOutPow(float t, int n) {
  return t < 0.5f ? 0.5f * std::pow(2.0f * t, static_cast<float>(n))
                  : 1.0f - 0.5f * std::pow(2.0f * (1.0f - t), static_cast<float>(n));
}
}  // namespace

std::optional<EaseType> ParseEaseType(std::string_view name) {
  for (const Named& n : kNames) {
    if (SameIgnoringCase(n.name, name)) return n.type;
  }
  return std::nullopt;
}

EaseType EaseTypeFromName(std::string_view name) {
  if (auto type = ParseEaseType(name)) return *type;
  static std::mutex mutex;
  static std::set<std::string, std::less<>> reported;
  // Taken only for unknown names, so known ones never contend. It is still held during the log
  // call, so logging must not come back here with an unknown name.
  std::lock_guard lock(mutex);
  // Names are remembered as spelled, so two unknown names differing only in case are logged
  // separately.
  if (reported.insert(std::string(name)).second) {
    Debug::LogWarning("EASE: unknown ease curve '" + std::string(name) + "', using linear");
  }
  return EaseType::Linear;
}

// The view refers to a string literal, so it stays valid for the whole run.
std::string_view EaseTypeName(EaseType type) {
  for (const Named& n : kNames) {
    if (n.type == type) return n.name;
  }
  return "linear";
}

float Ease(EaseType type, float t) {
  if (!(t > 0.0f)) return 0.0f;  // NaN too
  // Some formulas miss the end slightly: EaseOutExpo would give 1 - 2^-10, about 0.999. Returning
  // early makes the ends exact and leaves t strictly between 0 and 1 below, which keeps the square
  // roots and the fractional power in Spring off negative numbers.
  if (t >= 1.0f) return 1.0f;
  switch (type) {
    case EaseType::Linear:
      return t;
    case EaseType::Spring:
      // The sine term fades out as t nears 1, while the last factor stretches the early part; at t
      // = 0.5 the result is already about 1.05.
      return (std::sin(t * kPi * (0.2f + 2.5f * t * t * t)) * std::pow(1.0f - t, 2.2f) + t) *
             (1.0f + 1.2f * (1.0f - t));
    case EaseType::EaseInQuad:
      return InPow(t, 2);
    case EaseType::EaseOutQuad:
      return OutPow(t, 2);
    case EaseType::EaseInOutQuad:
      return InOutPow(t, 2);
    case EaseType::EaseInCubic:
      return InPow(t, 3);
    case EaseType::EaseOutCubic:
      return OutPow(t, 3);
    case EaseType::EaseInOutCubic:
      return InOutPow(t, 3);
    case EaseType::EaseInQuart:
      return InPow(t, 4);
    case EaseType::EaseOutQuart:
      return OutPow(t, 4);
    case EaseType::EaseInOutQuart:
      return InOutPow(t, 4);
    case EaseType::EaseInQuint:
      return InPow(t, 5);
    case EaseType::EaseOutQuint:
      return OutPow(t, 5);
    case EaseType::EaseInOutQuint:
      return InOutPow(t, 5);
    case EaseType::EaseInSine:
      return 1.0f - std::cos(t * kPi * 0.5f);
    case EaseType::EaseOutSine:
      return std::sin(t * kPi * 0.5f);
    case EaseType::EaseInOutSine:
      return 0.5f * (1.0f - std::cos(kPi * t));
    case EaseType::EaseInExpo:
      return std::pow(2.0f, 10.0f * (t - 1.0f));
    case EaseType::EaseOutExpo:
      return 1.0f - std::pow(2.0f, -10.0f * t);
    case EaseType::EaseInOutExpo:
      return t < 0.5f ? 0.5f * std::pow(2.0f, 10.0f * (2.0f * t - 1.0f))
                      : 1.0f - 0.5f * std::pow(2.0f, -10.0f * (2.0f * t - 1.0f));
    case EaseType::EaseInCirc:
      return 1.0f - std::sqrt(1.0f - t * t);
    case EaseType::EaseOutCirc:
      return std::sqrt(1.0f - (t - 1.0f) * (t - 1.0f));
    case EaseType::EaseInOutCirc:
      return t < 0.5f ? 0.5f * (1.0f - std::sqrt(1.0f - 4.0f * t * t))
                      : 0.5f * (1.0f + std::sqrt(1.0f - (2.0f * t - 2.0f) * (2.0f * t - 2.0f)));
    case EaseType::EaseInBounce:
      return 1.0f - OutBounce(1.0f - t);
    case EaseType::EaseOutBounce:
      return OutBounce(t);
    case EaseType::EaseInOutBounce:
      return t < 0.5f ? 0.5f * (1.0f - OutBounce(1.0f - 2.0f * t))
                      : 0.5f * OutBounce(2.0f * t - 1.0f) + 0.5f;
    case EaseType::EaseInBack:
      // Negative until t is about 0.63, with a low of about -0.1 near t = 0.42.
      return t * t * ((kBack + 1.0f) * t - kBack);
    case EaseType::EaseOutBack: {
      const float u = t - 1.0f;
      return u * u * ((kBack + 1.0f) * u + kBack) + 1.0f;
    }
    case EaseType::EaseInOutBack: {
      // Each half is scaled by 0.5, so the larger constant keeps the overshoot at about 10% of the
      // full range.
      constexpr float s = kBack * 1.525f;
      const float u = 2.0f * t;
      if (u < 1.0f) return 0.5f * (u * u * ((s + 1.0f) * u - s));
      const float v = u - 2.0f;
      return 0.5f * (v * v * ((s + 1.0f) * v + s) + 2.0f);
    }
    case EaseType::EaseInElastic:
      return 1.0f - OutElastic(1.0f - t);
    case EaseType::EaseOutElastic:
      return OutElastic(t);
    case EaseType::EaseInOutElastic:
      return t < 0.5f ? 0.5f * (1.0f - OutElastic(1.0f - 2.0f * t))
                      : 0.5f * OutElastic(2.0f * t - 1.0f) + 0.5f;
  }
  // Reached only when type holds a value outside the enumerators, for example after a cast; it
  // then acts as linear.
  return t;
}

// Searches the name table on every call; a caller easing each frame can resolve the name once and
// pass the EaseType instead.
float Ease(std::string_view name, float t) {
  return Ease(EaseTypeFromName(name), t);
}
