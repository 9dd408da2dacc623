#include "widgets/currency_balance.h"

#include "platform/data/localization.h"
#include "platform/ui/ui.h"
#include "state/currency.h"

REGISTER_COMPONENT(CurrencyBallance);

std::string CurrencyBallance::Format(int balance) {
  return Localization::Number(balance, "#,##0.##");
}

void CurrencyBallance::Refresh() {
  if (Text* text = GetComponent<Text>()) text->text = Format(CurrencyController::GetBalance());
}

void CurrencyBallance::Start() {
  Refresh();
  // The notification is static and outlives scenes; the weak handle is a second guard should the
  // unsubscription in OnDestroy ever be skipped.
  m_subscription =
      CurrencyController::onBalanceChanged.Subscribe([self = Ref<CurrencyBallance>(this)] {
        if (self) self->Refresh();
      });
}

void CurrencyBallance::OnDestroy() {
  if (m_subscription) CurrencyController::onBalanceChanged.Unsubscribe(m_subscription);
  m_subscription = 0;
}
