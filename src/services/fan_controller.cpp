/*
 * Loads and shows banners, interstitials and rewarded videos through the Audience Network SDK.
 * Awake reads the placement ids, and Start then loads the interstitial and the rewarded video; a
 * banner waits for its own LoadBanner call. The SDK's callbacks keep the loaded flags that the
 * show methods test, and a close starts the next load before the caller's close event fires. With
 * isLoadToFaild set, a failed interstitial or rewarded load schedules a retry, which
 * RetryFailedLoads can bring forward.
 */
#include "services/fan_controller.h"

#include "platform/core/log.h"
#include "platform/core/settings.h"

namespace Tarnix {

using namespace AudienceNetworkSdk;

void FanController::Bind(Binder<FanController>& b) {
  b.Field("isLoadToFaild", &FanController::isLoadToFaild);
}

void FanController::Awake() {
  // Read here and not in Start, because Start goes straight to InitializeAds, which skips a format
  // whose id is empty.
  bannerId = Settings::GetString("ads.fan.banner_id");
  interstitialId = Settings::GetString("ads.fan.interstitial_id");
  rewardedVideoId = Settings::GetString("ads.fan.rewarded_id");
}

void FanController::Start() {
  InitializeAds();
}

void FanController::OnDestroy() {
  m_bannerView.reset();
  m_interstitial.reset();
  m_rewarded.reset();
}

void FanController::InitializeAds() {
  Debug::Log("Fan : -" + bannerId + "-" + interstitialId + "-" + rewardedVideoId + "-");
  // Later calls only log; without this guard they would replace ads that are loaded or loading.
  if (initialized) return;
  if (!interstitialId.empty()) LoadInterstitial();
  if (!rewardedVideoId.empty()) LoadRewardedVideo();
  initialized = true;
}

void FanController::LoadBanner() {
  Debug::Log("FAN  Start Loading Banner");
  // Destroys the old view before the new one is built; assignment alone would create the second
  // view while the first still existed.
  m_bannerView.reset();
  m_bannerView = std::make_unique<AdView>(bannerId, AdSize::BannerHeight50);
  m_bannerView->Register(gameObject());
  m_bannerView->SetOnAdViewLoaded([this] {
    Debug::Log("FAN Banner Loaded");
    isFANBannerLoaded = true;
  });
  m_bannerView->SetOnAdViewDidFailWithError([this](const std::string& error) {
    Debug::Log("FAN Banner failed: " + error);
    isFANBannerLoaded = false;
    // Reports the failure after a delay instead of from inside the SDK's callback.
    Invoke("BannerLoadError", kBannerFailReportDelay, [this] { BannerLoadError(); });
  });
  m_bannerView->LoadAd();
}

void FanController::LoadInterstitial() {
  CancelInvoke("LoadInterstitial");  // this load supersedes a retry still waiting
  m_interstitialRetryDue = false;
  // Replaces the ad object and so drops the old one with its handlers. The handlers are attached
  // before LoadAd, so no result can arrive without one.
  m_interstitial = std::make_unique<InterstitialAd>(interstitialId);
  m_interstitial->Register(gameObject());
  m_interstitial->SetOnInterstitialAdDidLoad([this] {
    isFANInterLoaded = true;
    // A successful load ends the run of failures, so the next failure counts as the first again.
    currentRetryInterstitial = 0;
  });
  m_interstitial->SetOnInterstitialAdDidClose([this] { InterstitialClosed(); });
  m_interstitial->SetOnInterstitialAdDidFailWithError(
      [this](const std::string& error) { InterstitialFailed(error); });
  m_interstitial->LoadAd();
}

void FanController::LoadRewardedVideo() {
  CancelInvoke("LoadRewardedVideo");
  m_rewardedRetryDue = false;
  m_rewarded = std::make_unique<RewardedVideoAd>(rewardedVideoId);
  m_rewarded->Register(gameObject());
  m_rewarded->SetOnRewardedVideoAdDidLoad([this] {
    isFANRewardLoaded = true;
    currentRetryRewardedVideo = 0;
  });
  m_rewarded->SetOnRewardedVideoAdDidClose([this] { RewardedClosed(); });
  m_rewarded->SetOnRewardedVideoAdComplete([this] { RewardedCompleted(); });
  m_rewarded->SetOnRewardedVideoAdDidFailWithError(
      [this](const std::string& error) { RewardedFailed(error); });
  m_rewarded->LoadAd();
}

bool FanController::ShowBanner() {
  Debug::Log("FAN Show banner");
  if (!IsBannerAvailable()) return false;
  // After HideBanner the view is gone: the banner counts as available but shows nothing until
  // the next LoadBanner.
  if (m_bannerView) m_bannerView->Show(AdPosition::Bottom);
  return true;
}

void FanController::HideBanner() {
  m_bannerView.reset();
}

bool FanController::ShowIntersitial(CallbackEvent onCloseEvent) {
  // Stored even when the show is refused. Nothing fires it then, because InterstitialClosed
  // returns early unless an ad is showing, and the next call replaces it.
  onIntersitialClose = std::move(onCloseEvent);
  if (!IsInterstitialAvailable()) {
    Debug::Log("Inter ad is not ready yet FAN");
    return false;
  }
  Debug::Log("ShowInterstitialButtonClicked FAN");
  // Set before Show, so that a close reported from within Show is not dismissed as a repeat.
  m_interstitialShowing = true;
  m_interstitial->Show();
  return true;
}

bool FanController::ShowRewarded(CallbackEvent onCompletedEvent, CallbackEvent onCloseEvent) {
  onRewardedComplete = std::move(onCompletedEvent);
  onRewardClose = std::move(onCloseEvent);
  if (!IsRewardVideoAvailable()) {
    Debug::Log("Reward based video ad is not ready yet FAN");
    return false;
  }
  Debug::Log("ShowRewardedVideoButtonClicked FAN");
  // As with the interstitial, RewardedClosed acts only while this is set, so it has to precede
  // Show.
  m_rewardedShowing = true;
  m_rewarded->Show();
  return true;
}

void FanController::InterstitialClosed() {
  // A close reported again, perhaps once the next ad has loaded, leaves that ad alone.
  if (!std::exchange(m_interstitialShowing, false)) return;
  // Cleared before LoadAd, so that a load reported at once is not overwritten. The same ad object
  // is loaded again, with its handlers still attached.
  isFANInterLoaded = false;
  m_interstitial->LoadAd();
  // Fired once per show, even when the close is reported twice.
  std::exchange(onIntersitialClose, CallbackEvent{}).Invoke();
}

void FanController::InterstitialFailed(const std::string& error) {
  Debug::Log("FAN Interstitial failed: " + error);
  // Without the setting a failed load is only logged: the count stays as it is and no retry
  // becomes due.
  if (!isLoadToFaild) return;
  ++currentRetryInterstitial;
  m_interstitialRetryDue = true;
  // The name must match the one LoadInterstitial cancels, or a manual load would leave this retry
  // waiting to replace it. The count is already raised, so the first failure passes 1 to
  // RetryDelay.
  Invoke("LoadInterstitial", RetryDelay(currentRetryInterstitial), [this] { LoadInterstitial(); });
}

void FanController::RewardedClosed() {
  // A second close report of the same video restarts nothing and fires nothing; it may come
  // after the next video has loaded, which must stay loaded.
  if (!std::exchange(m_rewardedShowing, false)) return;
  isFANRewardLoaded = false;
  // A video closed before its end forfeits the reward: a completion reported after the close finds
  // an empty event. One reported before the close has already been paid.
  onRewardedComplete = {};
  RestartInterstitialGap();
  m_rewarded->LoadAd();
  // Comes last, with the next load already started. The member is emptied before the event runs,
  // so a handler that calls ShowRewarded can store a new close event without losing it.
  std::exchange(onRewardClose, CallbackEvent{}).Invoke();
}

void FanController::RewardedCompleted() {
  // Paid once per show: the event is spent by its first report.
  std::exchange(onRewardedComplete, CallbackEvent{}).Invoke();
}

void FanController::RewardedFailed(const std::string& error) {
  Debug::Log("FAN Rewarded failed: " + error);
  if (!isLoadToFaild) return;
  ++currentRetryRewardedVideo;
  m_rewardedRetryDue = true;
  Invoke("LoadRewardedVideo", RetryDelay(currentRetryRewardedVideo),
         [this] { LoadRewardedVideo(); });
}

void FanController::RetryFailedLoads() {
  // Only loads waiting for a retry are started. The load method clears the flag and cancels the
  // timer, so the same failure is not retried a second time.
  if (m_interstitialRetryDue) LoadInterstitial();
  if (m_rewardedRetryDue) LoadRewardedVideo();
}

REGISTER_COMPONENT(FanController);

}  // namespace Tarnix
