/*
 * Adapts the Unity Ads SDK to the calls the mediation side makes for banners, interstitials and
 * rewarded videos. Awake reads the game and placement ids, and Start then registers the listener
 * and initializes the SDK with them. A show call stores the caller's events and returns at once;
 * OnUnityAdsDidFinish later matches the placement id to decide which stored events to fire. The
 * ids therefore have to stay unchanged between a show and its finish.
 */
#include "services/unity_ads_controller.h"

#include "platform/core/log.h"
#include "platform/core/settings.h"

namespace Tarnix {

using UnityAdsSdk::ShowResult;

void UnityAdsController::Bind(Binder<UnityAdsController>&) {}

void UnityAdsController::Awake() {
  unityAdsId = Settings::GetString("ads.unity.game_id");
  bannerPlacement = Settings::GetString("ads.unity.banner_placement");
  videoAdPlacement = Settings::GetString("ads.unity.interstitial_placement");
  rewardedVideoAdPlacement = Settings::GetString("ads.unity.rewarded_placement");
}

void UnityAdsController::Start() {
  InitializeAds();
}

void UnityAdsController::OnDestroy() {
  // The SDK must not call a listener that is gone.
  UnityAdsSdk::RemoveListener(this);
  m_listening = false;
}

void UnityAdsController::InitializeAds() {
  Debug::Log("Unity Ads: " + unityAdsId + "-" + bannerPlacement + "-" + videoAdPlacement + "-" +
             rewardedVideoAdPlacement + "-");
  // Registered before Initialize, so that reports made during initialization already have a
  // listener.
  UnityAdsSdk::AddListener(this);
  m_listening = true;
  UnityAdsSdk::Initialize(unityAdsId, false);
}

bool UnityAdsController::IsBannerAvailable() {
  return UnityAdsSdk::IsReady(bannerPlacement);
}

bool UnityAdsController::ShowBanner() {
  Debug::Log("Unity Show banner");
  // Readiness is asked at each call, so a banner that was not ready is not queued: the caller gets
  // false and has to ask again.
  if (!IsBannerAvailable()) return false;
  UnityAdsSdk::Banner::SetPosition(UnityAdsSdk::BannerPosition::BottomCenter);
  UnityAdsSdk::Banner::Show(bannerPlacement);
  return true;
}

void UnityAdsController::HideBanner() {
  UnityAdsSdk::Banner::Hide(true);
}

bool UnityAdsController::IsInterstitialAvailable() {
  return UnityAdsSdk::IsReady(videoAdPlacement);
}

bool UnityAdsController::ShowIntersitial(CallbackEvent onCloseEvent) {
  // Stored before Show, because the finish report takes the event from this member. True means the
  // SDK was asked to show the ad, not that it has closed.
  onIntersitialClose = std::move(onCloseEvent);
  if (!IsInterstitialAvailable()) {
    Debug::Log("Inter ad is not ready yet UNITYADS");
    return false;
  }
  Debug::Log("ShowInterstitialButtonClicked UNITYADS");
  UnityAdsSdk::Show(videoAdPlacement);
  return true;
}

bool UnityAdsController::IsRewardVideoAvailable() {
  return UnityAdsSdk::IsReady(rewardedVideoAdPlacement);
}

bool UnityAdsController::ShowRewarded(CallbackEvent onCompletedEvent, CallbackEvent onCloseEvent) {
  // Both events are kept, since the result that picks between them is known only when the video
  // ends.
  onRewardedComplete = std::move(onCompletedEvent);
  onRewardClose = std::move(onCloseEvent);
  if (!IsRewardVideoAvailable()) {
    Debug::Log("Reward based video ad is not ready yet UNITYADS");
    return false;
  }
  Debug::Log("ShowRewardedVideoButtonClicked UNITYADS");
  UnityAdsSdk::Show(rewardedVideoAdPlacement);
  return true;
}

// Nothing to do in these three reports: readiness is polled through IsReady, and the stored events
// wait for the finish report.
void UnityAdsController::OnUnityAdsReady(const std::string&) {}
void UnityAdsController::OnUnityAdsDidError(const std::string&) {}
void UnityAdsController::OnUnityAdsDidStart(const std::string&) {}

// For an interstitial the result affects only the log: the close event fires after a skip or a
// failure too, so the game can carry on. For a rewarded video the result picks the event.
void UnityAdsController::OnUnityAdsDidFinish(const std::string& placementId,
                                             ShowResult showResult) {
  const bool interstitial = placementId == videoAdPlacement;
  const bool rewarded = placementId == rewardedVideoAdPlacement;
  if (showResult != ShowResult::Skipped && showResult != ShowResult::Finished) {
    Debug::LogWarning(showResult == ShowResult::Failed
                          ? "The ad did not finish due to an error."
                          : "The ad did not finish: unknown show result " +
                                std::to_string(static_cast<int>(showResult)));
  }
  // Each stored event fires at most once: a finish reported twice finds it spent.
  if (interstitial) std::exchange(onIntersitialClose, CallbackEvent{}).Invoke();
  if (!rewarded) return;
  // Both events are taken out before either is invoked, so a callback that starts another rewarded
  // video can store new ones without losing them.
  CallbackEvent completed = std::exchange(onRewardedComplete, CallbackEvent{});
  CallbackEvent closed = std::exchange(onRewardClose, CallbackEvent{});
  // One event at most fires: Finished gives the reward event and drops the close event, while
  // Skipped, Failed or an unknown result gives only the close event.
  if (showResult == ShowResult::Finished) {
    if (completed) {
      // Comes before the reward, so it has already run if the reward's own code asks for another
      // ad. With no reward event stored, the gap is left alone.
      RestartInterstitialGap();
      completed.Invoke();
    }
  } else {
    closed.Invoke();
  }
}

REGISTER_COMPONENT(UnityAdsController);

}  // namespace Tarnix
