/*
 * Fills a panel with a native ad and switches its pieces on and off as the bridge's actions ask.
 * Loading and showing may come in either order: success records that an ad is in, showing that a
 * show was asked for, and whichever comes second puts the ad on screen. LoadNative passes the
 * request to the mediation, which answers through OnNativeDone or OnNativeFail. NativeAdSlot sets
 * this going one frame after it starts.
 */
#include "services/native_ads_panel.h"

#include "bridge/bridge.h"
#include "platform/core/log.h"
#include "platform/core/settings.h"
#include "platform/data/localization.h"
#include "services/ads_controller.h"
#include "services/service_controller.h"

namespace Tarnix {

using Bridge::BridgeController;

namespace {
const char* BoolText(bool value) {
  return value ? "True" : "False";
}
// Both overloads skip an empty reference, so a layout may leave a piece out. A Ref<GameObject>
// takes this one, and the template below serves components through their object.
void SwitchOn(const Ref<GameObject>& object) {
  if (object) object->SetActive(true);
}
template <typename T>
void SwitchOn(const Ref<T>& component) {
  if (component) component->gameObject()->SetActive(true);
}
}  // namespace

void UINativeAds::Bind(Binder<UINativeAds>& b) {
  b.Field("idNative", &UINativeAds::idNative);
  b.Field("isBannerShape", &UINativeAds::isBannerShape);
  b.Field("registerIconObject", &UINativeAds::registerIconObject);
  b.Field("registerMainImgObject", &UINativeAds::registerMainImgObject);
  b.Field("registerCallActionObject", &UINativeAds::registerCallActionObject);
  b.Field("header", &UINativeAds::header);
  b.Field("body", &UINativeAds::body);
  b.Field("txtAction", &UINativeAds::txtAction);
  b.Field("icon", &UINativeAds::icon);
  b.Field("mainImg", &UINativeAds::mainImg);
  b.Field("adChoiceRawImg", &UINativeAds::adChoiceRawImg);
  b.Field("actionImg", &UINativeAds::actionImg);
  b.Field("adsIcon", &UINativeAds::adsIcon);
  b.Field("adsChoice", &UINativeAds::adsChoice);
  b.Field("objectShowWhenFail", &UINativeAds::objectShowWhenFail);
  b.Field("maxWidth", &UINativeAds::maxWidth);
  b.Field("maxHeght", &UINativeAds::maxHeght);
}

void UINativeAds::Start() {
  Ref<UINativeAds> self(this);
  m_showToken = BridgeController::ACTION_SHOW_NATIVE.Subscribe([self] {
    if (self) self->ShowNative();
  });
  m_hideToken = BridgeController::ACTION_HIDE_NATIVE.Subscribe([self] {
    if (self) self->Hide();
  });
  m_loadToken = BridgeController::ACTION_LOAD_NATIVE.Subscribe([self](int id) {
    if (self) self->LoadNative(id);
  });
  // Tells OnDestroy that the three tokens were filled in; a panel destroyed before Start still
  // holds their initial zeros.
  m_subscribed = true;
  Debug::Log(std::string("NATIVE ----- bridge ") +
             (BridgeController::instance ? BridgeController::instance->gameObject()->name
                                         : std::string("(none)")));
}

void UINativeAds::OnDestroy() {
  // Nothing may call a panel that is gone.
  if (!m_subscribed) return;
  BridgeController::ACTION_SHOW_NATIVE.Unsubscribe(m_showToken);
  BridgeController::ACTION_HIDE_NATIVE.Unsubscribe(m_hideToken);
  BridgeController::ACTION_LOAD_NATIVE.Unsubscribe(m_loadToken);
  m_subscribed = false;
}

void UINativeAds::LoadNative(int id) {
  if (id != idNative) {
    // Hide comes before success is cleared, because it switches the children off only while
    // success is true. With success cleared, the next load for this panel's number asks for a new
    // ad.
    Hide();
    success = false;
    return;
  }
  if (success) return;
  AdsController* ads =
      ServiceController::instance ? ServiceController::instance->Advertisement() : nullptr;
  if (!ads) {
    Debug::Log("NATIVE ----- no mediation; nothing to load");
    return;
  }
  // The ad may arrive after this panel is gone; the handle then reads as null.
  Ref<UINativeAds> self(this);
  ads->LoadNative(
      registerIconObject.get(), registerMainImgObject.get(), registerCallActionObject.get(),
      [self](const NativeAdsModel& model) {
        if (self) self->OnNativeDone(model);
      },
      [self] {
        if (self) self->OnNativeFail();
      });
  Debug::Log("NATIVE ----- load");
}

void UINativeAds::ShowNative() {
  Debug::Log("NATIVE ----- load " + std::to_string(idNative) + "-- " + BoolText(success));
  showing = true;
  if (!success) return;  // shown when the ad arrives
  SwitchOn(header);
  SwitchOn(body);
  if (!isBannerShape) SwitchOn(mainImg);
  SwitchOn(icon);
  SwitchOn(adChoiceRawImg);
  SwitchOn(actionImg);
  // Hide switches off every direct child, so the first one is switched on again here; pieces
  // nested under it would otherwise stay invisible.
  if (transform()->childCount() > 0) transform()->GetChild(0)->gameObject()->SetActive(true);
  SwitchOn(adsChoice);
  SwitchOn(adsIcon);
}

void UINativeAds::Hide() {
  if (success) {
    for (int i = 0; i < transform()->childCount(); ++i)
      transform()->GetChild(i)->gameObject()->SetActive(false);
    Debug::Log("NATIVE ----- hide");
  }
  showing = false;
}

// The ratio of width to height decides which side fills the box. In a 200 x 200 box, a 400 x 200
// picture has ratio 2 and becomes 200 x 100; a 100 x 200 one has ratio 0.5 and becomes 100 x 200.
// The size check also keeps a zero height out of the division.
Vector2 UINativeAds::FitSize(int width, int height, float maxW, float maxH) {
  if (width <= 0 || height <= 0) return {0, 0};
  const float r = static_cast<float>(width) / static_cast<float>(height);
  if (r > 1) return {maxW, maxW / r};
  return {r * maxH, maxH};
}

void UINativeAds::OnNativeDone(const NativeAdsModel& model) {
  Debug::Log("NATIVE ----- load success");
  // Must be set before the ShowNative call at the end, which returns early while this is false.
  success = true;
  if (header && !model.title.empty()) header->text = model.title;
  if (body && !model.body.empty()) body->text = model.body;
  // An ad without its own call to action gets the game's.
  if (txtAction)
    txtAction->text =
        model.callToActionText.empty() ? Localization::Get("ad.open") : model.callToActionText;
  if (model.mainImg && !isBannerShape && mainImg) {
    mainImg->texture = model.mainImg;
    if (auto* rect = mainImg->GetComponent<RectTransform>())
      rect->sizeDelta = FitSize(model.mainImg->width, model.mainImg->height, maxWidth, maxHeght);
  }
  if (model.iconAds && icon) icon->texture = model.iconAds;
  if (model.adChoice && adChoiceRawImg) adChoiceRawImg->texture = model.adChoice;
  if (model.callToActionButton && actionImg) actionImg->texture = model.callToActionButton;
  if (showing) ShowNative();
}

void UINativeAds::OnNativeFail() {
  SwitchOn(objectShowWhenFail);
  gameObject()->SetActive(false);
}

REGISTER_COMPONENT(UINativeAds);

void DontDestroyOnLoadNative::Bind(Binder<DontDestroyOnLoadNative>& b) {
  b.Field("isDondestroy", &DontDestroyOnLoadNative::isDondestroy);
}

// The first flagged object claims instance; a later one, such as the copy a reloaded scene brings,
// destroys itself and returns before touching it. An object without the flag takes no part.
void DontDestroyOnLoadNative::Awake() {
  if (!isDondestroy) return;
  if (instance && instance != this) {
    Destroy(gameObject());
    return;
  }
  instance = this;
  DontDestroyOnLoad(gameObject());
}

void DontDestroyOnLoadNative::OnDestroy() {
  // A destroyed duplicate comes through here too; the comparison keeps it from clearing the
  // survivor's pointer.
  if (instance == this) instance = nullptr;
}

REGISTER_COMPONENT(DontDestroyOnLoadNative);

void NativeAdSlot::Bind(Binder<NativeAdSlot>& b) {
  b.Field("idNative", &NativeAdSlot::idNative);
}

void NativeAdSlot::Awake() {
  if (!Settings::GetBool(kSetting)) gameObject()->SetActive(false);
}

void NativeAdSlot::Start() {
  StartCoroutine(Request());
}

Coroutine NativeAdSlot::Request() {
  // The panels subscribe to the bridge when they first run, which is this frame.
  co_await NextFrame{};
  if (BridgeController* bridge = BridgeController::instance) {
    // Load goes first: panels with other numbers drop their ads, so the show that follows finds
    // success false there and puts nothing on screen.
    bridge->LoadNative(idNative);
    bridge->ShowNative();
  }
}

REGISTER_COMPONENT(NativeAdSlot);

}  // namespace Tarnix
