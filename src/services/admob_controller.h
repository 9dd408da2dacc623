#pragma once
// AdmobController: the AdMob adapter. Banners, interstitials, the shared rewarded video and
// native ads, through the AdMob SDK (platform/ads/admob.h).
//
// The SDK may raise its events on a thread of its own. Its handlers here only record: atomic
// flags and counters, and a small guarded mailbox for the native ad (a value too large for a
// flag). Everything that reaches other code happens in Update on the main loop: close and
// reward events, retries, the banner hand-over, the native model and its registration. While
// the device is offline the close, reward, retry and native steps wait for it to come back.
//
// Each show fires its events at most once: a close or reward the SDK reports twice, or one that
// arrives for an earlier video, pays nothing more.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/ads/admob.h"
#include "services/ads_network.h"
#include "services/native_ads_model.h"

namespace Tarnix {

class AdmobController final : public AdsNetworkController {
 public:
  // Ad unit ids: deployment settings ("ads.admob.*"), read when the adapter wakes.
  std::string appId;
  std::string bannerId;
  std::string interstitialId;
  std::string rewardedVideoId;
  std::string nativeId;
  /// Editor setting: retry failed interstitial and rewarded loads.
  bool isLoadToFaild = false;

  static void Bind(Binder<AdmobController>& b);
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  void InitializeAds() override;
  void LoadBanner() override;
  void LoadInterstitial() override;
  void LoadRewardedVideo() override;
  bool IsBannerAvailable() override;
  bool ShowBanner() override;
  void HideBanner() override;
  bool IsInterstitialAvailable() override;
  bool ShowIntersitial(CallbackEvent onCloseEvent) override;
  bool IsRewardVideoAvailable() override;
  bool ShowRewarded(CallbackEvent onCompletedEvent, CallbackEvent onCloseEvent) override;

  using NativeDone = std::function<void(const NativeAdsModel&)>;
  using NativeFail = std::function<void()>;
  /// Stores the panel's objects and callbacks and requests one native ad. The callbacks run on
  /// the main loop; the result of each request reaches the callbacks stored last.
  void LoadNativeAds(GameObject* registerIconObject, GameObject* registerMainImgObject,
                     GameObject* registerCallActionObject, NativeDone nativeDone,
                     NativeFail nativeFail);
  void InitNative();
  void RetryFailedLoads() override;

  // What the tests look at.
  int retryInterstitialCount() const { return currentRetryInterstitial; }
  int retryRewardedVideoCount() const { return currentRetryRewardedVideo; }

 private:
  // SDK event handlers: any thread; they only record.
  void BannerLoadSucces();
  void BannerLoadFailed(const std::string& message);
  void InterstitialLoaded();
  void InterstitialClosed();
  void InterstitialFailed(const std::string& message);
  void OnAdClosed();
  void RewardedVideoLoaded();
  void RewardedVideoWatched();
  void RewardedVideoFailed(const std::string& message);
  void NativeAdLoaded(std::shared_ptr<AdMobSdk::NativeAd> ad);
  void NativeAdFailed(const std::string& message);

  void DeliverNative();

  CallbackEvent onRewardedComplete;
  CallbackEvent onRewardClose;
  CallbackEvent onIntersitialClose;
  NativeDone nativeDone;
  NativeFail nativeFail;
  Ref<GameObject> registerIconObject;
  Ref<GameObject> registerMainImgObject;
  Ref<GameObject> registerCallActionObject;
  bool initialized = false;

  // Written by the SDK's thread, read once per frame on the main loop.
  std::atomic<bool> bannerLoaded{false};
  std::atomic<bool> isinterstitialclosed{false};
  std::atomic<bool> isrewardclose{false};
  std::atomic<bool> isrewardcompleted{false};
  std::atomic<bool> interstitialFailedToLoad{false};
  std::atomic<bool> rewardedVideoFailedToLoad{false};
  std::atomic<bool> unifiedNativeAdLoaded{false};
  std::atomic<int> currentRetryInterstitial{0};
  std::atomic<int> currentRetryRewardedVideo{0};
  // Work the handlers hand to the main loop at once (not held while offline).
  std::atomic<bool> m_bannerJustLoaded{false};
  std::atomic<bool> m_bannerFailed{false};
  std::atomic<bool> m_reloadInterstitial{false};
  std::atomic<bool> m_reloadRewardedVideo{false};
  std::atomic<bool> m_nativeFailed{false};
  // A failed load waits for its scheduled retry (main loop only).
  bool m_interstitialRetryDue = false;
  bool m_rewardedRetryDue = false;
  // The native mailbox: the ad last loaded and the last failure message.
  std::mutex m_nativeMutex;
  std::shared_ptr<AdMobSdk::NativeAd> m_nativeInbox;
  std::string m_nativeFailMessage;
  // The ad kept for the panel (main loop only).
  std::shared_ptr<AdMobSdk::NativeAd> m_nativeAd;

  // The SDK objects, last: they go first when the adapter is destroyed, and once they are gone
  // no handler above runs again.
  bool m_rewardedTaken = false;
  std::unique_ptr<AdMobSdk::BannerView> m_bannerView;
  std::unique_ptr<AdMobSdk::InterstitialAd> m_interstitial;
  std::unique_ptr<AdMobSdk::AdLoader> m_nativeLoader;
};

}  // namespace Tarnix
