#pragma once
// Template field parsers shared by the physics components: values are checked when the template
// loads, so a bad value is a load error naming the file and JSON path, never a broken body.

#include <cmath>
#include <functional>
#include <string>

#include "platform/core/assets.h"

namespace physics_binding {

/// A field parsed by its type's codec, then checked: `check` returns "" or the error.
template <class T, class F>
typename Binder<T>::Parser Checked(F T::*member, std::function<std::string(const F&)> check) {
  return CheckedField<T, F>(member, std::move(check));
}

/// A float in [lo, hi] (either end may be infinite).
template <class T>
typename Binder<T>::Parser FloatIn(float T::*member, float lo, float hi) {
  return Checked<T, float>(member, [lo, hi](const float& v) -> std::string {
    if (!std::isfinite(v)) return "expected a finite number";
    if (v < lo || v > hi) {
      if (hi == INFINITY) return "expected a number >= " + std::to_string(lo);
      return "expected a number from " + std::to_string(lo) + " to " + std::to_string(hi);
    }
    return "";
  });
}

/// A float greater than 0.
template <class T>
typename Binder<T>::Parser Positive(float T::*member) {
  return Checked<T, float>(member, [](const float& v) -> std::string {
    if (!std::isfinite(v)) return "expected a finite number";
    return v > 0 ? "" : "expected a number greater than 0";
  });
}

/// An enumeration by name (names in value order) or by value.
template <class T, class E, size_t N>
typename Binder<T>::Parser Enum(E T::*member, const char* const (&names)[N]) {
  return [member, &names](const Json& j, LoadContext& ctx) -> Applier<T> {
    int value = -1;
    if (j.is_number_integer()) {
      value = j.get<int>();
    } else if (j.is_string()) {
      for (size_t i = 0; i < N; ++i)
        if (j.get<std::string>() == names[i]) value = static_cast<int>(i);
      if (value < 0) {
        std::string known;
        for (size_t i = 0; i < N; ++i)
          known += (i ? ", " : "") + std::string(names[i]);
        ctx.Fail("unknown value '" + j.get<std::string>() + "' (one of " + known + ")");
      }
    } else {
      ctx.Fail("expected a name or an integer");
    }
    if (value < 0 || value >= static_cast<int>(N)) ctx.Fail("value out of range");
    E e = static_cast<E>(value);
    return [member, e](T& obj, InstantiateContext&) { obj.*member = e; };
  };
}

/// The component's enabled flag (components start enabled unless the template says otherwise).
template <class T>
typename Binder<T>::Parser Enabled() {
  return [](const Json& j, LoadContext& ctx) -> Applier<T> {
    if (!j.is_boolean()) ctx.Fail("expected true or false");
    bool on = j.get<bool>();
    return [on](T& obj, InstantiateContext&) { obj.SetEnabled(on); };
  };
}

}  // namespace physics_binding
