#include "app/frame_pacer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
// A manual clock: sleeping moves it (a little late, as real sleeps wake), frames take the time
// the test gives them.
struct FakeTime {
  double now = 100.0;
  double oversleep = 0.0002;
  int sleeps = 0;
  FramePacer pacer{[this] { return now; },
                   [this](double s) {
                     ++sleeps;
                     now += s > 0 ? s + oversleep : 0.00001;
                   }};
};
}  // namespace

TEST(FramePacer, WithoutVsyncFramesStartOnAFixedBeatWhateverTheyCost) {
  struct Case {
    const char* what;
    std::vector<double> work;  // seconds each frame takes before it is presented
  };
  const double period = 1.0 / 60.0;
  const Case cases[] = {
      {"light frames", std::vector<double>(20, 0.002)},
      {"uneven frames", {0.001, 0.012, 0.004, 0.015, 0.0005, 0.009, 0.016, 0.002}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeTime t;
    t.pacer.Configure(period, false);
    std::vector<double> starts;
    for (double w : c.work) {
      starts.push_back(t.now);
      t.now += w;
      t.pacer.FramePresented();
    }
    // Whole-millisecond sleeps would give 16 or 17 ms; the beat stays within a sleep's
    // lateness, and the rounding never adds up.
    for (size_t i = 2; i < starts.size(); ++i)
      EXPECT_NEAR(starts[i] - starts[i - 1], period, 0.0003) << "frame " << i;
    EXPECT_NEAR(starts.back() - starts[1], period * (starts.size() - 2), 0.0003);
    // One sleep to each deadline: nothing spins through the end of a frame.
    EXPECT_LE(t.sleeps, static_cast<int>(c.work.size()));
  }
}

TEST(FramePacer, ASlowFrameRestartsTheBeatInsteadOfRushingTheNextOnes) {
  FakeTime t;
  const double period = 1.0 / 60.0;
  t.pacer.Configure(period, false);
  t.now += 0.002;
  t.pacer.FramePresented();
  t.now += 0.1;  // a level loading
  t.pacer.FramePresented();
  const double after = t.now;
  t.now += 0.002;
  t.pacer.FramePresented();
  EXPECT_NEAR(t.now - after, period, 0.0003) << "the frame after a slow one gets a whole period";
}

TEST(FramePacer, VsyncPacesUnlessPresentingTurnsOutNotToWait) {
  const double period = 1.0 / 60.0;
  {
    FakeTime t;  // a display that holds each present to its refresh
    t.pacer.Configure(period, true);
    for (int i = 0; i < 2 * FramePacer::kProbeFrames; ++i) {
      const double before = t.now;
      t.now += period;  // the present waited
      t.pacer.FramePresented();
      EXPECT_NEAR(t.now - before, period, 1e-9) << "no wait on top of vsync";
    }
    EXPECT_TRUE(t.pacer.pacedByVsync());
  }
  {
    FakeTime t;  // a virtual display that says vsync and returns at once
    t.pacer.Configure(period, true);
    for (int i = 0; i < FramePacer::kProbeFrames; ++i) {
      t.now += 0.001;
      t.pacer.FramePresented();
    }
    EXPECT_FALSE(t.pacer.pacedByVsync());
    const double before = t.now;
    t.now += 0.001;
    t.pacer.FramePresented();
    t.now += 0.001;
    t.pacer.FramePresented();
    EXPECT_NEAR(t.now - before, 2 * period, 0.0005) << "the clock paces from then on";
  }
}
