#pragma once
// BridgeController: the one place where game code asks for ads, purchases, ratings, social pages
// and analytics. It keeps four persisted switches in the plain preference store, applies the
// game-level gate for interstitials, and forwards the rest to the services registered in
// ServiceHooks (service_hooks.h). Native-ad panels subscribe to its three actions.
//
// One bridge per run: the first to wake becomes `instance` and survives scene loads; a later one
// (a scene that lays out its own) destroys itself. Every operation writes its log line on entry,
// whatever the outcome. Main loop only; the bridge does no per-frame work.
//
// With a service missing (a run with no ad configuration, a desktop build) the bridge acts as
// that service would with nothing to offer: an interstitial fires `onClosed` at once and
// returns false, a rewarded video returns false, a purchase credits nothing, rating opens
// nothing. Each of these also logs one line saying which service is missing.

#include <string>
#include <vector>

#include "bridge/callback_event.h"
#include "platform/core/assets.h"
#include "platform/core/callback.h"
#include "platform/core/scene.h"

namespace Tarnix::Bridge {

class BridgeController : public Component {
 public:
  /// The single bridge; null before it wakes and after it is destroyed.
  static inline BridgeController* instance = nullptr;

  /// Raised by ShowNative, HideNative and LoadNative(id). Listeners must not destroy the bridge.
  static inline Callback<> ACTION_SHOW_NATIVE;
  static inline Callback<> ACTION_HIDE_NATIVE;
  static inline Callback<int> ACTION_LOAD_NATIVE;

  /// A counter offered to game code; the bridge never changes it.
  static inline int BuyProducted = 0;

  /// Product ids added by AddNonConsumableLists, each once, in the order added (memory only).
  std::vector<std::string> NonConsumableList;
  /// Banner switch offered to game code; nothing in the services reads it (memory only).
  bool enableBanner = true;

  // Persisted switches: ints 0/1 in the plain store; true exactly when the stored value is 1.
  static constexpr const char* kCanShowAdsKey = "CanShowAds";          // absent: true
  static constexpr const char* kIsFreeContinueKey = "IsFreeContinue";  // absent: false
  static constexpr const char* kIsShowVipKey = "IsShowVipAtStart";     // absent: false
  static constexpr const char* kIsBuyProductKey = "IsBuyProduct";      // absent: false
  static bool CanShowAds();
  static void SetCanShowAds(bool value);
  static bool IsFreeContinue();
  static void SetIsFreeContinue(bool value);
  static bool IsShowVip();
  static void SetIsShowVip(bool value);
  static bool IsBuyProduct();
  static void SetIsBuyProduct(bool value);

  static void Bind(Binder<BridgeController>& b);
  void Awake() override;
  void OnDestroy() override;

  /// Interstitial gate: only when CanShowAds and the highest unlocked level is greater than the
  /// service's levelAllowADS (0 until a configuration is applied) is the mediation asked;
  /// otherwise `onClosed` fires at once and the result is false. When true, `onClosed` fires
  /// once, when the ad closes.
  bool ShowIntersitialAd(bool isNext, CallbackEvent onClosed = {});
  /// No gate. False: nothing shown, nothing will be invoked.
  bool ShowRewardedAd(CallbackEvent onRewarded, CallbackEvent onClosed = {});
  void ShowBannerAd();
  void HideBannerAD();

  void ShowNative();
  void HideNative();
  void LoadNative(int id);

  /// The reward is granted from `onDonePurchaseEvent`, invoked with the product id once the
  /// store confirms the purchase.
  void PurchaseProduct(const std::string& productSku, UnityStringEvent onDonePurchaseEvent);
  void RestorePurchase();

  /// Opens the game's store page; `onRateRewarded` is never invoked.
  void RateGame(CallbackEvent onRateRewarded = {});
  /// The social operations invoke their event at once, before (or without) any page opening.
  /// ShareGame then shares the game's link on the social network (logging the player in first
  /// when needed); the player is told how it ended.
  void ShareGame(CallbackEvent onShareRewarded = {});
  void ShowFacebook(CallbackEvent onOpenFBRewarded = {});
  void ShowInstagram(CallbackEvent onInstaRewarded = {});
  void ShowTwitter(CallbackEvent onTwitterRewarded = {});

  void PublishHighScore(int score);
  void ShowLeaderBoard();
  void Moregames();
  void CheckTutComplete(bool value);

  /// Analytics events named `index` / `nameProd`, without parameters.
  void TrackingDataGame(const std::string& index);
  void SentEventIAP(const std::string& nameProd);

  void AddNonConsumableLists(const std::string& productSku);
  void ShowBeginPack() {}
};

}  // namespace Tarnix::Bridge
