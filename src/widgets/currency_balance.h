#pragma once
// CurrencyBallance: a text label that shows the player's coins ("3,000") and keeps showing them: it
// refreshes when it first runs and after every change of the balance, until it is destroyed.

#include "platform/core/assets.h"
#include "platform/core/callback.h"
#include "platform/core/scene.h"

class CurrencyBallance : public Component {
 public:
  /// Sets the Text on this object (when there is one) to the balance grouped by thousands.
  void Refresh();
  /// The balance as the label shows it ("{0:#,##0.##}": 3000 -> "3,000").
  static std::string Format(int balance);

  void Start() override;
  void OnDestroy() override;

 private:
  Callback<>::Token m_subscription = 0;
};
