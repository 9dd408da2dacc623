#pragma once
// What the SDK sandboxes of this folder share with the sandbox core; private to platform/ads.

#include "platform/ads/event_thread.h"

namespace AdSandbox::detail {
/// The thread the AdMob sandbox raises its events on.
EventThread& AdMobThread();
/// Each SDK sandbox forgets what it was told (a new run).
void ResetAdMob();
void ResetAudienceNetwork();
void ResetUnityAds();
}  // namespace AdSandbox::detail
