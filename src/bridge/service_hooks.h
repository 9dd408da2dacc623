#pragma once
// What the bridge forwards to: the ad mediation controller, the purchase controller, the
// community links, analytics and the service object's configuration. Each is a small interface
// that the service's component implements; the component registers itself in ServiceHooks when
// it wakes and clears its slot when it is destroyed (only if the slot still points at it), as
// the game's static `instance` fields do.
//
// An empty slot is a run without that service (no ad configuration, a desktop build): the
// bridge then behaves as the services would with nothing to show (see bridge.h).
// Main loop only.

#include <string>

#include "bridge/callback_event.h"
#include "platform/render/texture2d.h"

namespace Tarnix {

/// The ad mediation controller, as the bridge uses it.
class IAdsMediation {
 public:
  virtual ~IAdsMediation() = default;
  /// Shows an interstitial under the configured pacing. True when one is shown: `onClosed` then
  /// fires once when it closes. False when none is shown: `onClosed` has fired already.
  virtual bool ShowIntersitial(bool isNext, CallbackEvent onClosed) = 0;
  /// Shows a rewarded video. False: nothing is shown and nothing will be invoked.
  virtual bool ShowRewarded(CallbackEvent onRewarded, CallbackEvent onClosed) = 0;
  /// The controller's `isHideBanner` switch (the game asked for the banner to be hidden).
  virtual void SetHideBanner(bool hide) = 0;
  virtual void CallShowBanner() = 0;
  virtual void HideBanner() = 0;
  /// Money the player spent, in the catalogue's reference currency (never a store's local
  /// price): every interstitial gap grows by it, up to the configured bound.
  virtual void SetMoney(float /*value*/) {}
};

/// The in-app purchase controller.
class IPurchases {
 public:
  virtual ~IPurchases() = default;
  /// `onDonePurchaseEvent` receives the product id once the store confirms the purchase.
  virtual void BuyProduct(const std::string& productSku, UnityStringEvent onDonePurchaseEvent) = 0;
  virtual void RestorePurchases() = 0;
};

/// The community links: the game's store page and the maker's social pages.
class ICommunity {
 public:
  virtual ~ICommunity() = default;
  virtual void RateGame() = 0;
  virtual void OpenFacebookTarnix() = 0;
  virtual void OpenInstagramTarnix() = 0;
};

/// The social network: a link share of the game, logging the player in first when needed.
class ISocial {
 public:
  virtual ~ISocial() = default;
  virtual void Share() = 0;
};

/// Analytics events.
class IAnalytics {
 public:
  virtual ~IAnalytics() = default;
  virtual void LogEvent(const std::string& name) = 0;
};

/// The service object: its applied configuration and its reports.
class IServiceConfig {
 public:
  virtual ~IServiceConfig() = default;
  /// Interstitials are offered only once the highest unlocked level is greater than this.
  virtual int levelAllowADS() const = 0;
  /// Reports the player's first purchase, `days` whole days after the first day the game ran.
  virtual void LogFirstPurchase(long long days) = 0;
};

/// Cross-promotion of another of the maker's apps, as the map's card offers it.
class ICrossPromotion {
 public:
  virtual ~ICrossPromotion() = default;
  /// The promoted app's icon for the map's card: null while no card is to show (promotion
  /// switched off by the configuration, or its picture not arrived).
  virtual TextureRef MenuIcon() const = 0;
  /// Opens the promoted app's store page.
  virtual void OpenPromotedApp() = 0;
};

/// The registered services; borrowed pointers, never owned.
struct ServiceHooks {
  static inline IAdsMediation* mediation = nullptr;
  static inline IPurchases* purchases = nullptr;
  static inline ICommunity* community = nullptr;
  static inline ISocial* social = nullptr;
  static inline IAnalytics* analytics = nullptr;
  static inline IServiceConfig* config = nullptr;
  static inline ICrossPromotion* crossPromotion = nullptr;

  /// 0 until a configuration is applied.
  static int levelAllowADS() { return config ? config->levelAllowADS() : 0; }
  /// Empties every slot (tests).
  static void Reset() {
    mediation = nullptr;
    purchases = nullptr;
    community = nullptr;
    social = nullptr;
    analytics = nullptr;
    config = nullptr;
    crossPromotion = nullptr;
  }
};

}  // namespace Tarnix
