// Taps go where the player means: nothing behind a dialog or the store's sheet takes a tap, the
// back key closes what is in front first, and an aim that slips onto a HUD button still throws.

#include <gtest/gtest.h>

#include "app/level_run.h"
#include "level/level_tips.h"
#include "platform/ads/sandbox.h"
#include "platform/core/scene_manager.h"
#include "platform/data/localization.h"
#include "platform/render/camera.h"
#include "platform/store/store_sandbox.h"
#include "platform/ui/ui.h"
#include "play/grenade.h"
#include "play/thrower.h"
#include "state/currency.h"
#include "state/scenes.h"
#include "state/secure_prefs.h"
#include "state/tips.h"
#include "support/harness.h"
#include "ui/shop_controller.h"
#include "widgets/dialog.h"

namespace {

Vector2 CentreOf(const char* name) {
  GameObject* o = GameObject::Find(name);
  if (!o) {
    ADD_FAILURE() << "no object " << name;
    return {-1, -1};
  }
  return o->GetComponent<RectTransform>()->ScreenRect().center();
}

void Tap(GameHarness& game, Vector2 at) {
  game.Press(at.x, at.y);
  game.Release();
  game.Frames(2);
}

TEST(ModalInput, NothingOnTheMapBehindTheOptionsDialogTakesATap) {
  GameHarness game;
  std::string error;
  ASSERT_TRUE(SceneManager::LoadSceneNow(kMenuScene, error)) << error;
  game.Seconds(1);
  DialogController* dialogs = DialogController::instance;
  ASSERT_NE(dialogs, nullptr);
  dialogs->ShowDialog(DialogType::Option, DialogShow::REPLACE_CURRENT);
  game.Seconds(0.6);
  ASSERT_TRUE(dialogs->IsDialogShowing(DialogType::Option));
  // The shop button and the coin badge sit above the map's own canvas, where the dialog does not
  // draw; the rate button is under the dialog's dimmed backdrop.
  for (const char* behind : {"ButtonShop", "CoinBadge", "Rate"}) {
    Tap(game, CentreOf(behind));
    game.Seconds(1.5);
    EXPECT_EQ(SceneManager::GetActiveSceneIndex(), kMenuScene) << behind << " opened something";
    EXPECT_TRUE(dialogs->IsDialogShowing(DialogType::Option)) << behind;
    EXPECT_FALSE(dialogs->IsDialogShowing(DialogType::Rate)) << behind;
  }
  // Once the dialog is gone the same tap opens the shop: the taps above did land on the button.
  dialogs->CloseCurrentDialog();
  game.Seconds(1);
  ASSERT_FALSE(dialogs->IsDialogShowing());
  Tap(game, CentreOf("ButtonShop"));
  EXPECT_TRUE(game.RunUntil([] { return ShopController::instance != nullptr; }, 5));
}

// The shop open on its coin packs with 3,000 coins, and the first pack's purchase started with
// the store answering `outcome`.
void BuyTheFirstCoinPack(GameHarness& game, StoreSandbox::Outcome outcome) {
  CurrencyController::SetBalance(3000);
  CurrencyController::SetTabShop(2);  // the coin packs
  CPlayerPrefs::Save();
  SceneManager::LoadScene(kShopScene);
  game.Seconds(0.5);
  ASSERT_NE(ShopController::instance, nullptr);
  StoreSandbox::Get().SetOutcome(outcome);
  ShopController::instance->OnBuyRubyClick(0);
}

TEST(ModalInput, TheBackKeyClosesTheStoreSheetBeforeItLeavesTheShop) {
  GameHarness game;
  ASSERT_NO_FATAL_FAILURE(BuyTheFirstCoinPack(game, StoreSandbox::Outcome::Sheet));
  game.Seconds(0.5);
  ASSERT_TRUE(StoreSandbox::Get().OpenPurchase().has_value());
  ASSERT_NE(GameObject::Find("StoreSheet"), nullptr);

  // A tap on the shop behind the sheet (its back button, top left) does nothing.
  Tap(game, {60, 60});
  game.Seconds(1);
  ASSERT_NE(ShopController::instance, nullptr) << "a tap behind the sheet left the shop";

  game.Key(KeyCode::Escape);
  game.Seconds(1.5);
  EXPECT_EQ(GameObject::Find("StoreSheet"), nullptr) << "the sheet stayed up";
  EXPECT_FALSE(StoreSandbox::Get().OpenPurchase().has_value()) << "the purchase was not cancelled";
  EXPECT_NE(ShopController::instance, nullptr) << "the same press also left the shop";
  EXPECT_FALSE(DialogController::instance && DialogController::instance->IsDialogShowing());
  EXPECT_EQ(CurrencyController::GetBalance(), 3000);

  // The next press is the shop's own: back to the start.
  game.Key(KeyCode::Escape);
  EXPECT_TRUE(game.RunUntil([] { return ShopController::instance == nullptr; }, 5));
}

// A purchase that went wrong, or waits for its payment, is news about the player's money: the
// shop says it in an OK dialog, in front of the shop, that the back key closes before it leaves
// the shop. A purchase the player cancelled themselves is only a toast.
TEST(ModalInput, APurchaseThatWentWrongIsToldInAnOkDialog) {
  struct Case {
    StoreSandbox::Outcome outcome;
    const char* message;  // the OK dialog's text key, or nullptr for none
  };
  for (const Case& c : {Case{StoreSandbox::Outcome::Fail, "iap.failed"},
                        Case{StoreSandbox::Outcome::Pending, "iap.pending"},
                        Case{StoreSandbox::Outcome::Cancel, nullptr}}) {
    SCOPED_TRACE(c.message ? c.message : "cancelled");
    GameHarness game;
    ASSERT_NO_FATAL_FAILURE(BuyTheFirstCoinPack(game, c.outcome));
    game.Seconds(1);
    EXPECT_EQ(CurrencyController::GetBalance(), 3000);
    ASSERT_NE(DialogController::instance, nullptr);
    if (!c.message) {
      EXPECT_FALSE(DialogController::instance->IsDialogShowing());
      continue;
    }
    ASSERT_TRUE(DialogController::instance->IsDialogShowing(DialogType::Ok));
    Dialog* ok = DialogController::instance->current.get();
    EXPECT_EQ(ok->message->GetComponent<Text>()->text, Localization::Get(c.message));
    Tap(game, {60, 60});  // the shop's back button, behind the dialog
    game.Seconds(1);
    ASSERT_NE(ShopController::instance, nullptr) << "a tap behind the dialog left the shop";
    game.Key(KeyCode::Escape);
    game.Seconds(1);
    EXPECT_FALSE(DialogController::instance->IsDialogShowing()) << "the dialog stayed up";
    ASSERT_NE(ShopController::instance, nullptr) << "the same press also left the shop";
    game.Key(KeyCode::Escape);
    EXPECT_TRUE(game.RunUntil([] { return ShopController::instance == nullptr; }, 5));
  }
}

// A phone's back key closes a full-screen ad as its close button would, and the level behind
// does not hear the same press (it would open the pause dialog). A rewarded video closed before
// its end earns nothing.
TEST(ModalInput, TheBackKeyClosesAFullScreenAdBeforeTheLevelHearsIt) {
  GameHarness game;
  std::string error;
  ASSERT_TRUE(OpenLevel(game.session(), 1, error)) << error;
  game.Seconds(3.5);
  ASSERT_NE(DialogController::instance, nullptr);
  AdSandbox::AdMob().settings().rewardedSeconds = 2;
  struct Case {
    AdSandbox::Format format;
    double watched;  // real seconds before the back key
    bool earned;
  };
  for (const Case& c :
       {Case{AdSandbox::Format::Rewarded, 0.5, false}, Case{AdSandbox::Format::Rewarded, 2.5, true},
        Case{AdSandbox::Format::Interstitial, 0.5, true}}) {
    SCOPED_TRACE(c.watched);
    int closes = 0, earned = 0;
    bool completed = !c.earned;
    AdSandbox::FullScreenHandlers handlers;
    handlers.onCompleted = [&] { ++earned; };
    handlers.onClosed = [&](bool done) {
      ++closes;
      completed = done;
    };
    ASSERT_TRUE(AdSandbox::ShowFullScreen(AdSandbox::AdMob(), c.format, handlers));
    game.Seconds(c.watched);
    game.Key(KeyCode::Escape);
    game.Frames(2);
    EXPECT_FALSE(AdSandbox::ShowingFullScreen().has_value()) << "the ad stayed up";
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(completed, c.earned);
    if (c.format == AdSandbox::Format::Rewarded) {
      EXPECT_EQ(earned, c.earned ? 1 : 0);
    }
    EXPECT_FALSE(DialogController::instance->IsDialogShowing()) << "the level heard the press";
  }
  // With no ad in front the press is the level's own.
  game.Key(KeyCode::Escape);
  game.Seconds(0.5);
  EXPECT_TRUE(DialogController::instance->IsDialogShowing(DialogType::Pause));
}

TEST(ThrowGesture, AnAimReleasedOverAHudButtonStillThrows) {
  GameHarness game;
  // A player past the first level's hand, which would take the first touch.
  Tips::MarkSeen(LevelTips::kHand);
  std::string error;
  ASSERT_TRUE(OpenLevel(game.session(), 1, error)) << error;
  ASSERT_TRUE(game.RunUntil(
      [] { return ShootScripts::instance && ShootScripts::instance->TakesThrows(); }, 10));
  game.Seconds(0.5);
  ShootScripts* thrower = ShootScripts::instance;
  const int grenades = thrower->_GrenadeCount;
  Camera* cam = Camera::main();
  ASSERT_NE(cam, nullptr);
  // Down a little above and right of the hand, off every button; let go over the rightmost
  // booster button, far enough out for a full-length throw.
  const Affine2 toRef = cam->WorldToReference();
  const Float2 down = toRef.Apply({thrower->startPosition.x + 2, thrower->startPosition.y + 2});
  const Vector2 up = CentreOf("Booster 2");
  ASSERT_FALSE(EventSystem::current().IsPointOverGameObject({down.x, down.y}));
  ASSERT_TRUE(EventSystem::current().IsPointOverGameObject(up));
  const auto before = FindObjectsOfType<GrenadeScripts>().size();
  game.Drag(down.x, down.y, up.x, up.y, 0.3);
  game.Seconds(1.5);
  EXPECT_FALSE(thrower->aiming) << "the aim stayed armed";
  EXPECT_EQ(thrower->_GrenadeCount, grenades - 1) << "no grenade was thrown";
  bool flying = false;
  for (GrenadeScripts* g : FindObjectsOfType<GrenadeScripts>())
    flying = flying || g->shoot;
  EXPECT_TRUE(flying || FindObjectsOfType<GrenadeScripts>().size() != before);
}
}  // namespace
