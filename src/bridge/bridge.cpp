/*
 * Passes the game's requests for ads, purchases, social pages and analytics to whichever service
 * is registered in ServiceHooks at the moment of the call. A typical request logs a line, checks
 * its slot, then either forwards the call or logs through Missing what did not happen. The four
 * switches live in PlayerPrefs behind static accessors, so they can be read and set without a live
 * bridge. When no service takes the request, the methods differ in what becomes of the caller's
 * event: some invoke it themselves, others drop it and leave the caller to act on that.
 */
#include "bridge/bridge.h"

#include <algorithm>

#include "bridge/service_hooks.h"
#include "platform/core/log.h"
#include "platform/data/prefs_store.h"
#include "state/progress.h"

namespace Tarnix::Bridge {

namespace {
// `absent` matters only while the key has never been stored. Once it is, any value but 1 reads as
// false: a stored 2 turns off even a switch that defaults to true.
bool GetSwitch(const char* key, bool absent) {
  return PlayerPrefs::GetInt(key, absent ? 1 : 0) == 1;
}
void SetSwitch(const char* key, bool value) {
  PlayerPrefs::SetInt(key, value ? 1 : 0);
}
// The way the maker's log lines have always spelled a bool.
const char* BoolText(bool value) {
  return value ? "True" : "False";
}
// Returns void so that a void method can log the gap and leave in one statement, `return
// Missing(...)`.
void Missing(const char* service, const std::string& what) {
  Debug::Log(std::string("BRIDGE: no ") + service + " service; " + what);
}
}  // namespace

bool BridgeController::CanShowAds() {
  return GetSwitch(kCanShowAdsKey, true);
}
void BridgeController::SetCanShowAds(bool value) {
  SetSwitch(kCanShowAdsKey, value);
}
bool BridgeController::IsFreeContinue() {
  return GetSwitch(kIsFreeContinueKey, false);
}
void BridgeController::SetIsFreeContinue(bool value) {
  SetSwitch(kIsFreeContinueKey, value);
}
bool BridgeController::IsShowVip() {
  return GetSwitch(kIsShowVipKey, false);
}
void BridgeController::SetIsShowVip(bool value) {
  SetSwitch(kIsShowVipKey, value);
}
bool BridgeController::IsBuyProduct() {
  return GetSwitch(kIsBuyProductKey, false);
}
void BridgeController::SetIsBuyProduct(bool value) {
  SetSwitch(kIsBuyProductKey, value);
}

void BridgeController::Bind(Binder<BridgeController>& b) {
  b.Field("enableBanner", &BridgeController::enableBanner);
}

void BridgeController::Awake() {
  // The return matters as much as the Destroy: without it the duplicate would go on to take over
  // `instance` and be kept across scene loads.
  if (instance && instance != this) {
    Destroy(gameObject());
    return;
  }
  instance = this;
  DontDestroyOnLoad(gameObject());
}

void BridgeController::OnDestroy() {
  // A duplicate destroyed from Awake also ends up here; the comparison stops it from clearing the
  // pointer to the bridge that stays.
  if (instance == this) instance = nullptr;
}

bool BridgeController::ShowIntersitialAd(bool isNext, CallbackEvent onClosed) {
  Debug::Log("=====Intersitial Show success!=====");
  // The comparison is strict: with levelAllowADS at 3, a player whose highest unlocked level is 3
  // sees no ad and one at 4 may. With no configuration the limit is 0, so level 1 already passes.
  if (CanShowAds() && LevelController::GetUnlockLevel() > ServiceHooks::levelAllowADS()) {
    // From here the mediation owns `onClosed` and fires it whether or not an ad is shown. Invoking
    // it here as well would run the caller's next step twice.
    if (ServiceHooks::mediation) return ServiceHooks::mediation->ShowIntersitial(isNext, onClosed);
    Missing("mediation", "no interstitial");
  }
  // Reached when the gate is closed or no mediation is registered. Callers continue the game from
  // this event, so it has to fire on this path too.
  onClosed.Invoke();
  return false;
}

// Unlike the interstitial, a refusal does not fire `onClosed`: the caller must look at the result
// and carry on by itself when it is false.
bool BridgeController::ShowRewardedAd(CallbackEvent onRewarded, CallbackEvent onClosed) {
  Debug::Log("=====Rewarded Show success!=====");
  if (ServiceHooks::mediation) return ServiceHooks::mediation->ShowRewarded(onRewarded, onClosed);
  Missing("mediation", "no rewarded video");
  return false;
}

void BridgeController::ShowBannerAd() {
  const bool canShow = CanShowAds();
  Debug::Log(std::string("hien quang cao banner khong  ") + BoolText(canShow));
  if (!canShow) {
    // With ads switched off, a banner that is already up is taken down, so calling this again
    // after the switch changes is enough to apply it.
    HideBannerAD();
    return;
  }
  Debug::Log("=====Banner Show success!=====");
  if (!ServiceHooks::mediation) return Missing("mediation", "no banner");
  // The hide switch is cleared before the banner is requested, so the controller does not get the
  // request while still told to keep it hidden. HideBannerAD likewise sets the switch before it
  // hides.
  ServiceHooks::mediation->SetHideBanner(false);
  ServiceHooks::mediation->CallShowBanner();
}

void BridgeController::HideBannerAD() {
  if (ServiceHooks::mediation) ServiceHooks::mediation->SetHideBanner(true);
  Debug::Log("=====Banner Hide success!=====");
  if (ServiceHooks::mediation) ServiceHooks::mediation->HideBanner();
}

void BridgeController::ShowNative() {
  Debug::Log("NATIVE -----x- show");
  if (ACTION_SHOW_NATIVE.HasSubscribers()) ACTION_SHOW_NATIVE.Invoke();
}

void BridgeController::HideNative() {
  Debug::Log("NATIVE -----x- hide");
  ACTION_HIDE_NATIVE.Invoke();
}

// The id goes to the subscribers unchanged; the bridge keeps no record of which native ad is
// loaded or showing.
void BridgeController::LoadNative(int id) {
  Debug::Log("NATIVE -----x- load" + std::to_string(id));
  ACTION_LOAD_NATIVE.Invoke(id);
}

// The bridge records nothing about the sale: neither the IsBuyProduct switch nor NonConsumableList
// changes here, so such bookkeeping belongs to the listeners of the event. Without a purchase
// service the event is dropped uninvoked.
void BridgeController::PurchaseProduct(const std::string& productSku,
                                       UnityStringEvent onDonePurchaseEvent) {
  Debug::Log("=====Purchase product success!=====");
  if (!ServiceHooks::purchases) return Missing("purchase", "nothing bought: " + productSku);
  ServiceHooks::purchases->BuyProduct(productSku, onDonePurchaseEvent);
}

void BridgeController::RestorePurchase() {
  Debug::Log("=====Restore Purchase success!=====");
  if (!ServiceHooks::purchases) return Missing("purchase", "nothing restored");
  ServiceHooks::purchases->RestorePurchases();
}

void BridgeController::RateGame(CallbackEvent /*onRateRewarded*/) {
  Debug::Log("=====Rate Success=====");
  if (!ServiceHooks::community) return Missing("community", "no store page opened");
  ServiceHooks::community->RateGame();
}

void BridgeController::ShareGame(CallbackEvent onShareRewarded) {
  Debug::Log("=====Share Success=====");
  // Runs before the slot is checked, so the listeners are called whether or not a share follows,
  // and they finish before it starts. ShowFacebook and ShowInstagram keep the same order.
  onShareRewarded.Invoke();
  if (!ServiceHooks::social) return Missing("social", "nothing shared");
  ServiceHooks::social->Share();
}

void BridgeController::ShowFacebook(CallbackEvent onOpenFBRewarded) {
  Debug::Log("=====Show Facebook Success=====");
  onOpenFBRewarded.Invoke();
  if (!ServiceHooks::community) return Missing("community", "no Facebook page opened");
  ServiceHooks::community->OpenFacebookTarnix();
}

void BridgeController::ShowInstagram(CallbackEvent onInstaRewarded) {
  Debug::Log("=====Show Instagram Success=====");
  onInstaRewarded.Invoke();
  if (!ServiceHooks::community) return Missing("community", "no Instagram page opened");
  ServiceHooks::community->OpenInstagramTarnix();
}

void BridgeController::ShowTwitter(CallbackEvent onTwitterRewarded) {
  Debug::Log("=====Show Twitter Success=====");
  onTwitterRewarded.Invoke();
}

void BridgeController::PublishHighScore(int score) {
  Debug::Log("=====Publish Score:" + std::to_string(score) + "Success=====");
}

void BridgeController::ShowLeaderBoard() {
  Debug::Log("=====Show Leaderboard success!=====");
}

void BridgeController::Moregames() {
  Debug::Log("=====Show Moregames success!=====");
}

void BridgeController::CheckTutComplete(bool /*value*/) {
  Debug::Log("=====Tuturial success!=====");
}

// The analytics calls are silent: without the service the event is dropped and nothing is logged.
void BridgeController::TrackingDataGame(const std::string& index) {
  if (ServiceHooks::analytics) ServiceHooks::analytics->LogEvent(index);
}

void BridgeController::SentEventIAP(const std::string& nameProd) {
  if (ServiceHooks::analytics) ServiceHooks::analytics->LogEvent(nameProd);
}

// A linear search keeps the first position of each id: adding A, B, A leaves A, B.
void BridgeController::AddNonConsumableLists(const std::string& productSku) {
  if (std::find(NonConsumableList.begin(), NonConsumableList.end(), productSku) ==
      NonConsumableList.end())
    NonConsumableList.push_back(productSku);
}

REGISTER_COMPONENT(BridgeController);

}  // namespace Tarnix::Bridge
