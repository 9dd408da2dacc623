/*
 * Passes banner failures and gap restarts from the adapters to the mediation host, or drops them
 * when none is set.
 */
#include "services/ads_network.h"

#include "platform/core/time.h"

namespace Tarnix {

void AdsNetworkController::BannerLoadError() {
  if (IAdsMediationHost::instance) IAdsMediationHost::instance->BannerLoadFail();
}

void AdsNetworkController::RestartInterstitialGap() {
  if (IAdsMediationHost::instance) IAdsMediationHost::instance->SetLastTimeShowAds(Time::time());
}

}  // namespace Tarnix
