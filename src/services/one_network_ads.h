#pragma once
// OneNetworkAds: serves the bridge's ad requests from the AdMob adapter alone, with the plain
// interstitial gap (45 s of game time since the last interstitial, the last rewarded video
// that paid, or the start). It stands where the mediation controller goes, on the object that
// holds the three adapters, and gives way to it: the mediation controller takes the same two
// slots (ServiceHooks::mediation, IAdsMediationHost::instance) and this component is removed
// from the template.
//
// Main loop only.

#include "platform/core/assets.h"
#include "platform/core/scene.h"
#include "services/ads_network.h"
#include "services/service_hooks.h"

namespace Tarnix {

class AdmobController;

class OneNetworkAds final : public Component, public IAdsMediation, public IAdsMediationHost {
 public:
  /// Seconds of game time between two interstitials.
  float gap = 45.0f;

  static void Bind(Binder<OneNetworkAds>& b);
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  // IAdsMediation (the bridge).
  bool ShowIntersitial(bool isNext, CallbackEvent onClosed) override;
  bool ShowRewarded(CallbackEvent onRewarded, CallbackEvent onClosed) override;
  void SetHideBanner(bool hide) override { m_hideBanner = hide; }
  void CallShowBanner() override;
  void HideBanner() override;

  // IAdsMediationHost (the adapters).
  void BannerLoadFail() override {}
  void SetLastTimeShowAds(float gameTime) override { m_lastTimeShowAds = gameTime; }
  bool isHideBanner() const override { return m_hideBanner; }
  void SetBannerShowed(bool) override {}

 private:
  AdmobController* Network() const;

  float m_lastTimeShowAds = 0;
  bool m_hideBanner = false;
};

}  // namespace Tarnix
