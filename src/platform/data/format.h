#pragma once
// Number formatting the way the game's texts were written for: C#-style numeric patterns and
// composite format strings ("{0} of {1}", "{0:D2}", "{0:#,##0}").
//
// Culture is fixed and invariant: "," groups thousands, "." is the decimal point, "-" the sign.
// Rounding is decimal, half away from zero, on the value's first 15 significant digits
// (7 for float arguments), as the original runtime formats doubles: 2.675 shows as "2.68" with
// two decimals although the stored double is a hair below 2.675.

#include <concepts>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

/// Formats `value` with a custom pattern:
///   0  a digit, shown even when it is a leading or trailing zero
///   #  a digit, shown only when significant
///   .  the decimal point (the first one; later ones are ignored)
///   ,  between integer placeholders: group the integer part by thousands
///   %  multiplies by 100 and shows a percent sign
///   'text', "text", \c   literal text
/// Other characters are literal. Literal text before the first placeholder is a prefix, all
/// other literal text follows the number. A negative result that rounds to zero shows no sign.
/// Examples: ("#,##0.##", 1234.5) -> "1,234.5"; ("0.0", -0.25) -> "-0.3"; ("0.##", 0.004) -> "0".
/// Also takes the standard formats "N<d>" (grouped, d decimals, default 2), "F<d>" (fixed, d
/// decimals, default 2) and "D<d>" (integer, at least d digits), upper or lower case.
/// `significantDigits` is 15 for doubles, 7 for floats.
std::string FormatNumber(double value, std::string_view pattern, int significantDigits = 15);

/// C# "D<digits>": the integer with at least `digits` digits, zero-padded after the sign:
/// FormatD(7, 2) == "07", FormatD(-5, 3) == "-005", FormatD(123, 2) == "123".
std::string FormatD(long long value, int digits);

/// One argument of StringFormat: an integer, a floating-point number or text.
class FormatArg {
 public:
  enum class Kind { Integer, Double, Float, Text };

  template <std::integral T>
  requires(!std::same_as<T, bool> && !std::same_as<T, char>) FormatArg(T v)
      : m_kind(Kind::Integer), m_integer(static_cast<long long>(v)) {}
  FormatArg(double v) : m_kind(Kind::Double), m_double(v) {}
  FormatArg(float v) : m_kind(Kind::Float), m_double(v) {}
  FormatArg(bool v) : m_kind(Kind::Text), m_text(v ? "True" : "False") {}
  FormatArg(char v) : m_kind(Kind::Text), m_text(1, v) {}
  FormatArg(const char* v) : m_kind(Kind::Text), m_text(v ? v : "") {}
  FormatArg(std::string_view v) : m_kind(Kind::Text), m_text(v) {}
  FormatArg(const std::string& v) : m_kind(Kind::Text), m_text(v) {}

  /// The argument under a format item's format string ("" = its default text form, which for
  /// doubles and floats is the shortest text that reads back as the same value).
  std::string Format(std::string_view format) const;

 private:
  Kind m_kind;
  long long m_integer = 0;
  double m_double = 0.0;
  std::string m_text;
};

/// C# composite formatting: "{index[,alignment][:format]}" items are replaced by the argument
/// at that index formatted with FormatArg::Format, right-aligned in `alignment` characters
/// (left-aligned when negative); "{{" and "}}" are literal braces. An item that does not parse
/// or names a missing argument is left in the text as written, so a bad string shows on screen
/// instead of crashing.
std::string StringFormatArgs(std::string_view format, std::initializer_list<FormatArg> args);

/// StringFormat("{0} of {1}", 3, 10) == "3 of 10"; StringFormat("{0:D2}:{1:D2}", 2, 5) ==
/// "02:05"; StringFormat("{0:#,##0}", 12500) == "12,500".
template <typename... Args>
std::string StringFormat(std::string_view format, const Args&... args) {
  return StringFormatArgs(format, {FormatArg(args)...});
}
