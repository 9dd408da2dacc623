#pragma once
// UnityAdsController: the Unity Ads adapter ("UNITY"), which is also the SDK's listener. The
// network loads its placements by itself: the load operations do nothing and availability is
// the SDK's readiness per placement. Everything on the main loop.
//
// How a shown placement ends decides what fires, once per show:
//   finished  interstitial: onIntersitialClose; rewarded: onRewardedComplete (and the
//             interstitial gap restarts);
//   skipped   interstitial: onIntersitialClose; rewarded: onRewardClose;
//   failed, or a result this game does not know: the ad is over and paid nothing, so the
//             interstitial's onIntersitialClose or the rewarded video's onRewardClose fires,
//             and whoever waits for the ad carries on.

#include <string>

#include "platform/ads/unity_ads.h"
#include "services/ads_network.h"

namespace Tarnix {

class UnityAdsController final : public AdsNetworkController,
                                 public UnityAdsSdk::IUnityAdsListener {
 public:
  // Deployment settings ("ads.unity.*"), read when the adapter wakes.
  std::string unityAdsId;
  std::string bannerPlacement;
  std::string videoAdPlacement;
  std::string rewardedVideoAdPlacement;

  static void Bind(Binder<UnityAdsController>& b);
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  void InitializeAds() override;
  bool IsBannerAvailable() override;
  bool ShowBanner() override;
  void HideBanner() override;
  bool IsInterstitialAvailable() override;
  bool ShowIntersitial(CallbackEvent onCloseEvent) override;
  bool IsRewardVideoAvailable() override;
  bool ShowRewarded(CallbackEvent onCompletedEvent, CallbackEvent onCloseEvent) override;

  void OnUnityAdsReady(const std::string& placementId) override;
  void OnUnityAdsDidError(const std::string& message) override;
  void OnUnityAdsDidStart(const std::string& placementId) override;
  void OnUnityAdsDidFinish(const std::string& placementId,
                           UnityAdsSdk::ShowResult showResult) override;

 private:
  CallbackEvent onRewardedComplete;
  CallbackEvent onRewardClose;
  CallbackEvent onIntersitialClose;
  bool m_listening = false;
};

}  // namespace Tarnix
