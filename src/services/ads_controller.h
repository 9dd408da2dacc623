#pragma once
// AdsController: which ad network serves each format, and when an interstitial may show.
//
// Three priority lists of adapters (banner, interstitial, rewarded video) are built from network
// tokens each time a configuration is applied (SetAdsData). Every request walks its list in
// order and the first network with an ad ready serves it. Interstitials are paced on game time:
// mode 1 asks for a fixed gap since the last interstitial (or rewarded video, or configuration);
// mode 2 skips the request after each shown interstitial and starts a shorter gap from the skip.
// Money the player spent (in the catalogue's reference currency) lengthens every gap, by at most
// the configuration's `timeIntersitialBonusMax` seconds. The banner shows itself a few real seconds
// after a banner list exists, and a network whose banner fails hands over to the next in the list.
//
// It sits on the "Advertisement" child of the services object, with the three adapters on its
// own children, and fills the bridge's mediation slot and the adapters' host slot while it lives.
// Main loop only.

#include <string>
#include <vector>

#include "bridge/service_hooks.h"
#include "platform/core/assets.h"
#include "platform/core/scene.h"
#include "services/admob_controller.h"
#include "services/ads_network.h"

namespace Tarnix {

class FanController;
class UnityAdsController;

enum class AdType {
  Admob = 0,
  Applovin = 1,
  AudienceNetwork = 2,
  Iron = 3,
  UnityAds = 4,
  Vungle = 5,
  Adcolony = 6,
  Chartboost = 7,
  Tapjoy = 8,
  Off = 9,
};

class AdsController final : public Component, public IAdsMediation, public IAdsMediationHost {
 public:
  using Network = AdsNetwork::IAdNetwork;

  static inline AdsController* instance = nullptr;

  // Editor values: the gap in force and its start before any configuration arrives.
  float timeShowAdsFinal = 45.0f;
  float lastTimeShowAds = 0.0f;

  float timeShowAdsBonusPurchase = 1.0f;
  bool isCheckCountNext = false;
  std::vector<Network*> bannerAdsLit;
  std::vector<Network*> intersitialAds;
  std::vector<Network*> rewardedAds;
  std::string nativeAdsValue;
  static inline Network* bannerAds = nullptr;
  bool isLoadAdsFail = false;
  static inline float timeWaitShowBanner = 5.0f;
  static inline bool isBannerShowed = false;
  bool isHideBannerFlag = false;
  bool bannerisLoad = false;
  int index = 0;
  bool startShow = false;

  // Persisted settings, plain preference store; every read goes to the store.
  static float moneyToalBought();
  static void SetMoneyToalBought(float value);
  static int OpenAdsOnAwake();
  static float TimeShowAdDefault();
  static float TimeShowAdNext();
  static float TimeShowAdReplay();
  static int RemoteAds();

  static void Bind(Binder<AdsController>& b);
  void Awake() override;
  void Update() override;
  void OnApplicationPause(bool paused) override;
  void OnDestroy() override;
  /// Every adapter loads at once what failed and waits for its retry (the device came back
  /// online, the game came back to the foreground).
  void RetryFailedLoads();

  AdmobController* Admob() const;
  FanController* FacebookAudienceNetwork() const;
  UnityAdsController* UnityAds() const;

  void SetAdsData(const std::string& bannerValue, const std::string& interValue,
                  const std::string& rewardValue, const std::string& nativeValue, int _remoteAds,
                  float _timeIntersitialDefault, float _timeIntersitialBonusPurchase,
                  float _timeShowAdsNext, float _timeShowAdsReplay, int openAdsOnAwake);

  // IAdsMediation (the bridge).
  bool ShowIntersitial(bool isNext, CallbackEvent onClosed) override;
  bool ShowRewarded(CallbackEvent onCompletedEvent, CallbackEvent onClosed) override;
  void SetHideBanner(bool hide) override { isHideBannerFlag = hide; }
  void CallShowBanner() override;
  void HideBanner() override;
  void SetMoney(float value) override;

  void LoadNative(GameObject* registerIconObject, GameObject* registerMainImgObject,
                  GameObject* registerCallActionObject, AdmobController::NativeDone nativeDone,
                  AdmobController::NativeFail nativeFail);

  // IAdsMediationHost (the adapters).
  void BannerLoadFail() override;
  void SetLastTimeShowAds(float gameTime) override { lastTimeShowAds = gameTime; }
  bool isHideBanner() const override { return isHideBannerFlag; }
  void SetBannerShowed(bool showed) override { isBannerShowed = showed; }

  void SetTimePurchase();
  bool isCheckTimeShowInter();
  void LoadBanner();
  void ShowBanner();
  static AdType GetType(const std::string& input);

  static constexpr const char* kMoneyToalBoughtKey = "moneyToalBought";
  static constexpr const char* kOpenAdsOnAwakeKey = "OpenAdsOnAwake";
  static constexpr const char* kTimeShowAdDefaultKey = "TimeShowAdDefault";
  static constexpr const char* kTimeShowAdNextKey = "TimeShowAdNext";
  static constexpr const char* kTimeShowAdReplayKey = "TimeShowAdReplay";
  static constexpr const char* kRemoteAdsKey = "RemoteAds";

 private:
  void BuildList(const std::string& value, std::vector<Network*>& list);
  bool OfferInterstitial(CallbackEvent onClosed);
};

}  // namespace Tarnix
