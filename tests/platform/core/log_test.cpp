/*
 * Checks that LogCapture keeps one line per message, turning a newline inside it into a space.
 */
#include "platform/core/log.h"

#include <gtest/gtest.h>

TEST(Log, CaptureCollectsOneLinePerMessage) {
  LogCapture capture;
  Debug::Log("first\nsecond");
  Debug::LogError("broken");
  ASSERT_EQ(capture.Lines().size(), 2u);
  EXPECT_EQ(capture.Lines()[0], "first second");
  EXPECT_TRUE(capture.Contains("error: broken"));
}
