#include <gtest/gtest.h>

#include "app/level_run.h"
#include "bridge/service_hooks.h"
#include "feedback/toast.h"
#include "level/boosters.h"
#include "level/main_controller.h"
#include "level/mono_utils.h"
#include "platform/data/localization.h"
#include "platform/ui/ui.h"
#include "play/score_number.h"
#include "play/thrower.h"
#include "state/currency.h"
#include "state/progress.h"
#include "support/harness.h"
#include "widgets/dialog.h"

namespace {
class HudTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so the tests can use the three boosters
  // without checking them again. Slots are filled by booster ID, not by the order in which the
  // buttons are found.
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(OpenLevel(game.session(), 1, error)) << error;
    game.Frame();
    for (auto* b : FindObjectsOfType<FooterBooster>())
      boosters[b->boosterID()] = b;
    ASSERT_TRUE(boosters[0] && boosters[1] && boosters[2]);
  }
  bool Interactable(FooterBooster* b) { return b->GetComponent<Button>()->interactable; }

  GameHarness game{{.scene = -1}};
  // Borrowed from the level that SetUp opened; opening a level again means they have to be looked
  // up anew.
  FooterBooster* boosters[3] = {};
};
}  // namespace

TEST_F(HudTest, ClockLabelCountsDownToZeroAndStopsThere) {
  MonoUtils* mono = MonoUtils::instance;
  EXPECT_EQ(MonoUtils::secondsToString(75), "01:15");
  EXPECT_EQ(MonoUtils::secondsToString(0), "00:00");
  EXPECT_EQ(MonoUtils::secondsToString(-5), "00:-05");
  game.Seconds(0.1);
  EXPECT_EQ(mono->timeText->text, "Time : 02:59");  // 179.9 truncates to 179
  mono->_time = 0.5f;
  game.Frame(0.02);
  EXPECT_EQ(mono->timeText->text, "Time : 00:00");
  // Past zero the clock stands: no time is taken beyond what there was.
  game.Seconds(3);
  EXPECT_EQ(mono->_time, 0);
  EXPECT_EQ(mono->timeText->text, "Time : 00:00");
}

TEST_F(HudTest, ScoreLabelCountsUpToThePoints) {
  ScoreNumber* score = ScoreNumber::instance;
  ASSERT_NE(score, nullptr);
  ASSERT_TRUE(score->text);
  EXPECT_EQ(score->text->text, "0");
  score->AddScore(1000);
  game.Seconds(1);
  EXPECT_NE(score->text->text, "0");
  game.Seconds(5);  // the count closes in slowly at the end
  EXPECT_EQ(score->text->text, "1000");
}

namespace {
// Rewarded videos that play until the test says how they ended.
struct HeldVideo : Tarnix::IAdsMediation {
  bool available = true;
  // Holds the reward callback from ShowRewarded until Grant; empty means that no video is playing.
  CallbackEvent reward;
  // Reports the ad as closed at once, so a caller waiting for that callback is not held up.
  bool ShowIntersitial(bool, CallbackEvent onClosed) override {
    onClosed.Invoke();
    return false;
  }
  bool ShowRewarded(CallbackEvent onRewarded, CallbackEvent) override {
    if (available) reward = onRewarded;
    return available;
  }
  void SetHideBanner(bool) override {}
  void CallShowBanner() override {}
  void HideBanner() override {}
  // The stored callback is cleared before it is invoked, so a non-empty reward afterwards can only
  // come from a new request.
  void Grant() {
    CallbackEvent e = reward;
    reward = {};
    e.Invoke();
  }
};
}  // namespace

TEST_F(HudTest, MoreTimeVideoAddsAMinuteOncePerAttempt) {
  HeldVideo ads;
  Tarnix::ServiceHooks::mediation = &ads;
  struct Unhook {
    ~Unhook() { Tarnix::ServiceHooks::Reset(); }
  } unhook;
  MonoUtils* mono = MonoUtils::instance;
  GameObject* button = mono->_btnWatchVid.get();
  ASSERT_NE(button, nullptr);
  const Vector2 at = button->GetComponent<RectTransform>()->ScreenPosition();
  auto tap = [&] {
    game.Press(at.x, at.y);
    game.Release(at.x, at.y);
  };
  EXPECT_TRUE(button->activeInHierarchy());

  // No video to show, or no ad service at all: the player is told so, and nothing changes.
  ads.available = false;
  mono->_time = 10;
  Toast* toast = Toast::instance;
  ASSERT_NE(toast, nullptr);
  for (Tarnix::IAdsMediation* mediation :
       {static_cast<Tarnix::IAdsMediation*>(&ads), static_cast<Tarnix::IAdsMediation*>(nullptr)}) {
    SCOPED_TRACE(mediation ? "no video loaded" : "no ad service");
    Tarnix::ServiceHooks::mediation = mediation;
    tap();
    EXPECT_TRUE(toast->isShowing);
    EXPECT_EQ(toast->messageTransform->GetComponent<Text>()->text,
              Localization::Get(Toast::kNoVideoMessage));
    EXPECT_TRUE(button->activeInHierarchy());
    EXPECT_NEAR(mono->_time, 10, 0.1);
    Time::SetTimeScale(0);  // the toast runs on while the game is paused
    game.Seconds(Toast::kNoVideoSeconds * 2 + 0.1);
    Time::SetTimeScale(1);
    EXPECT_FALSE(toast->isShowing);
  }
  Tarnix::ServiceHooks::mediation = &ads;
  mono->_time = 10;

  // Watched to the end at 10 s left: 70 s, and the button is gone for this attempt.
  ads.available = true;
  tap();
  EXPECT_FALSE(toast->isShowing);
  EXPECT_NEAR(mono->_time, 10, 0.1);  // nothing until the reward is granted
  CallbackEvent granted = ads.reward;
  ads.Grant();
  EXPECT_NEAR(mono->_time, 70, 0.1);
  granted.Invoke();  // the network reports the one reward twice
  EXPECT_NEAR(mono->_time, 70, 0.1);
  EXPECT_FALSE(button->activeInHierarchy());
  tap();
  EXPECT_FALSE(static_cast<bool>(ads.reward));

  // The next attempt offers it again.
  std::string error;
  ASSERT_TRUE(OpenLevel(game.session(), 1, error)) << error;
  game.Frame();
  ASSERT_NE(MonoUtils::instance, nullptr);
  EXPECT_TRUE(MonoUtils::instance->_btnWatchVid->activeInHierarchy());
}

TEST_F(HudTest, OwnedBoosterIsSpentAndLocksForTwoSeconds) {
  boosters[0]->OnClick();
  EXPECT_EQ(Tossa::Utils::GetBoosterNumber(0), 2);
  EXPECT_TRUE(ShootScripts::instance->_isShowPath);
  EXPECT_EQ(boosters[0]->boosterNumber->GetComponent<Text>()->text,
            "2");  // through the notification
  EXPECT_FALSE(Interactable(boosters[0]));
  // Just past the two seconds of the lock.
  game.Seconds(2.05);
  EXPECT_TRUE(Interactable(boosters[0]));
  boosters[2]->OnClick();  // the rocket locks its button for good
  EXPECT_EQ(Tossa::Utils::GetBoosterNumber(2), 2);
  // Longer than the other booster's lock, so a button that is still locked is not merely waiting
  // for it to run out.
  game.Seconds(3);
  EXPECT_FALSE(Interactable(boosters[2]));
}

// In a scene without the in-level booster shop (the game scene has one: tests/ui/shop_test.cpp),
// a tap on an empty booster buys one and uses it at once.
TEST_F(HudTest, BoosterBoughtWithCoinsOrRefusedWithAToast) {
  ASSERT_NE(DialogController::instance, nullptr);
  DialogController::instance->baseDialogs.resize(static_cast<size_t>(DialogType::Shop));
  auto* toast = GameObject::Create("Toast")->AddComponent<Toast>();
  Tossa::Utils::SetBoosterNumber(1, 0);
  boosters[1]->CheckItemCount();
  EXPECT_TRUE(boosters[1]->_showCoins->activeSelf());  // price badge when none is owned
  CurrencyController::SetBalance(800);
  boosters[1]->OnClick();
  EXPECT_EQ(CurrencyController::GetBalance(), 800);
  EXPECT_TRUE(toast->isShowing || !toast->queue.empty());
  CurrencyController::SetBalance(1200);
  boosters[1]->OnClick();
  EXPECT_EQ(CurrencyController::GetBalance(), 200);
  EXPECT_EQ(Tossa::Utils::GetBoosterNumber(1), 0);  // bought and used at once
  EXPECT_FALSE(Interactable(boosters[1]));
}

TEST_F(HudTest, BoostersIgnoreTapsOnceTheAttemptIsCompleted) {
  MainController::instance->status = MainController::Status::Completed;
  boosters[0]->OnClick();
  // The count is still the 3 that an attempt starts with, so the click spent nothing.
  EXPECT_EQ(Tossa::Utils::GetBoosterNumber(0), 3);
}

TEST(HudGrenadeKinds, RunningOutSwitchesToTheHeroKindAndLocksTheEmptyOne) {
  GameHarness game{{.scene = -1}};
  Tossa::Utils::SetCharacterID(2);
  std::string error;
  ASSERT_TRUE(OpenLevel(game.session(), 1, error)) << error;
  game.Frame();
  ASSERT_TRUE(WaitForLevelShown(game.session()));
  MonoUtils* mono = MonoUtils::instance;
  ShootScripts* thrower = ShootScripts::instance;
  EXPECT_TRUE(mono->_grenadeSelect[1]._buttonGrenade->gameObject()->activeSelf());
  EXPECT_EQ(thrower->_GrenadeCountHero, 3);
  thrower->_GrenadeCount = 1;
  thrower->AimAt(45, 0.5f);
  thrower->Shooting();
  ASSERT_TRUE(game.RunUntil([&] { return thrower->_GrenadeCount == 0; }, 2));
  EXPECT_EQ(thrower->_idGrenade, 2);
  EXPECT_TRUE(mono->_grenadeSelect[1]._isFirst);
  EXPECT_FALSE(mono->_grenadeSelect[0]._buttonGrenade->interactable);
  EXPECT_EQ(thrower->_GrenadeCountHero, 3);  // the switch takes no hero grenade
}

TEST(HudGrenadeKinds, CharacterZeroHasNoHeroButton) {
  GameHarness game{{.scene = -1}};
  std::string error;
  ASSERT_TRUE(OpenLevel(game.session(), 1, error)) << error;
  game.Frame();
  EXPECT_FALSE(MonoUtils::instance->_grenadeSelect[1]._buttonGrenade->gameObject()->activeSelf());
  // Without a hero kind the count is 0, against 3 for character 2 above.
  EXPECT_EQ(ShootScripts::instance->_GrenadeCountHero, 0);
}

TEST(HudLevelNumber, ShowsTheLevelBeingPlayed) {
  GameHarness game{{.scene = -1}};
  for (int level : {1, 7, 12}) {
    std::string error;
    ASSERT_TRUE(OpenLevel(game.session(), level, error)) << error;
    game.Frame();
    ASSERT_TRUE(MonoUtils::instance && MonoUtils::instance->levelText);
    EXPECT_EQ(MonoUtils::instance->levelText->text, "Level " + std::to_string(level));
  }
}
