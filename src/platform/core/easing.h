#pragma once
// Ease curves by the names tweens use ("linear", "easeInCubic", "easeInOutQuad", "spring", ...).
//
// Every curve maps progress t in [0, 1] to eased progress with Ease(type, 0) == 0 and
// Ease(type, 1) == 1 exactly; t outside [0, 1] is clamped. Back, elastic and spring curves
// overshoot in between (values a little below 0 or above 1), which is what makes them lively.

#include <optional>
#include <string_view>

enum class EaseType {
  Linear,
  Spring,
  EaseInQuad,
  EaseOutQuad,
  EaseInOutQuad,
  EaseInCubic,
  EaseOutCubic,
  EaseInOutCubic,
  EaseInQuart,
  EaseOutQuart,
  EaseInOutQuart,
  EaseInQuint,
  EaseOutQuint,
  EaseInOutQuint,
  EaseInSine,
  EaseOutSine,
  EaseInOutSine,
  EaseInExpo,
  EaseOutExpo,
  EaseInOutExpo,
  EaseInCirc,
  EaseOutCirc,
  EaseInOutCirc,
  EaseInBounce,
  EaseOutBounce,
  EaseInOutBounce,
  EaseInBack,
  EaseOutBack,
  EaseInOutBack,
  EaseInElastic,
  EaseOutElastic,
  EaseInOutElastic,
};

/// The curve of that name ("easeOutBack"), matched ignoring case; nullopt when there is none.
std::optional<EaseType> ParseEaseType(std::string_view name);
/// As ParseEaseType, but an unknown name gives Linear and logs one line (once per distinct
/// name, so a tween running every frame does not flood the log).
EaseType EaseTypeFromName(std::string_view name);
/// The curve's name as tweens spell it ("easeInOutQuad").
std::string_view EaseTypeName(EaseType type);

/// Eased progress for progress `t` (see the top of this file).
float Ease(EaseType type, float t);
/// Ease(EaseTypeFromName(name), t).
float Ease(std::string_view name, float t);
