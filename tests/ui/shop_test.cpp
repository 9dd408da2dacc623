// The shop scene through the headless harness: real scene, real store sandbox, manual clock.

#include <gtest/gtest.h>

#include <array>

#include "app/level_run.h"
#include "feedback/toast.h"
#include "level/boosters.h"
#include "level/level_tips.h"
#include "level/mono_utils.h"
#include "platform/anim/skeleton.h"
#include "platform/core/scene.h"
#include "platform/core/scene_manager.h"
#include "platform/core/time.h"
#include "platform/data/localization.h"
#include "platform/store/store_sandbox.h"
#include "platform/ui/ui.h"
#include "play/thrower.h"
#include "state/currency.h"
#include "state/progress.h"
#include "state/scenes.h"
#include "state/secure_prefs.h"
#include "state/tips.h"
#include "support/harness.h"
#include "ui/complete_dialog.h"
#include "ui/shop_controller.h"
#include "ui/shop_dialog.h"
#include "widgets/dialog.h"

namespace {

// An object of the shop's layout by its path below the scene's "Shop" root.
GameObject* Part(std::string_view path) {
  // The root is looked up afresh on each call, because Boot replaces the whole engine and a kept
  // pointer would outlive its scene. With no shop scene loaded the result is null.
  GameObject* root = GameObject::Find("Shop");
  Transform* t = root ? root->transform()->Find(path) : nullptr;
  return t ? t->gameObject() : nullptr;
}

// True only when the object and its parents are active, so a button on a hidden tab counts as not
// shown. A path that leads to no object is also false, so a false result alone does not prove the
// path is spelled right.
bool Shown(const char* path) {
  GameObject* o = Part(path);
  return o && o->activeInHierarchy();
}

std::string LabelOf(const char* path) {
  GameObject* o = Part(path);
  Text* t = o ? o->GetComponent<Text>() : nullptr;
  return t ? t->text : "<none>";
}

// Each test boots its own shop, because the balance and the stored tab have to be in place before
// the scene starts. The accessors go through the scene's singletons and hold nothing across a
// Boot.
class ShopTest : public ::testing::Test {
 protected:
  // An argument of -1 leaves the stored value as the new harness has it, while 0 is a real value:
  // Boot(0, 1) means no coins and the second tab. The ASSERTs sit in a void method and end only
  // Boot itself.
  void Boot(int coins = -1, int tab = -1) {
    // Assigning the new harness alone would build it before the old one is destroyed, so the old
    // one has to go first.
    game.reset();  // one engine at a time
    game = std::make_unique<GameHarness>(HarnessConfig{});
    if (coins >= 0) CurrencyController::SetBalance(coins);
    if (tab >= 0) CurrencyController::SetTabShop(tab);
    CPlayerPrefs::Save();
    SceneManager::LoadScene(kShopScene);
    game->Seconds(0.5);  // the store answers its initialisation
    ASSERT_NE(ShopController::instance, nullptr);
    ASSERT_NE(TabBehaviour::instance, nullptr);
  }
  ShopController& shop() { return *ShopController::instance; }
  // The two frames after the release let the click's handler and the redraw happen before the
  // caller reads any state.
  void Tap(float x, float y) {
    game->Press(x, y);
    game->Release();
    game->Frames(2);
  }
  // Where the layout puts things, in reference pixels.
  static float CharacterX(int id) { return 175.f + 310.f * static_cast<float>(id); }
  // Buy and Equip share this height on a card, so one tap position does whichever of the two the
  // card offers at that moment.
  static constexpr float kCardButtonY = 615;
  static constexpr float kTabY = 146;
  // Tabs 0, 1 and 2 are at x 340, 640 and 940.
  static float TabX(int tab) { return 340.f + 300.f * static_cast<float>(tab); }
  // Packs are 230 apart: pack 0 is at x 140, pack 1 at 370 and pack 3 at 830.
  static float PackX(int pack) { return 140.f + 230.f * static_cast<float>(pack); }
  static constexpr float kPackButtonY = 560;
  // An empty string means that no toast is showing, so comparing with "" checks that the shop
  // stayed silent.
  std::string ToastText() {
    if (!Toast::instance || !Toast::instance->isShowing) return "";
    GameObject* label = Toast::instance->messageTransform.get();
    return label ? label->GetComponent<Text>()->text : "";
  }
  // The counts are in booster id order, so a test can compare all three at once with an earlier
  // snapshot.
  std::array<int, 3> Boosters() {
    return {Tossa::Utils::GetBoosterNumber(0), Tossa::Utils::GetBoosterNumber(1),
            Tossa::Utils::GetBoosterNumber(2)};
  }
  TabBehaviour& tabs() { return *TabBehaviour::instance; }
  std::unique_ptr<GameHarness> game;
};

// Boot gets no arguments here, so what is checked is what the shop itself sets up over untouched
// data: character 0 owned and equipped, tab 0 open and a balance of 3,000.
TEST_F(ShopTest, FirstVisitOwnsAndEquipsTheStartingCharacterOnTheFirstTab) {
  Boot();
  EXPECT_TRUE(Tossa::Utils::GetCharacterActive(0));
  EXPECT_TRUE(Tossa::Utils::GetCharacterEquip(0));
  EXPECT_TRUE(Tossa::Utils::GetDefaultGame());
  EXPECT_EQ(tabs().currentTab, 0);
  EXPECT_TRUE(Shown("CharacterContent"));
  EXPECT_FALSE(Shown("BoosterContent"));
  EXPECT_FALSE(Shown("PackContent"));
  EXPECT_FALSE(Shown("CharacterContent/Character0/Buy"));
  EXPECT_FALSE(Shown("CharacterContent/Character0/Equip"));
  EXPECT_TRUE(Shown("CharacterContent/Character0/Selected"));
  for (const char* buy : {"CharacterContent/Character1/Buy", "CharacterContent/Character2/Buy",
                          "CharacterContent/Character3/Buy"})
    EXPECT_TRUE(Shown(buy)) << buy;
  EXPECT_EQ(LabelOf("Balance/Label"), "3,000");
}

// Each round boots with exactly the price of one character. A balance of 0 afterwards shows both
// that an exact amount is enough and that the full price was taken.
TEST_F(ShopTest, EachCharacterCostsItsPriceAndIsEquippedWhenBought) {
  const std::array<int, 4> prices{0, 25000, 60000, 120000};
  for (int id = 1; id < 4; ++id) {
    SCOPED_TRACE(id);
    // The expected prices are written out here and not read from the controller, so a change to
    // the price table has to be made in this test as well.
    EXPECT_EQ(ShopController::CHARACTER_PRICE[static_cast<size_t>(id)],
              prices[static_cast<size_t>(id)]);
    Boot(prices[static_cast<size_t>(id)]);
    Tap(CharacterX(id), kCardButtonY);
    EXPECT_EQ(CurrencyController::GetBalance(), 0);
    EXPECT_TRUE(Tossa::Utils::GetCharacterActive(id));
    EXPECT_TRUE(Tossa::Utils::GetCharacterEquip(id));
    EXPECT_EQ(Tossa::Utils::GetCharacterID(), id);
    // Only one character is equipped at a time. Buying another takes the mark from character 0,
    // which is still owned, so its card goes from Selected to Equip and not back to Buy.
    EXPECT_FALSE(Tossa::Utils::GetCharacterEquip(0));
    EXPECT_TRUE(Shown("CharacterContent/Character0/Equip"));
    EXPECT_FALSE(Shown("CharacterContent/Character0/Selected"));
    const std::string card = "CharacterContent/Character" + std::to_string(id);
    EXPECT_TRUE(Shown((card + "/Selected").c_str()));
    EXPECT_FALSE(Shown((card + "/Buy").c_str()));
    // What was bought is on disk with the debit, not only in the store's caches.
    CPlayerPrefs::ResetCachesForTesting();
    EXPECT_EQ(CurrencyController::GetBalance(), 0);
    EXPECT_TRUE(Tossa::Utils::GetCharacterActive(id));
  }
}

TEST_F(ShopTest, ACharacterTheBalanceDoesNotCoverSwitchesToTheCoinPacksTabAndChangesNothingElse) {
  // One coin short of the 25,000 that character 1 costs, the closest balance that must still be
  // refused.
  Boot(24999);
  Tap(CharacterX(1), kCardButtonY);
  EXPECT_EQ(CurrencyController::GetBalance(), 24999);
  EXPECT_FALSE(Tossa::Utils::GetCharacterActive(1));
  EXPECT_EQ(Tossa::Utils::GetCharacterID(), 0);
  EXPECT_EQ(tabs().currentTab, 2);
  // Here the shop stores the tab it switches to, unlike a player's own tap on a tab.
  EXPECT_EQ(CurrencyController::GetTabShop(), 2);
  EXPECT_TRUE(Shown("PackContent"));
  EXPECT_FALSE(Shown("CharacterContent"));
  EXPECT_EQ(ToastText(), "") << "characters switch tabs without a message";
}

TEST_F(ShopTest, ABoughtCharacterIsChargedOnceHoweverOftenBuyIsTapped) {
  // The balance would cover a second purchase, so a double charge could not hide behind a lack of
  // coins: one charge leaves 35,000, two would leave 10,000.
  Boot(60000);
  // The handler twice in one frame (a double tap), then the card's button again.
  shop().OnBuyCharacterClick(1);
  shop().OnBuyCharacterClick(1);
  Tap(CharacterX(1), kCardButtonY);
  EXPECT_EQ(CurrencyController::GetBalance(), 35000);
  EXPECT_EQ(Tossa::Utils::GetCharacterID(), 1);
}

TEST_F(ShopTest, TheCharacterPanelFollowsOwnedAndEquipped) {
  struct Case {
    bool owned, equipped;
    bool buy, equip, selected;
  };
  // Ownership is decided first: an equipped flag on a character that is not owned still shows Buy.
  // Exactly one of the three states is visible in each row.
  const Case cases[] = {
      {false, false, true, false, false},
      {false, true, true, false, false},
      {true, false, false, true, false},
      {true, true, false, false, true},
  };
  Boot();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "owned " << c.owned << " equipped " << c.equipped);
    Tossa::Utils::SetCharacterActive(2, c.owned);
    Tossa::Utils::SetCharacterEquip(2, c.equipped);
    // The flags were written straight to the store, without a purchase, so the cards have to be
    // redrawn from them before they are read.
    tabs().ShowEquip();
    EXPECT_EQ(Shown("CharacterContent/Character2/Buy"), c.buy);
    EXPECT_EQ(Shown("CharacterContent/Character2/Equip"), c.equip);
    EXPECT_EQ(Shown("CharacterContent/Character2/Selected"), c.selected);
  }
}

TEST_F(ShopTest, EquipSwitchesBetweenOwnedCharacters) {
  // The exact price of character 1, so the balance is 0 by the time the starting character is
  // equipped again and that switch has to work without coins.
  Boot(25000);
  Tap(CharacterX(1), kCardButtonY);  // bought and equipped
  Tap(CharacterX(0), kCardButtonY);  // the starting character's Equip
  EXPECT_EQ(Tossa::Utils::GetCharacterID(), 0);
  EXPECT_TRUE(Tossa::Utils::GetCharacterEquip(0));
  EXPECT_FALSE(Tossa::Utils::GetCharacterEquip(1));
  EXPECT_TRUE(Shown("CharacterContent/Character1/Equip"));
  EXPECT_TRUE(Shown("CharacterContent/Character0/Selected"));
  EXPECT_EQ(CurrencyController::GetBalance(), 0) << "equipping is free";
}

TEST_F(ShopTest, EveryBoosterItemAddsItsContentsForItsPrice) {
  struct Item {
    int price;
    std::array<int, 3> adds;
  };
  // The index is the item number the shop uses, and it does not follow the booster ids: item 4 is
  // ten of booster 2, while item 5 is ten of booster 1. Items 6 to 9 are bundles.
  const Item items[] = {
      {1000, {1, 0, 0}},    {1000, {0, 1, 0}},     {5000, {0, 0, 1}},    {9000, {10, 0, 0}},
      {40000, {0, 0, 10}},  {9000, {0, 10, 0}},    {52000, {10, 0, 10}}, {50000, {0, 10, 10}},
      {16000, {10, 10, 0}}, {60000, {10, 10, 10}},
  };
  Boot(0, 1);
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    const Item& item = items[i];
    EXPECT_EQ(ShopController::BOOSTER_PRICE[static_cast<size_t>(i)], item.price);
    // Counts add up from item to item, so each round compares with a fresh snapshot and not with a
    // fixed number.
    const std::array<int, 3> before = Boosters();
    CurrencyController::SetBalance(item.price);
    // The items stand in two rows of five. Item 7 is in column 7 % 5 = 2 and row 7 / 5 = 1, which
    // gives x 152 + 488 = 640 and y 315 + 238 = 553.
    const float x = 152.f + 244.f * static_cast<float>(i % 5);
    const float y = 315.f + 238.f * static_cast<float>(i / 5);
    Tap(x, y);
    EXPECT_EQ(CurrencyController::GetBalance(), 0);
    for (int b = 0; b < 3; ++b)
      EXPECT_EQ(Boosters()[static_cast<size_t>(b)],
                before[static_cast<size_t>(b)] + item.adds[static_cast<size_t>(b)])
          << "booster " << b;
  }
}

TEST_F(ShopTest, ABoosterItemTheBalanceDoesNotCoverShowsTheToastAndSwitchesTab) {
  Boot(59999, 1);
  const std::array<int, 3> before = Boosters();
  // Item 9 is the last column of the second row, at x 1128 and y 553. The balance is one coin
  // below its price.
  Tap(152.f + 244.f * 4, 315.f + 238.f);  // item 9, 60,000
  EXPECT_EQ(ToastText(), "Not enough coins, please buy more.");
  EXPECT_EQ(CurrencyController::GetBalance(), 59999);
  EXPECT_EQ(Boosters(), before);
  EXPECT_EQ(CurrencyController::GetTabShop(), 2);
  EXPECT_TRUE(Shown("PackContent"));
}

// The stored tab decides where the shop opens. Tapping another tab changes only what is shown, so
// the store still says 1 after the third tab has opened.
TEST_F(ShopTest, TheStoredTabOpensAndTabTapsDoNotStoreIt) {
  Boot(-1, 1);
  EXPECT_TRUE(Shown("BoosterContent"));
  EXPECT_TRUE(Shown("Tab1/Selected"));
  EXPECT_FALSE(Shown("Tab0/Selected"));
  Tap(TabX(2), kTabY);
  EXPECT_TRUE(Shown("PackContent"));
  EXPECT_FALSE(Shown("BoosterContent"));
  EXPECT_EQ(CurrencyController::GetTabShop(), 1);
}

TEST_F(ShopTest, ACoinPackIsCreditedOnceByThePurchaseAndOnlyShownArrivingByTheShop) {
  // Pack 3 adds 70,000 coins to these 3,000. If the shop credited them again when the coin
  // arrives, the balance would end at 143,000.
  Boot(3000, 2);
  StoreSandbox::Get().SetOutcome(StoreSandbox::Outcome::Complete);
  Tap(PackX(3), kPackButtonY);
  // Wait for the store's answer (it credits and saves the coins before telling the shop).
  ASSERT_TRUE(game->RunUntil([] { return CurrencyController::GetBalance() == 73000; }, 5));
  EXPECT_EQ(LabelOf("Balance/Label"), "3,000") << "the label waits for the coin";
  // Settled means the arrival has finished playing, and only then does the label have to agree
  // with the balance, which was already right.
  ASSERT_TRUE(game->RunUntil([&] { return shop().IsSettled(); }, 10));
  EXPECT_EQ(LabelOf("Balance/Label"), "73,000");
  EXPECT_EQ(CurrencyController::GetBalance(), 73000);
  EXPECT_TRUE(StoreSandbox::Get().KeptPurchases().empty());
}

TEST_F(ShopTest, LeavingWhileAPackFliesInKeepsItsCoinsOnce) {
  Boot(3000, 2);
  StoreSandbox::Get().SetOutcome(StoreSandbox::Outcome::Complete);
  Tap(PackX(1), kPackButtonY);
  // Pack 1 adds 18,000. The wait ends as soon as the balance changes, while the coin is still on
  // its way, so the back key interrupts the arrival. A second credit would make 39,000.
  ASSERT_TRUE(game->RunUntil([] { return CurrencyController::GetBalance() == 21000; }, 5));
  game->Key(KeyCode::Escape);  // back to the start scene before the coin lands
  game->Seconds(3);
  EXPECT_EQ(ShopController::instance, nullptr);
  EXPECT_EQ(CurrencyController::GetBalance(), 21000);
}

TEST_F(ShopTest, ATapWhileAPurchaseIsOpenStartsNoSecondOne) {
  Boot(3000, 2);
  // With this outcome the purchase stays open until Confirm is called, which gives the test time
  // to tap again in between.
  StoreSandbox::Get().SetOutcome(StoreSandbox::Outcome::Sheet);
  Tap(PackX(0), kPackButtonY);
  game->Seconds(0.5);
  ASSERT_TRUE(StoreSandbox::Get().OpenPurchase().has_value());
  // The same pack again (a double tap) and another pack while the store's sheet is up.
  shop().OnBuyRubyClick(0);
  shop().OnBuyRubyClick(2);
  game->Seconds(0.5);
  EXPECT_EQ(CurrencyController::GetBalance(), 3000);
  StoreSandbox::Get().Confirm();
  // Both conditions are needed: the shop may count as settled before the store has answered, and
  // the balance changes before the arrival has finished.
  ASSERT_TRUE(game->RunUntil(
      [&] { return CurrencyController::GetBalance() != 3000 && shop().IsSettled(); }, 10));
  // The extra second gives a wrongly started second purchase time to show up in the balance. Pack
  // 0 alone adds 5,000 and makes 8,000.
  game->Seconds(1);
  EXPECT_EQ(CurrencyController::GetBalance(), 8000);
  EXPECT_EQ(LabelOf("Balance/Label"), "8,000");
}

TEST_F(ShopTest, WithNoVideoToShowTheShopSaysSoAndPaysNothing) {
  Boot(3000, 2);
  Tap(1100, kPackButtonY);
  // Read right after the tap, while the toast is still up. The balance is checked three seconds
  // later, so a late reward would be noticed too.
  EXPECT_EQ(ToastText(), Localization::Get(Toast::kNoVideoMessage));
  game->Seconds(3);
  EXPECT_EQ(CurrencyController::GetBalance(), 3000);
}

TEST_F(ShopTest, VideoCoinsCountInExactlyFromThePromiseInElevenSteps) {
  Boot(1000, 2);
  // PlusCoin pays out of what is owed, so the 347 coins have to be promised first. Without the
  // promise the count-up runs and credits nothing, as the end of this test shows.
  CurrencyController::Owe(347);
  std::vector<int> steps;
  int last = CurrencyController::GetBalance();
  // Records the difference at each change of balance, not the totals, so the size and the number
  // of the steps can be compared in one go.
  auto token = CurrencyController::onBalanceChanged.Subscribe([&] {
    const int now = CurrencyController::GetBalance();
    steps.push_back(now - last);
    last = now;
  });
  shop().PlusCoin(0, 347);
  ASSERT_TRUE(game->RunUntil([&] { return shop().IsSettled(); }, 5));
  // The callback holds references to this test's locals, so it is removed once the first count-up
  // is done. The second count-up is then judged by the balance alone.
  CurrencyController::onBalanceChanged.Unsubscribe(token);
  EXPECT_EQ(CurrencyController::GetBalance(), 1347);
  // A tenth of 347 in whole coins is 34. Ten such steps make 340, and an eleventh brings the
  // remaining 7, so rounding loses nothing.
  EXPECT_EQ(steps, (std::vector<int>{34, 34, 34, 34, 34, 34, 34, 34, 34, 34, 7}));
  EXPECT_EQ(CurrencyController::GetOwed(), 0);
  // A second count-up of coins nobody promised credits nothing.
  shop().PlusCoin(0, 347);
  ASSERT_TRUE(game->RunUntil([&] { return shop().IsSettled(); }, 5));
  EXPECT_EQ(CurrencyController::GetBalance(), 1347);
}

TEST_F(ShopTest, TheFreeCoinsAmountIsDrawnOncePerVisit) {
  Boot();
  const float drawn = shop().coinsAds;
  EXPECT_GE(drawn, 300);
  EXPECT_LE(drawn, 500);
  // The amount is a float, but the label shows it cut down to whole coins, so the test converts it
  // the same way before comparing.
  EXPECT_EQ(LabelOf("PackContent/FreeCoins/Amount"), "+" + std::to_string(static_cast<int>(drawn)));
}

TEST_F(ShopTest, BackGoesToTheStoredSceneAndTheBackKeyToTheStartScene) {
  Boot();
  // The back button on screen goes to this stored scene. The back key pressed later ignores it and
  // goes to scene 0, although 1 is what was stored.
  LevelController::SetSceneCurrent(1);
  Tap(66, 62);
  game->Seconds(1.5);
  EXPECT_EQ(SceneManager::GetActiveSceneIndex(), 1);
  SceneManager::LoadScene(kShopScene);
  game->Frames(3);
  game->Key(KeyCode::Escape);
  // Scene 0 is the start-up scene, which hands over to the map on its own a moment later.
  EXPECT_TRUE(game->RunUntil([] { return SceneManager::GetActiveSceneIndex() == 0; }, 1.5));
}

// The character the shop equips is the one the next level plays with, hero grenades and all.
TEST(ShopCharacterInPlay, AnEquippedCharacterBringsItsHeroGrenadesIntoTheLevel) {
  struct Case {
    int character;
    const char* skin;
    bool heroButton;
  };
  // Skin numbers do not follow character ids: character 2 wears character_04 and character 3 wears
  // character_03. Only character 0 comes without hero grenades.
  const Case cases[] = {{0, "character_01", false},
                        {1, "character_02", true},
                        {2, "character_04", true},
                        {3, "character_03", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.character);
    // The harness lives inside the loop body, so it is destroyed before the next round builds its
    // own.
    GameHarness game;
    // The character is set directly and not bought, since the level needs only the stored id to
    // choose the skin and the grenades.
    Tossa::Utils::SetCharacterID(c.character);
    LevelController::SetCurrentLevel(1);
    CPlayerPrefs::Save();
    SceneManager::LoadScene(2);
    game.Seconds(3.5);  // the intro has shown the level
    ASSERT_NE(ShootScripts::instance, nullptr);
    ASSERT_NE(MonoUtils::instance, nullptr);
    ShootScripts& thrower = *ShootScripts::instance;
    EXPECT_EQ(thrower.skeletonAnimation->skeleton().skinName(), c.skin);
    GameObject* hero = MonoUtils::instance->_grenadeSelect[1]._buttonGrenade->gameObject();
    EXPECT_EQ(hero->activeInHierarchy(), c.heroButton);
    if (!c.heroButton) {
      EXPECT_EQ(thrower._GrenadeCountHero, 0);
      continue;
    }
    EXPECT_EQ(thrower._GrenadeCountHero, 3);
    // Pick the hero kind and throw it.
    MonoUtils::instance->ShootingClick(1);
    // ShootingClick takes the slot, which is 1 for any hero, but the grenade kind it selects is
    // the character's id, so character 3 throws kind 3.
    EXPECT_EQ(thrower._idGrenade, c.character);
    thrower.Shooting();
    game.Seconds(1);
    EXPECT_EQ(thrower._GrenadeCountHero, 2);
    EXPECT_EQ(MonoUtils::instance->_grenadeSelect[1]._textCount->text, "2");
  }
}

// The complete dialog's Shop button is a way to the map through the shop: the won level's
// unlock is kept, and the shop's back button returns to the map.
TEST(ShopFromTheCompleteDialog, MovesTheLevelOnAndReturnsToTheMap) {
  GameHarness game;
  LevelController::SetCurrentLevel(1);
  // A player past the first level's hand, which would take the first touch.
  Tips::MarkSeen(LevelTips::kHand);
  CPlayerPrefs::Save();
  SceneManager::LoadScene(2);
  game.Seconds(3.5);              // the intro has shown the level
  game.Drag(312, 393, 270, 436);  // 45 degrees, 0.6: level 1's winning throw
  ASSERT_TRUE(game.RunUntil([] { return CompleteDialog::instance != nullptr; }, 20));
  game.Seconds(5);
  CompleteDialog::instance->ShopClick();
  CompleteDialog::instance->ShopClick();  // a double tap leaves once
  game.Seconds(1.5);
  EXPECT_EQ(SceneManager::GetActiveSceneIndex(), kShopScene);
  // The level moved from 1 to 2 and not to 3, although ShopClick ran twice.
  EXPECT_EQ(LevelController::GetUnlockLevel(), 2);
  EXPECT_EQ(LevelController::GetCurrentLevel(), 2);
  // This is the scene the shop's back button goes to, so a 1 here means that Back leads to the map
  // and not into the won level.
  EXPECT_EQ(LevelController::GetSceneCurrent(), 1);
}

}  // namespace

namespace {

// The in-level booster shop, opened by a tap on a booster button with none left.
class InLevelShop : public ::testing::Test {
 protected:
  // The count is emptied only after the level has opened, so the button must be told to look again
  // before the tap. A failed ASSERT here keeps the test body from running, so the bodies may use
  // the magnet and the dialog unchecked.
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(OpenLevel(game.session(), 1, error)) << error;
    game.Seconds(3.5);  // past the intro
    Tossa::Utils::SetBoosterNumber(1, 0);
    CurrencyController::SetBalance(20000);
    CPlayerPrefs::Save();
    for (auto* b : FindObjectsOfType<FooterBooster>())
      if (b->boosterID() == 1) magnet = b;
    ASSERT_NE(magnet, nullptr);
    magnet->CheckItemCount();
    Tap(magnet->GetComponent<RectTransform>()->ScreenRect().center());
    ASSERT_NE(ShopDialog::instance, nullptr) << "a tap on the empty magnet opened no shop";
    // Taken as soon as the dialog exists and before it has finished appearing, so the clock has to
    // stand still from the opening on, not just once the window is shown.
    clockBefore = MonoUtils::instance->_time;
    game.Seconds(0.6);  // shown
  }
  // Runs no extra frames after the release, unlike the Tap of ShopTest. Callers step the game
  // themselves and can place two taps back to back.
  void Tap(Vector2 at) {
    game.Press(at.x, at.y);
    game.Release();
  }
  // Null once the dialog has closed, as well as for a path that is not in it.
  GameObject* InShop(std::string_view path) {
    Transform* t = ShopDialog::instance ? ShopDialog::instance->transform()->Find(path) : nullptr;
    return t ? t->gameObject() : nullptr;
  }
  // A function that returns a value cannot use ASSERT, so a missing object is reported with EXPECT
  // and the caller gets a point outside the screen, where a tap hits nothing.
  Vector2 CentreIn(std::string_view path) {
    GameObject* o = InShop(path);
    EXPECT_NE(o, nullptr) << path;
    return o ? o->GetComponent<RectTransform>()->ScreenRect().center() : Vector2{-1, -1};
  }

  GameHarness game;
  // Belongs to the level's scene and is not owned here. It must not be used after a test opens
  // another level.
  FooterBooster* magnet = nullptr;
  float clockBefore = 0;
};

TEST_F(InLevelShop, OpensOnAnEmptyBoosterAndTheLevelStandsStillBehindIt) {
  EXPECT_EQ(Time::timeScale(), 0);
  // Another tap (the keyboard's booster keys reach the button behind the dialog) opens no
  // second shop.
  magnet->OnClick();
  game.Frame();
  EXPECT_EQ(FindObjectsOfType<ShopDialog>().size(), 1u);
  game.Seconds(3);
  EXPECT_EQ(MonoUtils::instance->_time, clockBefore) << "the clock ran behind the shop";
  // Nothing behind it takes a tap: the pause button stays shut.
  Tap(GameObject::Find("Pause")->GetComponent<RectTransform>()->ScreenRect().center());
  EXPECT_FALSE(DialogController::instance->IsDialogShowing(DialogType::Pause));
  Tap(CentreIn("Window/Continue"));
  game.Seconds(1);
  EXPECT_EQ(ShopDialog::instance, nullptr);
  EXPECT_EQ(Time::timeScale(), 1);
  // The level's clock counts down, so a smaller value means it is running again. The half second
  // of slack leaves room for the dialog to close within the second that was waited.
  EXPECT_LT(MonoUtils::instance->_time, clockBefore - 0.5f) << "the level did not go on";
  // Continue closes the dialog without a purchase, so the coins are untouched.
  EXPECT_EQ(CurrencyController::GetBalance(), 20000);
}

TEST_F(InLevelShop, SellsTheShopScenesItemsOncePerTap) {
  // Every price the dialog shows is the shop scene's for the same item.
  for (const char* booster : {"Path", "Magnet", "Rocket"})
    for (const char* buy : {"BuyOne", "BuyTen"}) {
      const std::string path = std::string("Window/") + booster + "/" + buy;
      GameObject* button = InShop(path);
      ASSERT_NE(button, nullptr) << path;
      // The item number is the argument stored in the button's own click call. The label is thus
      // checked against the item the button really buys, not against one assumed from its name.
      const int item = static_cast<int>(
          button->GetComponent<Button>()->onClick.persistentCalls().at(0).argument.value());
      EXPECT_EQ(InShop(path + "/Price")->GetComponent<Text>()->text,
                Localization::Number(ShopController::BOOSTER_PRICE[static_cast<size_t>(item)]))
          << path;
    }

  // Ten rockets cost more than the balance: a line says so, and nothing moves.
  EXPECT_FALSE(InShop("Window/NotEnough")->activeInHierarchy());
  // Ten rockets are item 4 at 40,000, twice the balance. The dialog stays open after the refusal,
  // so the next purchase can be made in the same visit.
  Tap(CentreIn("Window/Rocket/BuyTen"));
  game.Frames(2);
  EXPECT_TRUE(InShop("Window/NotEnough")->activeInHierarchy());
  EXPECT_EQ(CurrencyController::GetBalance(), 20000);
  EXPECT_EQ(Tossa::Utils::GetBoosterNumber(2), 3);
  ASSERT_NE(ShopDialog::instance, nullptr);

  // Ten magnets, tapped twice in a row: bought once, at the shop scene's 9,000, and the dialog
  // goes back to the level.
  const Vector2 ten = CentreIn("Window/Magnet/BuyTen");
  // The point was worked out before the first tap, so the second lands on the same spot even if
  // the dialog is already closing.
  Tap(ten);
  Tap(ten);
  game.Seconds(1);
  // Item 5 costs 9,000, which leaves 11,000. That would pay for a second ten, so a double purchase
  // would show as 2,000 coins and 20 magnets.
  EXPECT_EQ(CurrencyController::GetBalance(), 20000 - ShopController::BOOSTER_PRICE[5]);
  EXPECT_EQ(Tossa::Utils::GetBoosterNumber(1), 10);
  EXPECT_EQ(ShopDialog::instance, nullptr);
  EXPECT_EQ(Time::timeScale(), 1);
  EXPECT_EQ(magnet->boosterNumber->GetComponent<Text>()->text, "10");
  EXPECT_FALSE(magnet->_showCoins->activeSelf()) << "the price badge stayed on a stocked booster";

  // The purchase is saved as made: the next scene finds the same balance and count.
  std::string error;
  // Opening the level again replaces the scene, so from here on only stored values are read and no
  // longer the magnet button.
  ASSERT_TRUE(OpenLevel(game.session(), 1, error)) << error;
  game.Frame();
  EXPECT_EQ(CurrencyController::GetBalance(), 11000);
  EXPECT_EQ(Tossa::Utils::GetBoosterNumber(1), 10);
}

TEST(ShopDialogTest, CoinButtonsCreditNothing) {
  GameHarness game;
  // The dialog is put on a bare object, without its layout or a level around it, so pausing and
  // ignoring the coin buttons must not depend on either.
  GameObject* obj = GameObject::Create("ShopDialog");
  auto* dialog = obj->AddComponent<ShopDialog>();
  // The dialog needs a frame to start before its effect on the time scale can be read.
  game.Frame();
  EXPECT_EQ(Time::timeScale(), 0) << "the level pauses behind it";
  CurrencyController::SetBalance(9);
  for (int ruby = 0; ruby < 5; ++ruby)
    dialog->OnBuyRubyClick(ruby);
  EXPECT_EQ(CurrencyController::GetBalance(), 9) << "no coins without a purchase";
}

}  // namespace
