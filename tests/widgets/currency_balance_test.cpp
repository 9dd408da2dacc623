/*
 * Checks that a coin balance label formats its number, follows the shared balance and stops
 * listening once destroyed. The formatter is tested alone as a static function; the fixture tests
 * instantiate the CoinBalance template under a canvas and run frames, because a widget fills its
 * label and subscribes on its first run. After that, credits and debits on CurrencyController
 * reach the labels through onBalanceChanged. That event outlives a test, so the fixture refuses to
 * start while it still has subscribers.
 */
#include "widgets/currency_balance.h"

#include <gtest/gtest.h>

#include "platform/ui/ui.h"
#include "state/currency.h"
#include "support/harness.h"

namespace {
// The coin balance as HUDs and menus carry it, from its template, on a canvas.
class BalanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(CurrencyController::onBalanceChanged.HasSubscribers())
        << "a widget of an earlier test is still listening";
    canvas = Instantiate(TestTemplate(R"({"name": "Canvas", "components": [{"type": "Canvas"}]})"));
  }
  // EXPECT rather than ASSERT, since a fatal assertion needs a function returning void; a missing
  // template therefore yields null.
  GameObject* Make() {
    const Template* t = Assets::LoadTemplate("CoinBalance");
    EXPECT_NE(t, nullptr);
    return t ? Instantiate(t, canvas->transform()) : nullptr;
  }
  static Text* Label(GameObject* balance) {
    return balance->transform()->Find("Label")->gameObject()->GetComponent<Text>();
  }

  GameHarness game;
  GameObject* canvas = nullptr;
};
}  // namespace

TEST(CurrencyBallance, FormatsTheBalanceGroupedByThousands) {
  const struct {
    int balance;
    const char* text;
  } cases[] = {{0, "0"}, {999, "999"}, {3000, "3,000"}, {-2500, "-2,500"}, {1234567, "1,234,567"}};
  for (const auto& c : cases)
    EXPECT_EQ(CurrencyBallance::Format(c.balance), c.text) << c.balance;
}

TEST_F(BalanceTest, ShowsTheBalanceFromItsFirstRunAndFollowsEveryChange) {
  GameObject* hud = Make();
  GameObject* menu = Make();
  ASSERT_NE(Label(hud), nullptr);
  ASSERT_NE(Label(hud)->gameObject()->GetComponent<CurrencyBallance>(), nullptr);
  ASSERT_NE(hud->transform()->Find("Coin")->gameObject()->GetComponent<Image>()->sprite, nullptr);
  game.Frame();
  EXPECT_EQ(Label(hud)->text, "3,000") << "a fresh install";
  EXPECT_EQ(Label(menu)->text, "3,000");

  CurrencyController::CreditBalance(25);
  EXPECT_EQ(Label(hud)->text, "3,025") << "at once, not on the next frame";
  EXPECT_EQ(Label(menu)->text, "3,025");
  EXPECT_TRUE(CurrencyController::DebitBalance(2025));
  EXPECT_EQ(Label(hud)->text, "1,000");
  // A debit above the balance, 5000 against 1,000, is refused and leaves the labels alone.
  EXPECT_FALSE(CurrencyController::DebitBalance(5000));
  EXPECT_EQ(Label(menu)->text, "1,000");
  CurrencyController::SetBalance(7);  // raises nothing: the label keeps what it showed
  EXPECT_EQ(Label(menu)->text, "1,000");
}

TEST_F(BalanceTest, ADestroyedWidgetIsNoLongerCalled) {
  GameObject* first = Make();
  GameObject* second = Make();
  game.Frame();
  ASSERT_TRUE(CurrencyController::onBalanceChanged.HasSubscribers());

  Destroy(first);
  game.Frame();
  CurrencyController::CreditBalance(1000);
  EXPECT_EQ(Label(second)->text, "4,000") << "the other widget still follows";

  // The remaining widget is a child of the canvas, so destroying the canvas must also end its
  // subscription.
  Destroy(canvas);  // its scene goes
  game.Frame();
  EXPECT_FALSE(CurrencyController::onBalanceChanged.HasSubscribers());
}

TEST_F(BalanceTest, WithoutATextLabelItChangesNothingAndOneDestroyedBeforeItsFirstRunNeverListens) {
  GameObject* bare = Instantiate(TestTemplate(R"({"components": [{"type": "CurrencyBallance"}]})"));
  game.Frame();
  CurrencyController::CreditBalance(5);
  // Still null after a first run and a change, so the widget adds no Text of its own.
  EXPECT_EQ(bare->GetComponent<Text>(), nullptr);
  Destroy(bare);
  game.Frame();

  GameObject* late = Make();
  // No frame has run since Make, so this widget's first run never comes.
  Destroy(late);
  game.Frame();
  EXPECT_FALSE(CurrencyController::onBalanceChanged.HasSubscribers());
}
