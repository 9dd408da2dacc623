#pragma once
// UINativeAds: a panel that shows one native ad (headline, body, call-to-action label, main
// picture, icon, ad-choices logo) in the game's own layout. Panels sit in scenes with a number;
// game code drives them only through the bridge's actions: LoadNative(id) loads the panel with
// that number (and empties every other one), ShowNative() and HideNative() show or hide them
// all. The ad comes from the AdMob adapter through the mediation controller.
//
// A panel subscribes to the bridge when it first runs and unsubscribes when it is destroyed; the
// callbacks it hands the mediation hold a weak handle, so an ad that arrives after the panel is
// gone is dropped.
//
// DontDestroyOnLoadNative can keep one panel's object alive across scene loads.
//
// NativeAdSlot is what places a panel in front of a player: on a screen, behind the setting
// "services.native_panel" (off by default), it asks the bridge to load and show its panel once
// the panels have started. Off, its object is switched off and no panel under it runs.

#include <string>

#include "platform/core/assets.h"
#include "platform/core/callback.h"
#include "platform/core/coroutine.h"
#include "platform/core/scene.h"
#include "platform/ui/ui.h"
#include "services/native_ads_model.h"

namespace Tarnix {

class UINativeAds : public Component {
 public:
  /// The panel's number, matched by LoadNative(id).
  int idNative = 0;
  /// A banner-shaped panel never shows or fills its main picture.
  bool isBannerShape = false;
  /// Handed to the ad network to register the ad's icon and call-to-action for clicks.
  Ref<GameObject> registerIconObject;
  Ref<GameObject> registerMainImgObject;
  Ref<GameObject> registerCallActionObject;
  Ref<Text> header;
  Ref<Text> body;
  Ref<Text> txtAction;
  Ref<RawImage> icon;
  Ref<RawImage> mainImg;
  Ref<RawImage> adChoiceRawImg;  // optional
  Ref<RawImage> actionImg;
  /// Decorations switched on when the panel shows.
  Ref<GameObject> adsIcon;
  Ref<GameObject> adsChoice;
  /// Switched on when loading fails (optional).
  Ref<GameObject> objectShowWhenFail;
  /// The main picture's bounding box, reference pixels.
  float maxWidth = 200;
  float maxHeght = 200;

  /// An ad has been loaded into the panel.
  bool success = false;
  /// The panel has been asked to show (remembered until the ad arrives).
  bool showing = false;

  static void Bind(Binder<UINativeAds>& b);
  void Start() override;
  void OnDestroy() override;

  void LoadNative(int id);
  void ShowNative();
  void Hide();
  void OnNativeDone(const NativeAdsModel& model);
  void OnNativeFail();

  /// The main picture's size in a `maxW` x `maxH` box, keeping the picture's aspect ratio.
  static Vector2 FitSize(int width, int height, float maxW, float maxH);

 private:
  Callback<>::Token m_showToken = 0;
  Callback<>::Token m_hideToken = 0;
  Callback<int>::Token m_loadToken = 0;
  bool m_subscribed = false;
};

class DontDestroyOnLoadNative : public Component {
 public:
  static inline DontDestroyOnLoadNative* instance = nullptr;
  bool isDondestroy = false;

  static void Bind(Binder<DontDestroyOnLoadNative>& b);
  void Awake() override;
  void OnDestroy() override;
};

class NativeAdSlot : public Component {
 public:
  /// The number of the panel this screen asks for.
  int idNative = 1;
  static constexpr const char* kSetting = "services.native_panel";

  static void Bind(Binder<NativeAdSlot>& b);
  void Awake() override;
  void Start() override;

 private:
  Coroutine Request();
};

}  // namespace Tarnix
