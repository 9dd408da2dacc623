/*
 * Passes adapters' reports to the mediation host, when one is registered, and computes retry
 * waits.
 */
#include "services/ads_network.h"

#include <algorithm>

#include "platform/core/time.h"

namespace Tarnix {

void AdsNetworkController::BannerLoadError() {
  if (IAdsMediationHost::instance) IAdsMediationHost::instance->BannerLoadFail();
}

// One failure waits 30 seconds, two 60, four 240; a fifth doubles to 480, cut to 300.
float AdsNetworkController::RetryDelay(int failuresInARow) {
  float delay = reloadTime;
  for (int i = 1; i < failuresInARow && delay < kMaxReloadTime; ++i)
    delay *= 2;
  return std::min(delay, kMaxReloadTime);
}

void AdsNetworkController::RestartInterstitialGap() {
  if (IAdsMediationHost::instance) IAdsMediationHost::instance->SetLastTimeShowAds(Time::time());
}

}  // namespace Tarnix
