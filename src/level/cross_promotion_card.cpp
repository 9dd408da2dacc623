/*
 * Polls the cross-promotion hook and shows the card only while it returns a picture. Update counts
 * unscaled time and calls Refresh about every quarter of a second. Open refreshes as well before
 * it acts, so a tap is judged by the present state and not by the last poll.
 */
#include "level/cross_promotion_card.h"

#include "bridge/service_hooks.h"
#include "platform/core/time.h"
#include "platform/ui/ui.h"

REGISTER_COMPONENT(CrossPromotionCard);

namespace {
// Seconds of real time between two questions to the service (the icon arrives while the map
// is up; the installed-app question reads the device).
constexpr float kRefreshSeconds = 0.25f;
}  // namespace

CrossPromotionCard::CrossPromotionCard() {
  RegisterCall("Open", [this] { Open(); });
}

void CrossPromotionCard::Bind(Binder<CrossPromotionCard>& b) {
  b.Field("body", &CrossPromotionCard::body);
  b.Field("icon", &CrossPromotionCard::icon);
}

void CrossPromotionCard::Start() {
  if (!body && transform()->childCount() > 0) body = transform()->GetChild(0)->gameObject();
  Refresh();
}

void CrossPromotionCard::Update() {
  m_sinceRefresh += Time::unscaledDeltaTime();
  if (m_sinceRefresh >= kRefreshSeconds) Refresh();
}

void CrossPromotionCard::Refresh() {
  m_sinceRefresh = 0;
  Tarnix::ICrossPromotion* promo = Tarnix::ServiceHooks::crossPromotion;
  // With no service hooked up the picture is empty, which hides the card.
  TextureRef picture = promo ? promo->MenuIcon() : TextureRef{};
  const bool shown = static_cast<bool>(picture);
  if (RawImage* image = icon.get()) image->texture = picture;
  // By default body is a child, so hiding it leaves the holder active and Update still polling.
  if (GameObject* b = body.get())
    if (b->activeSelf() != shown) b->SetActive(shown);
}

void CrossPromotionCard::Open() {
  Refresh();
  GameObject* b = body.get();
  if (!b || !b->activeSelf()) return;
  if (Tarnix::ICrossPromotion* promo = Tarnix::ServiceHooks::crossPromotion)
    promo->OpenPromotedApp();
}
