/*
 * Routes the bridge's ad requests to the AdmobController found among this object's children,
 * looked up again for each request. Interstitials are paced by one game-time stamp: Awake sets it,
 * a shown interstitial restarts it, and SetLastTimeShowAds lets an adapter move it. Rewarded
 * videos pass straight through without a gap check.
 */
#include "services/one_network_ads.h"

#include "platform/core/log.h"
#include "platform/core/time.h"
#include "services/admob_controller.h"

namespace Tarnix {

void OneNetworkAds::Bind(Binder<OneNetworkAds>& b) {
  b.Field("gap", &OneNetworkAds::gap);
}

void OneNetworkAds::Awake() {
  // A slot already taken is left alone, so the component that registered first keeps it; OnDestroy
  // compares before clearing for the same reason.
  if (!ServiceHooks::mediation) ServiceHooks::mediation = this;
  if (!IAdsMediationHost::instance) IAdsMediationHost::instance = this;
  m_lastTimeShowAds = Time::time();
}

void OneNetworkAds::Start() {
  // The adapter has woken with its settings by now; a banner unit means a banner is wanted.
  if (AdmobController* admob = Network(); admob && !admob->bannerId.empty()) admob->LoadBanner();
}

void OneNetworkAds::OnDestroy() {
  if (ServiceHooks::mediation == this) ServiceHooks::mediation = nullptr;
  if (IAdsMediationHost::instance == this) IAdsMediationHost::instance = nullptr;
}

AdmobController* OneNetworkAds::Network() const {
  return GetComponentInChildren<AdmobController>();
}

bool OneNetworkAds::ShowIntersitial(bool /*isNext*/, CallbackEvent onClosed) {
  AdmobController* admob = Network();
  // With a gap of 45 and a stamp of 100, a request at 144 is refused and one at 145 reaches the
  // adapter. The stamp moves only when the adapter reports an ad shown.
  if (admob && Time::time() - m_lastTimeShowAds >= gap && admob->ShowIntersitial(onClosed)) {
    m_lastTimeShowAds = Time::time();
    return true;
  }
  // IAdsMediation promises that a false return has already fired onClosed, so a caller waiting on
  // it can go on.
  onClosed.Invoke();
  return false;
}

bool OneNetworkAds::ShowRewarded(CallbackEvent onRewarded, CallbackEvent onClosed) {
  AdmobController* admob = Network();
  return admob && admob->ShowRewarded(onRewarded, onClosed);
}

void OneNetworkAds::CallShowBanner() {
  if (AdmobController* admob = Network(); admob && admob->IsBannerAvailable()) admob->ShowBanner();
}

void OneNetworkAds::HideBanner() {
  if (AdmobController* admob = Network()) admob->HideBanner();
}

REGISTER_COMPONENT(OneNetworkAds);

}  // namespace Tarnix
