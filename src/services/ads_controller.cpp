/*
 * Turns a configuration into ordered lists of ad adapters and serves the game's interstitial,
 * rewarded and banner requests from them. SetAdsData saves the pacing figures in PlayerPrefs and
 * rebuilds the lists; ShowIntersitial reads those figures back on later requests. Pacing rests on
 * two fields, lastTimeShowAds for the start of the gap and timeShowAdsFinal for its length. Update
 * handles what depends on time: reloading after a lost connection and the delayed banner. The
 * lists hold plain pointers to adapters on child objects and own none of them.
 */
#include "services/ads_controller.h"

#include <algorithm>

#include "bridge/bridge.h"
#include "platform/core/application.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/data/prefs_store.h"
#include "services/fan_controller.h"
#include "services/service_controller.h"
#include "services/unity_ads_controller.h"

namespace Tarnix {

using Bridge::BridgeController;

float AdsController::moneyToalBought() {
  return PlayerPrefs::GetFloat(kMoneyToalBoughtKey, 0.0f);
}
void AdsController::SetMoneyToalBought(float value) {
  PlayerPrefs::SetFloat(kMoneyToalBoughtKey, value);
}
int AdsController::OpenAdsOnAwake() {
  return PlayerPrefs::GetInt(kOpenAdsOnAwakeKey, 0);
}
float AdsController::TimeShowAdDefault() {
  return PlayerPrefs::GetFloat(kTimeShowAdDefaultKey, 45.0f);
}
float AdsController::TimeShowAdNext() {
  return PlayerPrefs::GetFloat(kTimeShowAdNextKey, 10.0f);
}
float AdsController::TimeShowAdReplay() {
  return PlayerPrefs::GetFloat(kTimeShowAdReplayKey, 15.0f);
}
int AdsController::RemoteAds() {
  return PlayerPrefs::GetInt(kRemoteAdsKey, 1);
}

void AdsController::Bind(Binder<AdsController>& b) {
  b.Field("timeShowAdsFinal", &AdsController::timeShowAdsFinal);
  b.Field("lastTimeShowAds", &AdsController::lastTimeShowAds);
}

void AdsController::Awake() {
  instance = this;
  bannerAdsLit.clear();
  intersitialAds.clear();
  rewardedAds.clear();
  // The run's banner state starts afresh with the controller (one per run).
  bannerAds = nullptr;
  // Static members outlive the object, so without this reset a new controller would inherit the
  // previous one's countdown and shown flag.
  timeWaitShowBanner = 5.0f;
  isBannerShowed = false;
  // A slot already taken (a stand-in installed first) is left to its owner.
  if (!ServiceHooks::mediation) ServiceHooks::mediation = this;
  if (!IAdsMediationHost::instance) IAdsMediationHost::instance = this;
}

void AdsController::OnDestroy() {
  if (instance == this) instance = nullptr;
  if (ServiceHooks::mediation == this) ServiceHooks::mediation = nullptr;
  if (IAdsMediationHost::instance == this) IAdsMediationHost::instance = nullptr;
  bannerAds = nullptr;
}

AdmobController* AdsController::Admob() const {
  return GetComponentInChildren<AdmobController>();
}
FanController* AdsController::FacebookAudienceNetwork() const {
  return GetComponentInChildren<FanController>();
}
UnityAdsController* AdsController::UnityAds() const {
  return GetComponentInChildren<UnityAdsController>();
}

// The match is exact and case-sensitive; anything else becomes Off, which BuildList skips.
AdType AdsController::GetType(const std::string& input) {
  if (input == "ADMOB") return AdType::Admob;
  if (input == "FAN") return AdType::AudienceNetwork;
  if (input == "UNITY") return AdType::UnityAds;
  return AdType::Off;
}

// Appends the networks named in a '-' separated value, in order. For "ADMOB-UNITY" the first find
// gives 5, so the token is ADMOB and start becomes 6; the second finds nothing and takes the rest,
// UNITY. Callers clear the list first, and a repeated token is added twice.
void AdsController::BuildList(const std::string& value, std::vector<Network*>& list) {
  size_t start = 0;
  for (;;) {
    const size_t end = value.find('-', start);
    const std::string token = value.substr(start, end == std::string::npos ? end : end - start);
    Network* network = nullptr;
    switch (GetType(token)) {
      case AdType::UnityAds:
        network = UnityAds();
        break;
      case AdType::AudienceNetwork:
        network = FacebookAudienceNetwork();
        break;
      case AdType::Admob:
        network = Admob();
        break;
      default:
        break;
    }
    if (network) list.push_back(network);
    if (end == std::string::npos) break;
    start = end + 1;
  }
}

void AdsController::SetAdsData(const std::string& bannerValue, const std::string& interValue,
                               const std::string& rewardValue, const std::string& nativeValue,
                               int _remoteAds, float _timeIntersitialDefault,
                               float _timeIntersitialBonusPurchase, float _timeShowAdsNext,
                               float _timeShowAdsReplay, int openAdsOnAwake) {
  PlayerPrefs::SetInt(kRemoteAdsKey, _remoteAds);
  PlayerPrefs::SetFloat(kTimeShowAdDefaultKey, _timeIntersitialDefault);
  PlayerPrefs::SetFloat(kTimeShowAdNextKey, _timeShowAdsNext);
  PlayerPrefs::SetFloat(kTimeShowAdReplayKey, _timeShowAdsReplay);
  timeShowAdsBonusPurchase = _timeIntersitialBonusPurchase;
  PlayerPrefs::SetInt(kOpenAdsOnAwakeKey, openAdsOnAwake);
  PlayerPrefs::Save();

  lastTimeShowAds = Time::time();
  // Must follow the writes above: for a buyer it replaces the three stored gaps, using the
  // timeShowAdsBonusPurchase just assigned.
  SetTimePurchase();

  bannerAdsLit.clear();
  intersitialAds.clear();
  rewardedAds.clear();
  Debug::Log("Banner all Networks :" + bannerValue);
  Debug::Log("Inter all Networks :" + interValue);
  Debug::Log("Reward all Networks :" + rewardValue);
  if (!bannerValue.empty()) {
    BuildList(bannerValue, bannerAdsLit);
    bannerisLoad = true;
    LoadBanner();
  }
  // Each adapter loads its own interstitial and rewarded video when it starts.
  if (!interValue.empty()) BuildList(interValue, intersitialAds);
  if (!rewardValue.empty()) BuildList(rewardValue, rewardedAds);
  if (!nativeValue.empty()) nativeAdsValue = nativeValue;
}

// Rebuilds the gaps from the configuration's base figures, not from the stored ones, so repeated
// calls do not pile up the bonus. With 10 spent, a factor of 2 and a maximum of 60, x is 20 and a
// base gap of 15 becomes 35; with 50 spent, 100 is cut to 60 and the gap becomes 75.
void AdsController::SetTimePurchase() {
  if (!BridgeController::IsBuyProduct()) return;
  FileData none;
  const FileData& config = ServiceController::instance && ServiceController::instance->s3Data
                               ? *ServiceController::instance->s3Data
                               : none;
  // Bounded, so that no total (an old save counted in a local currency's large numbers
  // included) can switch interstitials off for good.
  const float x = std::clamp(moneyToalBought() * timeShowAdsBonusPurchase, 0.0f,
                             static_cast<float>(config.timeIntersitialBonusMax));
  PlayerPrefs::SetFloat(kTimeShowAdNextKey, x + static_cast<float>(config.timeIntersitialNext));
  PlayerPrefs::SetFloat(kTimeShowAdReplayKey, x + static_cast<float>(config.timeIntersitialReplay));
  PlayerPrefs::SetFloat(kTimeShowAdDefaultKey,
                        x + static_cast<float>(config.timeIntersitialDefault));
  PlayerPrefs::Save();
}

// The amount is added to the stored total, so reporting one purchase twice counts it twice.
void AdsController::SetMoney(float value) {
  SetMoneyToalBought(moneyToalBought() + value);
  PlayerPrefs::Save();
  SetTimePurchase();
}

// With lastTimeShowAds at 100 and a gap of 45 this turns true at 145. The second test can only
// matter to a caller asking before the first ShowIntersitial, which sets startShow before it gets
// here.
bool AdsController::isCheckTimeShowInter() {
  Debug::Log("timeShowAdsFinal   " + std::to_string(timeShowAdsFinal));
  if (Time::time() - lastTimeShowAds >= timeShowAdsFinal) return true;
  return !startShow && OpenAdsOnAwake() == 1;
}

// On true the adapter has taken over onClosed; on false nobody will invoke it, so the caller must.
// A shown ad restarts the gap and clears isCheckCountNext, which makes mode 2 skip the next
// request.
bool AdsController::OfferInterstitial(CallbackEvent onClosed) {
  for (Network* network : intersitialAds) {
    if (!network->ShowIntersitial(onClosed)) continue;
    Debug::Log(" CHay quang cao duoc roi nek ");
    if (BridgeController::instance) BridgeController::instance->TrackingDataGame("InterComplete");
    lastTimeShowAds = Time::time();
    isCheckCountNext = false;
    return true;
  }
  return false;
}

// Invokes onClosed itself on each path that returns false, so a game waiting on it can go on
// without an ad; on true the adapter invokes it at the close.
bool AdsController::ShowIntersitial(bool isNext, CallbackEvent onClosed) {
  if (!startShow) {
    Debug::Log(" OpenAdsOnAwake    " + std::to_string(OpenAdsOnAwake()));
    // Set before the attempt, so the run's opening request is used up even when no ad was ready.
    startShow = true;
    if (OpenAdsOnAwake() == 1 && OfferInterstitial(onClosed)) {
      timeShowAdsFinal = TimeShowAdDefault();
      return true;
    }
    onClosed.Invoke();
    return false;
  }

  Debug::Log("Time quang cao tiep theo : " + std::to_string(Time::time() - lastTimeShowAds));
  const int mode = RemoteAds();
  if (mode == 1) {
    Debug::Log("remote ads time default");
    timeShowAdsFinal = TimeShowAdDefault();
  } else if (mode == 2) {
    Debug::Log("remote ads time next - replay");
    // Example: an ad shows at 100 and a Next request comes at 130. It is skipped and a gap of 10
    // starts there, so requests are refused until 140. The flag stays set through those refusals
    // until OfferInterstitial shows an ad, so no second skip happens in between.
    if (!isCheckCountNext) {
      Debug::Log(isNext ? " Khong chạy quảng cao Next Đâu     "
                        : " Khong chạy quảng cao Replay Đâu     ");
      isCheckCountNext = true;
      timeShowAdsFinal = isNext ? TimeShowAdNext() : TimeShowAdReplay();
      lastTimeShowAds = Time::time();
      onClosed.Invoke();
      return false;
    }
  }
  if (isCheckTimeShowInter() && OfferInterstitial(onClosed)) return true;
  onClosed.Invoke();
  return false;
}

// No pacing applies here. On false this method has invoked neither event, so the caller must deal
// with the refusal.
bool AdsController::ShowRewarded(CallbackEvent onCompletedEvent, CallbackEvent onClosed) {
  Debug::Log("rewardedAds List  :" + std::to_string(rewardedAds.size()));
  for (Network* network : rewardedAds) {
    if (auto* component = dynamic_cast<Component*>(network))
      Debug::Log(component->gameObject()->name);
    if (network->ShowRewarded(onCompletedEvent, onClosed)) return true;
  }
  return false;
}

void AdsController::LoadBanner() {
  if (bannerAdsLit.empty() || !BridgeController::CanShowAds()) return;
  if (index < static_cast<int>(bannerAdsLit.size())) bannerAds = bannerAdsLit[index];
  if (!bannerAds) return;
  bannerAds->LoadBanner();
  if (auto* component = dynamic_cast<Component*>(bannerAds))
    Debug::Log("Load banner: " + component->gameObject()->name);
}

// Moves to the next network and wraps round: with three, index runs 0, 1, 2, 0. With one, the same
// network is asked again.
void AdsController::BannerLoadFail() {
  if (bannerAdsLit.empty()) return;
  index += 1;
  if (index >= static_cast<int>(bannerAdsLit.size())) index = 0;
  LoadBanner();
}

void AdsController::ShowBanner() {
  Debug::Log("Banner List  :" + std::to_string(bannerAdsLit.size()));
  if (bannerAdsLit.empty() || !bannerAds || !bannerAds->IsBannerAvailable()) return;
  bannerAds->ShowBanner();
  isBannerShowed = true;
}

void AdsController::CallShowBanner() {
  if (bannerAdsLit.empty()) return;
  ShowBanner();
  Debug::Log("Call show banner");
}

// Goes through the whole list because a network used before a hand-over may still hold a banner.
void AdsController::HideBanner() {
  for (Network* network : bannerAdsLit)
    if (network->IsBannerAvailable()) network->HideBanner();
}

void AdsController::LoadNative(GameObject* registerIconObject, GameObject* registerMainImgObject,
                               GameObject* registerCallActionObject,
                               AdmobController::NativeDone nativeDone,
                               AdmobController::NativeFail nativeFail) {
  if (nativeAdsValue != "ADMOB") return;
  if (AdmobController* admob = Admob())
    admob->LoadNativeAds(registerIconObject, registerMainImgObject, registerCallActionObject,
                         std::move(nativeDone), std::move(nativeFail));
}

void AdsController::RetryFailedLoads() {
  for (AdsNetworkController* network : GetComponentsInChildren<AdsNetworkController>())
    network->RetryFailedLoads();
}

void AdsController::OnApplicationPause(bool paused) {
  // Back in the foreground: a network that ran dry a while ago may fill now.
  if (!paused) RetryFailedLoads();
}

// Being offline returns early, so the banner countdown stands still; isLoadAdsFail makes the
// reload run once per reconnection, not each frame.
void AdsController::Update() {
  if (!Application::internetReachable()) {
    if (!isLoadAdsFail) {
      Debug::Log("Mat mang roi con dau!!!!!!!!!!!!!");
      isLoadAdsFail = true;
    }
    return;
  }
  if (isLoadAdsFail) {
    Debug::Log("Co mang roi LOAD lai thoi!!!!!!!!!!!!!");
    isLoadAdsFail = false;
    for (Network* network : intersitialAds)
      network->LoadInterstitial();
    for (Network* network : rewardedAds)
      network->LoadRewardedVideo();
    RetryFailedLoads();  // the networks not listed, too
  }
  if (!bannerAdsLit.empty() && BridgeController::CanShowAds() && Time::timeScale() > 0 &&
      !isBannerShowed && !isHideBannerFlag && bannerisLoad) {
    // The test for a positive timeScale above protects this division, which turns game time back
    // into real time: at scale 0.5, a deltaTime of 0.01 counts as 0.02 seconds.
    timeWaitShowBanner -= Time::deltaTime() / Time::timeScale();
    if (timeWaitShowBanner <= 0) {
      Debug::Log(std::string("************isBannerShowed ") + (isBannerShowed ? "True" : "False"));
      CallShowBanner();
      // If no banner was ready, the next try comes 10 seconds later; once one is shown,
      // isBannerShowed stops the tries.
      timeWaitShowBanner = 10.0f;
    }
  }
}

REGISTER_COMPONENT(AdsController);

}  // namespace Tarnix
