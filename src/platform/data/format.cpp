/*
 * Formats numbers and fills "{0}" style templates, working on decimal digits rather than binary
 * values. A number becomes a Decimal, and a format text or a letter with a count becomes a
 * Pattern; Layout then rounds the digits to the pattern and assembles the result. StringFormatArgs
 * cuts out the format items and has FormatArg::Format choose the route by the argument's kind. A
 * double is first rounded to its significant digits and then to the pattern's places, so 1.005
 * taken at 15 digits becomes 1.01 under "0.00", though its binary value lies slightly below.
 */
#include "platform/data/format.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {
// A decimal magnitude: 0.d1 d2 d3 ... x 10^exponent, no trailing zero digits; empty = zero.
struct Decimal {
  bool negative = false;
  std::string digits;
  // Places the point relative to the first digit: "125" with exponent 1 is 1.25, and with exponent
  // -1 it is 0.0125.
  int exponent = 0;

  bool IsZero() const { return digits.empty(); }
  void Trim() {
    while (!digits.empty() && digits.back() == '0')
      digits.pop_back();
    // Unlike trailing zeros, leading ones shift the point: "005" with exponent 4 becomes "5" with
    // exponent 2, which is still 50.
    size_t lead = 0;
    while (lead < digits.size() && digits[lead] == '0')
      ++lead;
    digits.erase(0, lead);
    exponent -= static_cast<int>(lead);
    if (digits.empty()) exponent = 0;
  }
};

Decimal FromDouble(double value, int significant) {
  Decimal d;
  d.negative = std::signbit(value);
  if (value == 0.0) return d;
  char buf[64];
  // "%.Ne" gives d.ddd...e±XX, correctly rounded to N + 1 significant digits.
  std::snprintf(buf, sizeof buf, "%.*e", std::clamp(significant, 1, 17) - 1, std::fabs(value));
  const char* p = buf;
  // Collecting digits alone skips the decimal separator, whichever character the C locale prints.
  for (; *p && *p != 'e'; ++p) {
    if (*p >= '0' && *p <= '9') d.digits += *p;
  }
  // "%e" puts one digit before the point and Decimal none, hence the + 1: 12.5 prints as 1.25e+01
  // and gets exponent 2.
  d.exponent = (*p == 'e' ? std::atoi(p + 1) : 0) + 1;
  d.Trim();
  return d;
}

Decimal FromInteger(long long value) {
  Decimal d;
  d.negative = value < 0;
  // Negating in unsigned arithmetic also covers the lowest long long, whose magnitude has no
  // signed counterpart.
  unsigned long long magnitude = d.negative ? 0ull - static_cast<unsigned long long>(value)
                                            : static_cast<unsigned long long>(value);
  d.digits = std::to_string(magnitude);
  d.exponent = static_cast<int>(d.digits.size());
  d.Trim();
  return d;
}

// Keeps `fraction` digits after the decimal point, rounding half away from zero.
void RoundToFraction(Decimal& d, int fraction) {
  if (d.IsZero()) return;
  // The number of leading digits that survive: 1.25 at one place keeps 1 + 1 = 2, and the next
  // digit, 5, rounds it up to 1.3.
  const int keep = d.exponent + fraction;
  if (keep >= static_cast<int>(d.digits.size())) return;
  // The value is below a tenth of the last place, so it becomes zero. A keep of 0 must go on,
  // since 0.5 at no places still rounds up to 1.
  if (keep < 0) {
    d.digits.clear();
    d.Trim();
    return;
  }
  const bool up = d.digits[static_cast<size_t>(keep)] >= '5';
  d.digits.resize(static_cast<size_t>(keep));
  if (up) {
    int i = keep - 1;
    while (i >= 0 && d.digits[static_cast<size_t>(i)] == '9') {
      d.digits[static_cast<size_t>(i)] = '0';
      --i;
    }
    // The carry ran through every kept digit: 9.99 at one place turns "99" into "00", then "100"
    // with exponent 2, which is 10.
    if (i < 0) {
      d.digits.insert(d.digits.begin(), '1');
      ++d.exponent;
    } else {
      ++d.digits[static_cast<size_t>(i)];
    }
  }
  d.Trim();
}

struct Pattern {
  std::string prefix;
  std::string suffix;
  int minInteger = 0;
  int minFraction = 0;
  int maxFraction = 0;
  bool grouping = false;
  bool percent = false;
};

// Splits a custom pattern into its literal text and its digit layout.
Pattern ParsePattern(std::string_view text) {
  Pattern p;
  bool seenDigit = false;
  bool inFraction = false;
  bool zeroSeen = false;
  int integerPlaces = 0;
  int placesAfterFirstZero = 0;
  bool pendingComma = false;
  // Once a digit place or the point has been seen, literal text goes to the suffix, even when more
  // digit places follow it.
  auto literal = [&](char c) { (seenDigit ? p.suffix : p.prefix) += c; };
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\'' || c == '"') {
      const size_t close = text.find(c, i + 1);
      const size_t end = close == std::string_view::npos ? text.size() : close;
      for (size_t k = i + 1; k < end; ++k)
        literal(text[k]);
      // The loop's ++i then steps past the closing quote; an unclosed quote takes the rest of the
      // pattern as literal text.
      i = end;
    } else if (c == '\\') {
      if (i + 1 < text.size()) literal(text[++i]);
    } else if (c == '0' || c == '#') {
      if (inFraction) {
        ++p.maxFraction;
        // The last '0' sets the minimum, counting any '#' before it: "0.0##" gives 1 to 3 places,
        // "0.0#0" exactly 3.
        if (c == '0') p.minFraction = p.maxFraction;
      } else {
        // A comma groups when it has integer places on both sides, so "#,##0" groups and ",0" does
        // not.
        if (pendingComma && integerPlaces > 0) p.grouping = true;
        pendingComma = false;
        ++integerPlaces;
        if (c == '0') zeroSeen = true;
        // Places from the first '0' on are mandatory: "#,##0" needs one integer digit, "0##"
        // three.
        if (zeroSeen) ++placesAfterFirstZero;
      }
      seenDigit = true;
    } else if (c == '.' && !inFraction) {
      inFraction = true;
      seenDigit = true;
    } else if (c == ',' && !inFraction) {
      pendingComma = true;
    } else if (c == '%') {
      p.percent = true;
      literal(c);
    } else if (c != ',' && c != '.') {
      literal(c);
    }
  }
  p.minInteger = placesAfterFirstZero;
  return p;
}

std::string Layout(Decimal d, const Pattern& p) {
  // Moving the point multiplies by 100 without error, and must come before rounding: 0.125 under
  // "0%" gives 13%, not 10%.
  if (p.percent && !d.IsZero()) d.exponent += 2;
  RoundToFraction(d, p.maxFraction);
  std::string integer;
  std::string fraction;
  for (int pos = 0; pos < d.exponent; ++pos) {
    integer += pos < static_cast<int>(d.digits.size()) ? d.digits[static_cast<size_t>(pos)] : '0';
  }
  // Positions before the first digit are negative and read as zero: 0.05 has exponent -1, so two
  // places give "05".
  for (int pos = d.exponent; pos < d.exponent + p.maxFraction; ++pos) {
    const bool has = pos >= 0 && pos < static_cast<int>(d.digits.size());
    fraction += has ? d.digits[static_cast<size_t>(pos)] : '0';
  }
  while (static_cast<int>(fraction.size()) > p.minFraction && !fraction.empty() &&
         fraction.back() == '0') {
    fraction.pop_back();
  }
  if (static_cast<int>(integer.size()) < p.minInteger) {
    // Padding comes before grouping so that the added zeros are grouped too: 5 under "0,000" gives
    // "0,005".
    integer.insert(0, static_cast<size_t>(p.minInteger) - integer.size(), '0');
  }
  if (p.grouping && integer.size() > 3) {
    std::string grouped;
    // The first group takes the remainder, leaving full threes after it: seven digits split as
    // 1,234,567.
    const size_t first = integer.size() % 3 == 0 ? 3 : integer.size() % 3;
    grouped += integer.substr(0, first);
    for (size_t i = first; i < integer.size(); i += 3)
      grouped += "," + integer.substr(i, 3);
    integer = std::move(grouped);
  }
  std::string out;
  // Tested after rounding, so -0.04 under "0.0" prints "0.0" without a sign. The sign goes before
  // the prefix.
  if (d.negative && !d.IsZero()) out += '-';
  out += p.prefix;
  out += integer;
  if (!fraction.empty()) out += "." + fraction;
  out += p.suffix;
  return out;
}

// "N2", "F0", "D3"...: a letter and an optional count. Returns false for anything else.
bool StandardFormat(std::string_view text, char& letter, int& count) {
  if (text.empty() || text.size() > 3) return false;
  letter = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  if (letter != 'N' && letter != 'F' && letter != 'D') return false;
  // -1 marks a missing count, which FormatDecimal turns into two places for N and F and one digit
  // for D.
  count = -1;
  if (text.size() > 1) {
    count = 0;
    for (char c : text.substr(1)) {
      if (c < '0' || c > '9') return false;
      count = count * 10 + (c - '0');
    }
  }
  return true;
}

std::string FormatDecimal(Decimal d, std::string_view format) {
  char letter = 0;
  int count = 0;
  if (StandardFormat(format, letter, count)) {
    Pattern p;
    p.minInteger = 1;
    if (letter == 'D') {
      RoundToFraction(d, 0);
      p.minInteger = std::max(count, 1);
    } else {
      p.minFraction = p.maxFraction = count < 0 ? 2 : count;
      p.grouping = letter == 'N';
    }
    return Layout(std::move(d), p);
  }
  return Layout(std::move(d), ParsePattern(format));
}

std::string NonFinite(double value) {
  if (std::isnan(value)) return "NaN";
  return value < 0 ? "-Infinity" : "Infinity";
}

// The shortest "%g" text that reads back as the same value, with C#'s "E+XX" exponent.
std::string ShortestText(double value, bool isFloat) {
  if (!std::isfinite(value)) return NonFinite(value);
  char buf[64];
  // Seventeen digits are enough to restore a double, so the loop ends with a match. A float is
  // compared after narrowing, so 0.1f gives "0.1" rather than the digits of its double value.
  for (int precision = 1; precision <= 17; ++precision) {
    std::snprintf(buf, sizeof buf, "%.*g", precision, value);
    const double back = std::strtod(buf, nullptr);
    if (isFloat ? static_cast<float>(back) == static_cast<float>(value) : back == value) break;
  }
  std::string out = buf;
  for (char& c : out) {
    if (c == 'e') c = 'E';
  }
  return out;
}
}  // namespace

std::string FormatNumber(double value, std::string_view pattern, int significantDigits) {
  // Must come before FromDouble, which would find no digits in "inf" or "nan" and return zero.
  if (!std::isfinite(value)) return NonFinite(value);
  return FormatDecimal(FromDouble(value, significantDigits), pattern);
}

std::string FormatD(long long value, int digits) {
  Pattern p;
  // The sign lies outside the padded width: -7 with three digits gives "-007".
  p.minInteger = std::max(digits, 1);
  return Layout(FromInteger(value), p);
}

std::string FormatArg::Format(std::string_view format) const {
  switch (m_kind) {
    case Kind::Integer:
      return format.empty() ? std::to_string(m_integer)
                            : FormatDecimal(FromInteger(m_integer), format);
    case Kind::Double:
    case Kind::Float:
      if (format.empty()) return ShortestText(m_double, m_kind == Kind::Float);
      return FormatNumber(m_double, format, m_kind == Kind::Float ? 7 : 15);
    case Kind::Text:
      return m_text;
  }
  return {};
}

std::string StringFormatArgs(std::string_view format, std::initializer_list<FormatArg> args) {
  const std::vector<FormatArg> list(args);
  std::string out;
  out.reserve(format.size() + 16);
  size_t i = 0;
  while (i < format.size()) {
    const char c = format[i];
    if (c == '}') {
      // A lone '}' is kept as text, and "}}" gives a single one.
      out += '}';
      i += (i + 1 < format.size() && format[i + 1] == '}') ? 2 : 1;
      continue;
    }
    if (c != '{') {
      out += c;
      ++i;
      continue;
    }
    if (i + 1 < format.size() && format[i + 1] == '{') {
      out += '{';
      i += 2;
      continue;
    }
    // A format item: {index[,alignment][:format]}
    const size_t close = format.find('}', i + 1);
    if (close == std::string_view::npos) {
      out += format.substr(i);
      break;
    }
    const std::string_view item = format.substr(i + 1, close - i - 1);
    const std::string_view whole = format.substr(i, close - i + 1);
    i = close + 1;
    const size_t colon = item.find(':');
    const std::string_view head = item.substr(0, colon);
    const std::string_view spec =
        colon == std::string_view::npos ? std::string_view{} : item.substr(colon + 1);
    const size_t comma = head.find(',');
    const std::string_view indexText = head.substr(0, comma);
    size_t index = 0;
    bool valid = !indexText.empty();
    for (char d : indexText) {
      if (d < '0' || d > '9') valid = false;
      index = index * 10 + static_cast<size_t>(d - '0');
    }
    int alignment = 0;
    if (valid && comma != std::string_view::npos) {
      std::string_view alignText = head.substr(comma + 1);
      while (!alignText.empty() && alignText.front() == ' ')
        alignText.remove_prefix(1);
      const bool left = !alignText.empty() && alignText.front() == '-';
      if (left) alignText.remove_prefix(1);
      valid = !alignText.empty();
      for (char d : alignText) {
        if (d < '0' || d > '9') valid = false;
        alignment = alignment * 10 + (d - '0');
      }
      if (left) alignment = -alignment;
    }
    // An item that can't be filled stays in the output as written, so "{1}" with one argument
    // remains "{1}".
    if (!valid || index >= list.size()) {
      out += whole;
      continue;
    }
    std::string text = list[index].Format(spec);
    const size_t width = static_cast<size_t>(std::abs(alignment));
    // The width is a minimum and longer text is not cut. "{0,5}" puts three spaces before "42",
    // and "{0,-5}" puts them after it.
    if (text.size() < width) {
      if (alignment > 0) {
        text.insert(0, width - text.size(), ' ');
      } else {
        text.append(width - text.size(), ' ');
      }
    }
    out += text;
  }
  return out;
}
