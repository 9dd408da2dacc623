#pragma once
// FanController: the Audience Network adapter ("FAN"). Banners, interstitials and rewarded
// videos through the Audience Network SDK (platform/ads/audience_network.h). Its ads are
// registered with the adapter's own object, so their events arrive on the main loop and act at
// once, and stop once the adapter is gone.
//
// A rewarded video fires `onRewardedComplete` when it has been watched to the end and
// `onRewardClose` at every close; each at most once per show, however often the SDK reports it.

#include <memory>
#include <string>

#include "platform/ads/audience_network.h"
#include "services/ads_network.h"

namespace Tarnix {

class FanController final : public AdsNetworkController {
 public:
  // Placement ids: deployment settings ("ads.fan.*"), read when the adapter wakes.
  std::string bannerId;
  std::string interstitialId;
  std::string rewardedVideoId;
  /// Editor setting: retry failed interstitial and rewarded loads.
  bool isLoadToFaild = false;

  static void Bind(Binder<FanController>& b);
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  void InitializeAds() override;
  void LoadBanner() override;
  void LoadInterstitial() override;
  void LoadRewardedVideo() override;
  bool IsBannerAvailable() override { return isFANBannerLoaded; }
  bool ShowBanner() override;
  void HideBanner() override;
  bool IsInterstitialAvailable() override { return isFANInterLoaded; }
  bool ShowIntersitial(CallbackEvent onCloseEvent) override;
  bool IsRewardVideoAvailable() override { return isFANRewardLoaded; }
  bool ShowRewarded(CallbackEvent onCompletedEvent, CallbackEvent onCloseEvent) override;

  void RetryFailedLoads() override;

  int retryInterstitialCount() const { return currentRetryInterstitial; }
  int retryRewardedVideoCount() const { return currentRetryRewardedVideo; }

 private:
  void InterstitialClosed();
  void InterstitialFailed(const std::string& error);
  void RewardedClosed();
  void RewardedCompleted();
  void RewardedFailed(const std::string& error);

  CallbackEvent onRewardedComplete;
  CallbackEvent onRewardClose;
  CallbackEvent onIntersitialClose;
  bool isFANBannerLoaded = false;
  bool isFANInterLoaded = false;
  bool isFANRewardLoaded = false;
  bool initialized = false;
  int currentRetryInterstitial = 0;
  int currentRetryRewardedVideo = 0;
  // Between a shown ad and its (first reported) close.
  bool m_rewardedShowing = false;
  bool m_interstitialShowing = false;
  // A failed load waits for its scheduled retry.
  bool m_interstitialRetryDue = false;
  bool m_rewardedRetryDue = false;

  std::unique_ptr<AudienceNetworkSdk::AdView> m_bannerView;
  std::unique_ptr<AudienceNetworkSdk::InterstitialAd> m_interstitial;
  std::unique_ptr<AudienceNetworkSdk::RewardedVideoAd> m_rewarded;
};

}  // namespace Tarnix
