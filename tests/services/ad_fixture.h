#pragma once
// What the ad adapter tests share: a stand-in for the mediation controller and a harness that
// steps frames and lets the AdMob sandbox's worker thread deliver between them.

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "platform/ads/sandbox.h"
#include "platform/core/time.h"
#include "services/ads_network.h"
#include "support/harness.h"

namespace ads_test {

// Records what the adapters report to the mediation controller.
struct FakeMediationHost : Tarnix::IAdsMediationHost {
  int bannerFails = 0;
  float lastTimeShowAds = -1;
  bool hideBanner = false;
  bool bannerShowed = false;

  void BannerLoadFail() override { ++bannerFails; }
  void SetLastTimeShowAds(float t) override { lastTimeShowAds = t; }
  bool isHideBanner() const override { return hideBanner; }
  void SetBannerShowed(bool showed) override { bannerShowed = showed; }
};

// Counts an event's firings and checks each ran on the test's (main) thread.
struct Counter {
  int count = 0;
  bool offMainThread = false;
  std::thread::id main = std::this_thread::get_id();
  CallbackEvent Event() {
    return CallbackEvent([this] {
      ++count;
      if (std::this_thread::get_id() != main) offMainThread = true;
    });
  }
};

// How many loads a format that never fills has asked for `seconds` after its first: the first
// retry comes 30 s after a failure, each further one waits twice as long, up to 300 s, and
// retries never stop.
inline int LoadsOfAFormatThatNeverFills(double seconds) {
  int loads = 1;
  double at = 0, wait = 30;
  while (at + wait <= seconds + 1e-6) {
    at += wait;
    ++loads;
    wait = std::min(wait * 2, 300.0);
  }
  return loads;
}

class AdFixture : public ::testing::Test {
 protected:
  void SetUp() override { Tarnix::IAdsMediationHost::instance = &host; }
  void TearDown() override { Tarnix::IAdsMediationHost::instance = nullptr; }

  /// One frame, then whatever the AdMob worker was handed is delivered before the next.
  void Frame(double seconds = GameSession::kHeadlessFrame) {
    game.Frame(seconds);
    AdSandbox::WaitForAdMobEvents();
  }
  /// Frames until `seconds` more seconds have passed (frames of `step`).
  void Run(double seconds, double step = GameSession::kHeadlessFrame) {
    const double end = Time::realtimeSinceStartupAsDouble() + seconds - 1e-9;
    while (Time::realtimeSinceStartupAsDouble() < end)
      Frame(step);
  }

  GameHarness game;
  FakeMediationHost host;
};

}  // namespace ads_test
