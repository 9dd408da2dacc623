/*
 * Spawns a coin at a screen point, flies it to a counter and hands the amount to whichever
 * CoinScreen is open. Spawn stores the point, Carry may add an amount, and Start reads both, so
 * they must be set before it runs. Start picks the screen, Fly shows the amount and sets up the
 * tweens and the destruction, and Finish runs on landing. The screen gets Total() as its delay,
 * which times the count to the end of the flight.
 */
#include "widgets/coin_take_controller.h"

#include "feedback/sound.h"
#include "platform/anim/skeleton_graphic.h"
#include "platform/core/random.h"
#include "platform/core/tween.h"
#include "platform/data/localization.h"
#include "platform/render/camera.h"
#include "platform/ui/ui.h"

REGISTER_COMPONENT(CoinTakeController);

namespace {
// The topmost canvas above `o` (the one that draws it), or null.
Transform* RootCanvasOf(GameObject* o) {
  // Climbs to the top without stopping at the first canvas, so with nested canvases the outermost
  // one overwrites the earlier finds.
  Transform* found = nullptr;
  for (Transform* t = o ? o->transform() : nullptr; t; t = t->parent())
    if (t->gameObject()->GetComponent<Canvas>()) found = t;
  return found;
}

// UI objects report their own screen position; others are projected through the main camera. With
// neither, the centre of the reference screen is used.
Vector2 ScreenPointOf(GameObject* o) {
  if (auto* rect = o->GetComponent<RectTransform>()) return rect->ScreenPosition();
  if (Camera* camera = Camera::main()) {
    const Float2 p = camera->WorldToReference().Apply(
        {o->transform()->position().x, o->transform()->position().y});
    return {p.x, p.y};
  }
  return {Canvas::referenceWidth() / 2, Canvas::kReferenceHeight / 2};
}
}  // namespace

void CoinTakeController::Bind(Binder<CoinTakeController>& b) {
  b.Field("delay", &CoinTakeController::delay);
  b.Field("duration", &CoinTakeController::duration);
}

CoinTakeController* CoinTakeController::Spawn(const Template* coinTemplate, Vector2 screenPoint) {
  if (!coinTemplate) return nullptr;
  GameObject* o = Instantiate(coinTemplate);
  auto* coin = o ? o->GetComponent<CoinTakeController>() : nullptr;
  if (coin) coin->m_spawnPoint = screenPoint;
  return coin;
}

CoinTakeController* CoinTakeController::SpawnAtWorld(const Template* coinTemplate,
                                                     Vector3 worldPoint) {
  Vector2 at{Canvas::referenceWidth() / 2, Canvas::kReferenceHeight / 2};
  if (Camera* camera = Camera::main()) {
    const Float2 p = camera->WorldToReference().Apply({worldPoint.x, worldPoint.y});
    at = {p.x, p.y};
  }
  return Spawn(coinTemplate, at);
}

void CoinTakeController::Carry(float amount) {
  m_carries = true;
  m_amount = amount;
}

void CoinTakeController::Awake() {
  skeletonAnimation = GetComponentInChildren<SkeletonGraphic>(true);
  if (skeletonAnimation) skeleton = &skeletonAnimation->skeleton();
}

void CoinTakeController::Start() {
  if (skeletonAnimation) skeletonAnimation->state().SetAnimation(0, "start", false);
  // The order of the branches decides when several screens are registered: an open dialog takes a
  // carrying coin before the shop does, and the game scene is asked only for a coin that carries
  // nothing.
  if (m_carries && dialog && GameObject::FindWithTag(kDialogTag)) {
    m_screen = 'a';
    Fly(GameObject::Find(kDialogTarget), m_amount);
    dialog->PlusCoin(Total(), m_amount);
  } else if (shop) {
    m_screen = 'b';
    const float amount = m_carries ? m_amount : shop->CoinsToCount();
    Fly(GameObject::Find(kShopTarget), amount);
    shop->PlusCoin(Total(), amount);
  } else if (!m_carries && game && game->PaysKills()) {
    m_screen = 'c';
    // The integer range leaves out its upper end, so 51 is passed to make 50 possible.
    const int amount = Random::Range(kKillCoinsMin, kKillCoinsMax + 1);
    m_amount = static_cast<float>(amount);
    Fly(GameObject::Find(kGameTarget), m_amount);
    game->PlusCoin(Total(), m_amount);
  } else {
    // Nothing to count here (the winning kill, a kill behind a dialog): it only pops where the
    // enemy fell, showing no amount, and goes.
    JoinCanvasOf(GameObject::Find(kGameTarget));
    Destroy(gameObject(), Total() + kLinger);
  }
}

void CoinTakeController::JoinCanvasOf(GameObject* target) {
  Transform* canvas = RootCanvasOf(target);
  if (!canvas) return;
  transform()->SetParent(canvas, false);
  transform()->SetLocalPosition({0, 0, 0});
  if (auto* rect = GetComponent<RectTransform>()) {
    rect->anchorMin = rect->anchorMax = {0, 0};
    rect->anchoredPosition = m_spawnPoint;
  }
}

void CoinTakeController::Fly(GameObject* target, float amount) {
  JoinCanvasOf(target);
  if (auto* text = GetComponent<Text>()) text->text = Localization::Number(amount, "#,##0.##");
  // With the defaults this is 0.7 + 0.4 = 1.1 seconds: the child shrinks through both the wait and
  // the flight, and the coin is destroyed at about 1.567.
  const float total = Total();
  if (transform()->childCount() > 0)
    Tween::ScaleTo(transform()->GetChild(0)->gameObject(), {0.6f, 0.6f, 0.6f}, total);
  if (target) {
    const Vector2 to = ScreenPointOf(target);
    // The tween works on the local position, which JoinCanvasOf zeroes, so it takes a difference:
    // from (100, 500) to (300, 40) the offset is (200, -460).
    const Vector3 offset{to.x - m_spawnPoint.x, to.y - m_spawnPoint.y, 0};
    Ref<CoinTakeController> self(this);
    Tween::MoveTo(gameObject(), offset, duration,
                  {.delay = delay, .isLocal = true, .onComplete = [self] {
                     if (self) self->Finish();
                   }});
  }
  // Runs without a target too: such a coin neither flies nor reaches Finish, but it still goes.
  Destroy(gameObject(), total + kLinger);
}

void CoinTakeController::Finish() {
  if (Sound::instance) Sound::instance->Play(Sound::Others::Coins, 1);
  if (skeletonAnimation) skeletonAnimation->state().SetAnimation(0, "end", false);
}
