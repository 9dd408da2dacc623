#pragma once
// The contract every ad network adapter keeps, and their common base.
//
// The mediation controller holds the adapters in per-format priority lists and talks to them
// only through IAdNetwork: it decides when an ad is due, the adapters only load and show. Each
// adapter is a component on a child of the mediation controller's object and starts itself when
// it first runs. Main loop only: an adapter whose SDK calls back on another thread hands those
// events to the main loop itself, so every event below reaches its caller on the main loop.
//
// Events handed to an adapter (`onCloseEvent`, `onCompletedEvent`) are stored and invoked later;
// an absent event is never invoked.

#include "bridge/callback_event.h"
#include "platform/core/assets.h"
#include "platform/core/scene.h"

namespace Tarnix::AdsNetwork {

/// The twelve operations, in this order.
class IAdNetwork {
 public:
  virtual ~IAdNetwork() = default;
  /// Starts the network's SDK and the first interstitial and rewarded loads.
  virtual void InitializeAds() = 0;
  /// Creates and requests a banner (asked by the mediation when this is its banner network).
  virtual void LoadBanner() = 0;
  virtual void LoadInterstitial() = 0;
  virtual void LoadRewardedVideo() = 0;
  /// Reports to the mediation that this network's banner failed to load.
  virtual void BannerLoadError() = 0;
  virtual bool IsBannerAvailable() = 0;
  /// False when no banner is loaded.
  virtual bool ShowBanner() = 0;
  virtual void HideBanner() = 0;
  virtual bool IsInterstitialAvailable() = 0;
  /// False when none is loaded (the event is stored all the same and never invoked for it).
  /// True: `onCloseEvent` fires when the ad closes.
  virtual bool ShowIntersitial(CallbackEvent onCloseEvent) = 0;
  virtual bool IsRewardVideoAvailable() = 0;
  /// False when none is loaded. True: `onCompletedEvent` fires when the reward is earned, at
  /// most once per video; what fires on a close depends on the network (see each adapter).
  virtual bool ShowRewarded(CallbackEvent onCompletedEvent, CallbackEvent onCloseEvent) = 0;
};

}  // namespace Tarnix::AdsNetwork

namespace Tarnix {

/// The contract the adapters implement: the same twelve operations as IAdNetwork.
class ICustomAds : public AdsNetwork::IAdNetwork {};

/// What the adapters use of the mediation controller. The mediation controller implements it
/// and sets `instance` when it wakes (clearing it when destroyed); with none, adapters still
/// load and show, and the reports go nowhere.
class IAdsMediationHost {
 public:
  static inline IAdsMediationHost* instance = nullptr;

  virtual ~IAdsMediationHost() = default;
  /// A banner network's banner failed: try the next banner network.
  virtual void BannerLoadFail() = 0;
  /// Start of the current interstitial gap, seconds of game time (`lastTimeShowAds`).
  virtual void SetLastTimeShowAds(float gameTime) = 0;
  /// The game asked for the banner to be hidden (`isHideBanner`).
  virtual bool isHideBanner() const = 0;
  /// The mediation's banner-shown flag (`SetBannerShowed`).
  virtual void SetBannerShowed(bool showed) = 0;
};

/// The adapters' base: every operation does nothing, or answers false, until an adapter says
/// otherwise; BannerLoadError reports to the mediation controller.
class AdsNetworkController : public Component, public ICustomAds {
 public:
  void InitializeAds() override {}
  void LoadBanner() override {}
  void LoadInterstitial() override {}
  void LoadRewardedVideo() override {}
  void BannerLoadError() override;
  bool IsBannerAvailable() override { return false; }
  bool ShowBanner() override { return false; }
  void HideBanner() override {}
  bool IsInterstitialAvailable() override { return false; }
  bool ShowIntersitial(CallbackEvent /*onCloseEvent*/) override { return false; }
  bool IsRewardVideoAvailable() override { return false; }
  bool ShowRewarded(CallbackEvent /*onCompletedEvent*/, CallbackEvent /*onCloseEvent*/) override {
    return false;
  }

  /// A load that fails, again and again, is never given up on: networks run dry for a while and
  /// fill again. The first retry of a failed interstitial or rewarded load waits `reloadTime`
  /// seconds of game time, each further failure in a row doubles the wait, up to
  /// `kMaxReloadTime`; a load that fills starts again from `reloadTime`.
  static constexpr float reloadTime = 30.0f;
  static constexpr float kMaxReloadTime = 300.0f;
  /// The wait before the retry that follows `failuresInARow` failed loads (1 or more).
  static float RetryDelay(int failuresInARow);

  /// Loads at once every format whose failed load waits for its retry (the network came back,
  /// the game returned to the foreground). Formats loaded or loading are left alone.
  virtual void RetryFailedLoads() {}
  /// A failed banner reports BannerLoadError this many seconds of game time later.
  static constexpr float kBannerFailReportDelay = 10.0f;

 protected:
  /// Restarts the mediation's interstitial gap now (a rewarded video counts as an ad shown).
  static void RestartInterstitialGap();
};

}  // namespace Tarnix
