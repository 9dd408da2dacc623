/*
 * Pins down the exact text produced by number patterns, zero-padded integers and composite strings
 * with numbered placeholders. FormatNumber is driven by a table, FormatD covers whole numbers, and
 * StringFormat accepts mixed argument types and applies patterns of the same kind inside its
 * braces.
 */
#include "platform/data/format.h"

#include <gtest/gtest.h>

#include <climits>

namespace {
struct NumberCase {
  double value;
  const char* pattern;
  const char* expected;
};

// Rounding comes before layout. The double nearest 1.005 lies slightly below it, but its first 15
// digits read 1.00500000000000, so two decimals give 1.01. A percent sign multiplies by 100 first:
// 0.256 becomes 25.6 and then 26%. The sign is chosen after rounding, which is why -0.001 shows as
// 0.
const NumberCase kNumbers[] = {
    // Grouping and optional decimals.
    {1234.5, "#,##0.##", "1,234.5"},
    {1234567.891, "#,##0.##", "1,234,567.89"},
    {-1234.567, "#,##0.##", "-1,234.57"},
    {0.0, "#,##0.##", "0"},
    {12.0, "#,##0.##", "12"},
    {999.995, "#,##0.00", "1,000.00"},  // the carry crosses a group separator
    {1e6, "#,##0", "1,000,000"},
    {999.0, "#,##0", "999"},
    // Half away from zero, on the decimal value of the double's first 15 digits.
    {0.5, "0", "1"},
    {1.5, "0", "2"},
    {2.5, "0", "3"},
    {-2.5, "0", "-3"},
    {2.675, "0.00", "2.68"},
    {1.005, "0.00", "1.01"},
    {0.05, "0.0", "0.1"},
    {-0.25, "0.0", "-0.3"},
    {12.34, "0.0", "12.3"},
    {0.004, "0.##", "0"},
    {-0.001, "0.##", "0"},  // no "-0"
    {3.14159, "0.##", "3.14"},
    // Required and optional digits.
    {42.0, "000", "042"},
    {0.5, "#.##", ".5"},
    {0.0, "#", ""},
    {7.0, "0.0#", "7.0"},
    {7.125, "0.0#", "7.13"},
    // Literal text, percent, standard formats.
    {1500.0, "$#,##0", "$1,500"},
    {-1500.0, "$#,##0", "-$1,500"},
    {0.5, "0.0 'pts'", "0.5 pts"},
    {0.256, "0%", "26%"},
    {1234.5, "N2", "1,234.50"},
    {1234.5, "n0", "1,235"},
    {1234.5, "F1", "1234.5"},
    {0.125, "F2", "0.13"},
    {-0.125, "F2", "-0.13"},
    {2.5, "F", "2.50"},
    {7.6, "D3", "008"},
};

TEST(Format, NumberPatternsMatchTheCSharpOutput) {
  for (const NumberCase& c : kNumbers) {
    EXPECT_EQ(FormatNumber(c.value, c.pattern), c.expected)
        << c.value << " with '" << c.pattern << "'";
  }
}

TEST(Format, ZeroPaddedIntegers) {
  struct Case {
    long long value;
    int digits;
    const char* expected;
  };
  // The digit count is a minimum that leaves out the sign: 123 is not cut to two digits, and -5
  // with three gives -005. LLONG_MIN has no positive counterpart in long long, so its digits can't
  // be had by simply negating it.
  const Case cases[] = {
      {7, 2, "07"},
      {59, 2, "59"},
      {123, 2, "123"},
      {-5, 3, "-005"},
      {0, 0, "0"},
      {0, 3, "000"},
      {LLONG_MIN, 1, "-9223372036854775808"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatD(c.value, c.digits), c.expected) << c.value << " D" << c.digits;
  }
}

TEST(Format, CompositeStrings) {
  EXPECT_EQ(StringFormat("{0} of {1}", 3, 10), "3 of 10");
  EXPECT_EQ(StringFormat("{0:D2}:{1:D2}", 2, 5), "02:05");
  EXPECT_EQ(StringFormat("{0:#,##0}", 12500), "12,500");
  // This is 2^53 + 1, which a double can't hold, so integers must reach the pattern without
  // passing through floating point.
  EXPECT_EQ(StringFormat("{0:#,##0}", 9007199254740993LL), "9,007,199,254,740,993");
  EXPECT_EQ(StringFormat("{1}{0}{1}", "a", std::string("b")), "bab");
  EXPECT_EQ(StringFormat("{{0}} is {0}", 5), "{0} is 5");
  // A positive width pads on the left and a negative one on the right.
  EXPECT_EQ(StringFormat("[{0,5}][{0,-5}]", 42), "[   42][42   ]");
  EXPECT_EQ(StringFormat("{0} {1} {2}", 0.1, 1.0, 1e20), "0.1 1 1E+20");
  // Widened to double, 0.1f is about 0.10000000149, so a float has to be printed with its own
  // precision.
  EXPECT_EQ(StringFormat("{0}", 0.1f), "0.1");
  EXPECT_EQ(StringFormat("{0:0.0}", 2.25f), "2.3");
  EXPECT_EQ(StringFormat("{0} {1}", true, 'x'), "True x");
  EXPECT_EQ(StringFormat("x{0:0.##}", -0.0), "x0");
  // Mistakes stay visible instead of failing.
  EXPECT_EQ(StringFormat("{2} and {0", 1), "{2} and {0");
  EXPECT_EQ(StringFormat("{a}", 1), "{a}");
}
}  // namespace
