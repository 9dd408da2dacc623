/*
 * Turns a completed purchase into a show on the balance label. A Buy tap goes to the bridge, whose
 * success event starts FlyIn: it sets the label back by the bought amount, flies the coins and
 * counts up again. ShowBalance writes the label and remembers the number in m_shown, from which
 * the count-up starts. While m_flights is above zero, the balance subscription leaves the label
 * alone.
 */
#include "ui/coin_packs_panel.h"

#include <algorithm>

#include "platform/core/easing.h"
#include "platform/core/time.h"
#include "platform/data/format.h"
#include "platform/ui/ui.h"
#include "services/bridge.h"
#include "services/iap_controller.h"
#include "ui/currency.h"
#include "ui/sound.h"

REGISTER_COMPONENT(CoinPacksPanel);

namespace {
void SetLabel(const Ref<GameObject>& target, const std::string& text) {
  if (GameObject* o = target.get())
    if (Text* label = o->GetComponent<Text>()) label->text = text;
}
}  // namespace

CoinPacksPanel::CoinPacksPanel() {
  RegisterCall("Open", [this] { Open(); });
  RegisterCall("Close", [this] { Close(); });
  RegisterFloatCall("OnBuyRubyClick",
                    [this](float pack) { OnBuyRubyClick(static_cast<int>(pack)); });
}

void CoinPacksPanel::Bind(Binder<CoinPacksPanel>& b) {
  b.Field("panel", &CoinPacksPanel::panel);
  b.Field("balanceLabel", &CoinPacksPanel::balanceLabel);
  b.Field("amountLabel", &CoinPacksPanel::amountLabel);
  b.Field("flyingCoins", &CoinPacksPanel::flyingCoins);
  b.Field("target", &CoinPacksPanel::target);
}

void CoinPacksPanel::Start() {
  ShowBalance(CurrencyController::GetBalance());
  m_subscription =
      CurrencyController::onBalanceChanged.Subscribe([self = Ref<CoinPacksPanel>(this)] {
        // A change skipped during a flight is not lost, because FlyIn reads the stored balance
        // again at its end.
        if (self && self->m_flights == 0) self->ShowBalance(CurrencyController::GetBalance());
      });
}

void CoinPacksPanel::OnDestroy() {
  // A zero token means Start never subscribed, so there is nothing to remove.
  if (m_subscription) CurrencyController::onBalanceChanged.Unsubscribe(m_subscription);
}

void CoinPacksPanel::Open() {
  if (Sound::instance) Sound::instance->PlayButton(Sound::Button::Default);
  ShowBalance(CurrencyController::GetBalance());
  if (GameObject* p = panel.get()) p->SetActive(true);
}

void CoinPacksPanel::Close() {
  if (Sound::instance) Sound::instance->PlayButton(Sound::Button::Default);
  if (GameObject* p = panel.get()) p->SetActive(false);
}

void CoinPacksPanel::OnBuyRubyClick(int pack) {
  if (Sound::instance) Sound::instance->PlayButton(Sound::Button::Default);
  // The limit comes from the catalogue itself, so the index check follows its size.
  constexpr int kPacks = static_cast<int>(std::size(Tarnix::IAPController::kCoinPacks));
  if (pack < 0 || pack >= kPacks || !Tarnix::Bridge::BridgeController::instance) return;
  const auto& coinPack = Tarnix::IAPController::kCoinPacks[pack];
  const int coins = coinPack.coins;
  // Hold the label where it stands from the moment the coins are credited until they land.
  Tarnix::Bridge::BridgeController::instance->PurchaseProduct(
      coinPack.productId,
      UnityStringEvent([self = Ref<CoinPacksPanel>(this), coins](const std::string&) {
        // The purchase may complete after the panel is gone; then only the show is dropped.
        // Otherwise the flight is counted before its coroutine starts, so a balance change cannot
        // move the label in between.
        if (!self) return;
        ++self->m_flights;
        self->StartCoroutine(self->FlyIn(coins));
      }));
}

void CoinPacksPanel::ShowBalance(int shown) {
  m_shown = shown;
  SetLabel(balanceLabel, FormatNumber(shown, "#,##0"));
}

Coroutine CoinPacksPanel::FlyIn(int coins) {
  // The balance was credited just before the event; show it as it was until the coins land.
  ShowBalance(CurrencyController::GetBalance() - coins);
  SetLabel(amountLabel, "+" + FormatNumber(coins, "#,##0"));
  if (GameObject* label = amountLabel.get()) label->SetActive(true);
  co_await WaitForSecondsRealtime{0.5f};
  if (GameObject* label = amountLabel.get()) label->SetActive(false);

  const Vector2 from{640, 380};
  std::vector<Vector2> starts;
  for (size_t i = 0; i < flyingCoins.size(); ++i) {
    // Centres the row on the start point: five coins get spreads of -2 to 2 and so x from 548 to
    // 732, with y alternating between 360 and 406.
    const float spread = static_cast<float>(i) - (static_cast<float>(flyingCoins.size()) - 1) / 2;
    starts.push_back({from.x + spread * 46, from.y + (i % 2 ? 26.f : -20.f)});
    if (GameObject* coin = flyingCoins[i].get()) coin->SetActive(true);
  }
  constexpr float kFlight = 0.55f, kStagger = 0.05f;
  // Five coins give 0.8 s, while the last one lands at 0.75 s. The spare 0.05 s leaves time for a
  // frame that sees k reach 1 and hides it.
  const float total = kFlight + kStagger * static_cast<float>(flyingCoins.size());
  for (float t = 0; t < total; t += Time::unscaledDeltaTime()) {
    for (size_t i = 0; i < flyingCoins.size(); ++i) {
      GameObject* coin = flyingCoins[i].get();
      if (!coin) continue;
      const float k = Ease(EaseType::EaseInOutQuad,
                           std::clamp((t - kStagger * static_cast<float>(i)) / kFlight, 0.f, 1.f));
      if (auto* rt = coin->GetComponent<RectTransform>())
        rt->anchoredPosition = starts[i] + (target - starts[i]) * k;
      coin->SetActive(k < 1);
    }
    co_await NextFrame{};
  }
  // The count-up: ten steps and the remainder, 0.03 s apart, up to the stored balance.
  const int from_shown = m_shown;
  // Read only now, so a balance that changed during the flight is counted up to as well.
  const int to = CurrencyController::GetBalance();
  for (int step = 1; step <= 10; ++step) {
    // Multiplying before dividing keeps the remainder: a difference of 105 shows 10 after the
    // first step, 94 after the ninth and the full 105 after the tenth.
    ShowBalance(from_shown + (to - from_shown) * step / 10);
    co_await WaitForSecondsRealtime{0.03f};
  }
  --m_flights;
  // Catches a balance change that the subscription ignored during the count-up.
  ShowBalance(CurrencyController::GetBalance());
}
