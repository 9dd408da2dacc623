/*
 * Checks the easing curves against a table of values at t = 1/2 and with a fine sweep along each
 * curve. The table goes through ParseEaseType, Ease and EaseTypeName, so a name must survive the
 * round trip as well as pick the right curve. The last test looks curves up by string, where a
 * name that does not parse acts as linear and is logged.
 */
#include "platform/core/easing.h"

#include <gtest/gtest.h>

#include "platform/core/log.h"

namespace {
struct HalfwayCase {
  const char* name;
  float atHalf;
};

// Values at t = 1/2 worked out from each curve's formula by hand.
const HalfwayCase kHalfway[] = {
    {"linear", 0.5f},
    {"easeInQuad", 0.25f},
    {"easeOutQuad", 0.75f},
    {"easeInOutQuad", 0.5f},
    {"easeInCubic", 0.125f},
    {"easeOutCubic", 0.875f},
    {"easeInOutCubic", 0.5f},
    {"easeInQuart", 0.0625f},
    {"easeOutQuint", 0.96875f},
    {"easeInExpo", 0.03125f},
    {"easeOutExpo", 0.96875f},
    {"easeInOutExpo", 0.5f},
    {"easeInSine", 0.292893f},
    {"easeOutSine", 0.707107f},
    {"easeInOutSine", 0.5f},
    {"easeInCirc", 0.133975f},
    {"easeOutCirc", 0.866025f},
    {"easeOutBounce", 0.765625f},
    {"easeInBounce", 0.234375f},
    {"easeInBack", -0.087698f},
    {"easeOutBack", 1.087698f},
    {"easeInOutBack", 0.5f},
    {"easeOutElastic", 1.015625f},
    {"spring", 1.051016f},
};

TEST(Easing, EveryCurveStartsAtZeroEndsAtOneAndPassesItsHalfwayValue) {
  for (const HalfwayCase& c : kHalfway) {
    SCOPED_TRACE(c.name);
    const auto type = ParseEaseType(c.name);
    // Stops here on a name that does not parse, since the lines below dereference the optional.
    ASSERT_TRUE(type.has_value());
    EXPECT_EQ(Ease(*type, 0.0f), 0.0f);
    EXPECT_EQ(Ease(*type, 1.0f), 1.0f);
    EXPECT_NEAR(Ease(*type, 0.5f), c.atHalf, 1e-5f);
    EXPECT_EQ(EaseTypeName(*type), c.name);
  }
}

TEST(Easing, AllCurvesAreContinuousAndPinnedAtTheEnds) {
  // Catches a branch of a piecewise curve (bounce, in-out) that does not meet its neighbour.
  for (int i = 0; i <= static_cast<int>(EaseType::EaseInOutElastic); ++i) {
    // The sweep casts 0 up to EaseInOutElastic, so a curve added after that one is not covered
    // until the bound moves.
    const auto type = static_cast<EaseType>(i);
    SCOPED_TRACE(std::string(EaseTypeName(type)));
    EXPECT_EQ(Ease(type, -0.5f), 0.0f);
    EXPECT_EQ(Ease(type, 1.5f), 1.0f);
    float previous = Ease(type, 0.0f);
    for (int k = 1; k <= 1000; ++k) {
      const float value = Ease(type, static_cast<float>(k) / 1000.0f);
      // One step is 0.001 in t, so this allows a slope of up to 50.
      EXPECT_LT(std::abs(value - previous), 0.05f) << "jump at t = " << k / 1000.0f;
      previous = value;
    }
  }
}

TEST(Easing, NamesMatchIgnoringCaseAndUnknownNamesFallBackToLinearLoggingOnce) {
  EXPECT_EQ(ParseEaseType("EASEINOUTQUAD"), EaseType::EaseInOutQuad);
  EXPECT_EQ(ParseEaseType("punch"), std::nullopt);
  LogCapture capture;
  EXPECT_EQ(Ease("wobbleSideways", 0.3f), 0.3f);
  EXPECT_EQ(Ease("wobbleSideways", 0.7f), 0.7f);
  // Two calls with the same bad name leave one line.
  EXPECT_EQ(capture.Count("wobbleSideways"), 1);
  EXPECT_FLOAT_EQ(Ease("easeInQuad", 0.5f), 0.25f);
  EXPECT_EQ(capture.Lines().size(), 1u);
}
}  // namespace
