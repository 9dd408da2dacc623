/*
 * Loads and shows four kinds of AdMob ad and turns the SDK's events into the game's callbacks.
 * Awake reads the ids, Start passes them to InitializeAds, and a load attaches its handlers before
 * it sends the request. A handler raises a flag, and the next Update that takes the flag starts a
 * reload, schedules a retry or fires the stored callback. A show call stores its callbacks first,
 * then drops flags left from the previous ad, and only then opens the new one. A failed
 * interstitial or rewarded load loops through flag, delayed retry and load again until one
 * succeeds.
 */
#include "services/admob_controller.h"

#include "platform/core/application.h"
#include "platform/core/log.h"
#include "platform/core/settings.h"
#include "platform/core/time.h"

namespace Tarnix {

// Only the retry switch is bound; the ids come from Settings in Awake, which has to run before
// InitializeAds uses them.
void AdmobController::Bind(Binder<AdmobController>& b) {
  b.Field("isLoadToFaild", &AdmobController::isLoadToFaild);
}

void AdmobController::Awake() {
  appId = Settings::GetString("ads.admob.app_id");
  bannerId = Settings::GetString("ads.admob.banner_id");
  interstitialId = Settings::GetString("ads.admob.interstitial_id");
  rewardedVideoId = Settings::GetString("ads.admob.rewarded_id");
  nativeId = Settings::GetString("ads.admob.native_id");
}

void AdmobController::Start() {
  InitializeAds();
}

// The rewarded video is one object shared through Instance(), so it can't be reset like the
// others: its handlers capture this and have to be cleared by hand, and only if this adapter
// installed them.
void AdmobController::OnDestroy() {
  // After this no SDK handler of this adapter runs again, on any thread.
  if (m_rewardedTaken) AdMobSdk::RewardBasedVideoAd::Instance().ClearHandlers();
  m_bannerView.reset();
  m_interstitial.reset();
  m_nativeLoader.reset();
}

// Only the first call does more than log. A format with an empty id is skipped, and banners and
// native ads wait for their own load calls.
void AdmobController::InitializeAds() {
  Debug::Log("Admob: " + appId + "-" + bannerId + "-" + interstitialId + "-" + rewardedVideoId +
             "-" + nativeId);
  if (initialized) return;
  AdMobSdk::SetAppPauseOnFullScreenAd(true);
  AdMobSdk::Initialize(appId);
  if (!interstitialId.empty()) LoadInterstitial();
  if (!rewardedVideoId.empty()) {
    auto& rewarded = AdMobSdk::RewardBasedVideoAd::Instance();
    rewarded.SetOnAdLoaded([this] { RewardedVideoLoaded(); });
    rewarded.SetOnAdRewarded([this] { RewardedVideoWatched(); });
    rewarded.SetOnAdFailedToLoad([this](const std::string& m) { RewardedVideoFailed(m); });
    rewarded.SetOnAdClosed([this] { OnAdClosed(); });
    // Set before the load below, because LoadRewardedVideo returns early while this is false.
    m_rewardedTaken = true;
    LoadRewardedVideo();
  }
  initialized = true;
}

void AdmobController::LoadBanner() {
  // The new view replaces the old one, which leaves the screen with it.
  bannerLoaded = false;
  m_bannerView = std::make_unique<AdMobSdk::BannerView>(bannerId);
  // Handlers go on before LoadAd so that even an immediate result is caught.
  m_bannerView->SetOnAdLoaded([this] { BannerLoadSucces(); });
  m_bannerView->SetOnAdFailedToLoad([this](const std::string& m) { BannerLoadFailed(m); });
  m_bannerView->LoadAd(AdMobSdk::AdRequest{});
}

void AdmobController::LoadInterstitial() {
  // This load supersedes a retry still waiting.
  CancelInvoke("LoadInterstitial");
  // Drops a failure that Update has not taken yet, which would otherwise schedule a second load on
  // top of this one. The retry count stays, so the delay still reflects the failures in a row.
  interstitialFailedToLoad = false;
  m_interstitialRetryDue = false;
  m_interstitial = std::make_unique<AdMobSdk::InterstitialAd>(interstitialId);
  m_interstitial->SetOnAdLoaded([this] { InterstitialLoaded(); });
  m_interstitial->SetOnAdClosed([this] { InterstitialClosed(); });
  m_interstitial->SetOnAdFailedToLoad([this](const std::string& m) { InterstitialFailed(m); });
  m_interstitial->LoadAd(AdMobSdk::AdRequest{});
}

// Does nothing but log until InitializeAds has installed the handlers, which needs a non-empty
// rewardedVideoId.
void AdmobController::LoadRewardedVideo() {
  Debug::Log("Admob Start Loading Rewarded Video");
  if (!m_rewardedTaken) return;
  CancelInvoke("LoadRewardedVideo");
  rewardedVideoFailedToLoad = false;
  m_rewardedRetryDue = false;
  AdMobSdk::RewardBasedVideoAd::Instance().LoadAd(AdMobSdk::AdRequest{}, rewardedVideoId);
}

bool AdmobController::IsBannerAvailable() {
  return m_bannerView && bannerLoaded;
}

// The host is told that a banner is showing only when one really is loaded; otherwise the result
// is false and nothing changes.
bool AdmobController::ShowBanner() {
  Debug::Log("Admob Show banner");
  if (!IsBannerAvailable()) return false;
  if (IAdsMediationHost::instance) IAdsMediationHost::instance->SetBannerShowed(true);
  m_bannerView->Show();
  return true;
}

void AdmobController::HideBanner() {
  if (m_bannerView) m_bannerView->Hide();
}

bool AdmobController::IsInterstitialAvailable() {
  return m_interstitial && m_interstitial->IsLoaded();
}

// The callback replaces the stored one even when no ad is ready; in that case the call returns
// false without invoking it.
bool AdmobController::ShowIntersitial(CallbackEvent onCloseEvent) {
  onIntersitialClose = std::move(onCloseEvent);
  if (!IsInterstitialAvailable()) {
    Debug::Log("Inter ad is not ready yet ADMOB");
    return false;
  }
  // A close still waiting from an earlier ad belongs to that ad, not to this one.
  isinterstitialclosed = false;
  Debug::Log("ShowInterstitialButtonClicked ADMOB");
  m_interstitial->Show();
  return true;
}

bool AdmobController::IsRewardVideoAvailable() {
  return m_rewardedTaken && AdMobSdk::RewardBasedVideoAd::Instance().IsLoaded();
}

bool AdmobController::ShowRewarded(CallbackEvent onCompletedEvent, CallbackEvent onCloseEvent) {
  onRewardedComplete = std::move(onCompletedEvent);
  onRewardClose = std::move(onCloseEvent);
  if (!IsRewardVideoAvailable()) {
    Debug::Log("Reward based video ad is not ready yet ADMOB");
    return false;
  }
  // A reward or close reported late for an earlier video must not count for this one.
  isrewardcompleted = false;
  isrewardclose = false;
  Debug::Log("ShowRewardedVideoButtonClicked ADMOB");
  AdMobSdk::RewardBasedVideoAd::Instance().Show();
  return true;
}

// SDK handlers --------------------------------------------------------------------------------

void AdmobController::BannerLoadSucces() {
  Debug::Log("Admob Banner Loaded");
  bannerLoaded = true;
  m_bannerJustLoaded = true;
}

void AdmobController::BannerLoadFailed(const std::string& message) {
  Debug::Log("Admob Banner failed: " + message);
  bannerLoaded = false;
  m_bannerFailed = true;
}

// A success ends the run of failures, so the next failure counts as the first again.
void AdmobController::InterstitialLoaded() {
  currentRetryInterstitial = 0;
}

// Two flags because they are taken at different points: the reload starts even offline, while the
// close callback waits for the network.
void AdmobController::InterstitialClosed() {
  Debug::Log("Admob Reload Interstitial");
  isinterstitialclosed = true;
  m_reloadInterstitial = true;
}

// With isLoadToFaild off, a failure is only logged: no count, no retry.
void AdmobController::InterstitialFailed(const std::string& message) {
  Debug::Log("Admob Interstitial failed: " + message);
  if (!isLoadToFaild) return;
  // Counted before the flag goes up, so the Update that takes the flag computes its delay with
  // this failure included.
  ++currentRetryInterstitial;
  interstitialFailedToLoad = true;
}

void AdmobController::OnAdClosed() {
  Debug::Log("Admob OnAdClosed");
  isrewardclose = true;
  m_reloadRewardedVideo = true;
}

void AdmobController::RewardedVideoLoaded() {
  currentRetryRewardedVideo = 0;
}

// Only notes the reward. Update pays it when it handles the close, so the game's callback runs
// after the video has gone.
void AdmobController::RewardedVideoWatched() {
  Debug::Log("Admob RewardedVideoWatched");
  isrewardcompleted = true;
}

void AdmobController::RewardedVideoFailed(const std::string& message) {
  Debug::Log("Admob Rewarded failed: " + message);
  if (!isLoadToFaild) return;
  ++currentRetryRewardedVideo;
  rewardedVideoFailedToLoad = true;
}

// The ad is stored before the flag is raised, so whoever takes the flag finds it. If a second ad
// arrives before the next Update, it replaces the first and one delivery is made.
void AdmobController::NativeAdLoaded(std::shared_ptr<AdMobSdk::NativeAd> ad) {
  Debug::Log("Unified Native ad loaded.");
  {
    std::lock_guard lock(m_nativeMutex);
    m_nativeInbox = std::move(ad);
  }
  unifiedNativeAdLoaded = true;
}

void AdmobController::NativeAdFailed(const std::string& message) {
  Debug::Log("Native ad failed to load: " + message);
  {
    std::lock_guard lock(m_nativeMutex);
    m_nativeFailMessage = message;
  }
  m_nativeFailed = true;
}

// The main loop -------------------------------------------------------------------------------

namespace {
// A flag a handler raised, taken down by the main loop. Most frames find every flag down: a
// plain read says so without the locked exchange (a flag raised meanwhile is taken next frame).
bool TakeFlag(std::atomic<bool>& flag) {
  return flag.load(std::memory_order_relaxed) && flag.exchange(false);
}
}  // namespace

void AdmobController::Update() {
  // What the handlers start at once, online or not.
  if (TakeFlag(m_bannerJustLoaded)) {
    // A loaded banner shows itself; the game may have asked for none.
    if (IAdsMediationHost::instance && IAdsMediationHost::instance->isHideBanner()) HideBanner();
  }
  // Unlike the load retries, this report does not depend on isLoadToFaild.
  if (TakeFlag(m_bannerFailed))
    Invoke("BannerLoadError", kBannerFailReportDelay, [this] { BannerLoadError(); });
  if (TakeFlag(m_reloadInterstitial)) LoadInterstitial();
  if (TakeFlag(m_reloadRewardedVideo)) LoadRewardedVideo();

  // Everything else waits for the network to come back.
  if (!Application::internetReachable()) return;

  if (TakeFlag(interstitialFailedToLoad)) {
    // Stays true until LoadInterstitial runs, so RetryFailedLoads can tell that a retry is still
    // waiting.
    m_interstitialRetryDue = true;
    // The name must match the one LoadInterstitial cancels, or an earlier manual load would leave
    // this retry running. After three failures in a row the delay is RetryDelay(3).
    Invoke("LoadInterstitial", RetryDelay(currentRetryInterstitial),
           [this] { LoadInterstitial(); });
  }
  if (TakeFlag(rewardedVideoFailedToLoad)) {
    m_rewardedRetryDue = true;
    Invoke("LoadRewardedVideo", RetryDelay(currentRetryRewardedVideo),
           [this] { LoadRewardedVideo(); });
  }
  if (TakeFlag(isinterstitialclosed)) {
    // Fired once per show: a second close report finds nothing to fire.
    CallbackEvent closed = std::exchange(onIntersitialClose, CallbackEvent{});
    closed.Invoke();
  }
  if (TakeFlag(isrewardclose)) {
    // Both callbacks are taken out before either runs, so one that starts another video can store
    // new callbacks without losing them. Exactly one path follows: a rewarded video runs the
    // completed callback and not the close one, an unrewarded video the close one.
    CallbackEvent completed = std::exchange(onRewardedComplete, CallbackEvent{});
    CallbackEvent closed = std::exchange(onRewardClose, CallbackEvent{});
    if (TakeFlag(isrewardcompleted)) {
      if (completed) {
        // The gap has already restarted when the reward callback runs; without such a callback it
        // is left alone.
        RestartInterstitialGap();
        completed.Invoke();
      }
    } else {
      closed.Invoke();
    }
  }
  if (TakeFlag(unifiedNativeAdLoaded)) DeliverNative();
  if (TakeFlag(m_nativeFailed)) {
    if (nativeFail) nativeFail();
  }
}

// Checks both stages of a failure: already scheduled, or still a raised flag, as happens offline
// where Update does not reach the scheduling step. The load cancels the waiting retry, so the ad
// is not requested twice.
void AdmobController::RetryFailedLoads() {
  if (m_interstitialRetryDue || interstitialFailedToLoad) LoadInterstitial();
  if (m_rewardedRetryDue || rewardedVideoFailedToLoad) LoadRewardedVideo();
}

void AdmobController::DeliverNative() {
  {
    std::lock_guard lock(m_nativeMutex);
    // Only the hand-over is locked; the callback and registration below run unlocked, so a handler
    // storing a new ad is not held up by them. With an empty inbox the ad already kept is used
    // again.
    if (m_nativeInbox) m_nativeAd = std::move(m_nativeInbox);
  }
  if (!m_nativeAd) return;
  const AdMobSdk::NativeAd& ad = *m_nativeAd;
  NativeAdsModel model;
  model.title = ad.GetHeadlineText();
  model.body = ad.GetBodyText();
  model.advertiserName = ad.GetAdvertiserText();
  const auto images = ad.GetImageTextures();
  // Only the first image is used; an ad without images gives null, which the receiver of the model
  // has to expect.
  model.mainImg = images.empty() ? nullptr : images.front();
  model.iconAds = ad.GetIconTexture();
  model.price = ad.GetPrice();
  model.star = ad.GetStarRating();
  model.storeName = ad.GetStore();
  model.callToActionText = ad.GetCallToActionText();
  model.adChoice = ad.GetAdChoicesLogoTexture();
  if (nativeDone) {
    // The model is a local passed by reference, so the callback must copy what it wants to keep.
    // It runs before the objects are registered with the ad.
    nativeDone(model);
    Debug::Log("Success native callback");
  }
  if (GameObject* icon = registerIconObject.get()) {
    Debug::Log(m_nativeAd->RegisterIconImageGameObject(icon)
                   ? "Success to register icon image ad asset"
                   : "Handle failure to register ad asset");
  }
  if (registerMainImgObject && registerCallActionObject) {
    Debug::Log(m_nativeAd->RegisterCallToActionGameObject(registerCallActionObject.get())
                   ? "Success to register action ad asset"
                   : "Handle failure to register ad asset");
  }
}

// Targets and callbacks are stored before the request, so its result finds them in place. With an
// empty nativeId no request is made and neither callback is called.
void AdmobController::LoadNativeAds(GameObject* iconObject, GameObject* mainImgObject,
                                    GameObject* callActionObject, NativeDone done,
                                    NativeFail fail) {
  registerIconObject = iconObject;
  registerMainImgObject = mainImgObject;
  registerCallActionObject = callActionObject;
  nativeDone = std::move(done);
  nativeFail = std::move(fail);
  InitNative();
}

void AdmobController::InitNative() {
  Debug::Log("na " + (m_nativeAd ? m_nativeAd->ToString() : std::string()));
  if (nativeId.empty()) return;
  m_nativeLoader = std::make_unique<AdMobSdk::AdLoader>(nativeId);
  m_nativeLoader->SetOnUnifiedNativeAdLoaded(
      [this](std::shared_ptr<AdMobSdk::NativeAd> ad) { NativeAdLoaded(std::move(ad)); });
  m_nativeLoader->SetOnAdFailedToLoad([this](const std::string& m) { NativeAdFailed(m); });
  m_nativeLoader->LoadAd(AdMobSdk::AdRequest{});
}

REGISTER_COMPONENT(AdmobController);

}  // namespace Tarnix
