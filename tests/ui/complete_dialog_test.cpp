// The end of a level: the complete dialog's presentation and rewards, the coin flight, and the
// records they leave, played through the real game scene on level 1.

#include "ui/complete_dialog.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "app/level_run.h"
#include "bridge/service_hooks.h"
#include "feedback/toast.h"
#include "level/button_next.h"
#include "level/level_map.h"
#include "level/main_controller.h"
#include "level/mono_utils.h"
#include "platform/anim/skeleton_graphic.h"
#include "platform/core/application.h"
#include "platform/core/paths.h"
#include "platform/core/random.h"
#include "platform/core/scene_manager.h"
#include "platform/data/format.h"
#include "platform/data/prefs_store.h"
#include "platform/render/sprites.h"
#include "platform/ui/input.h"
#include "platform/ui/ui.h"
#include "state/currency.h"
#include "state/progress.h"
#include "state/secure_prefs.h"
#include "support/harness.h"
#include "widgets/coin_take_controller.h"
#include "widgets/utils.h"

namespace {
constexpr int kFresh = CurrencyController::DEFAULT_CURRENCY;
// Level 1's stored solution wins with two grenades left: three stars, score 3000.
const std::vector<ScriptedThrow> kThreeStars = {{45, 0.6f, 0}};
// One grenade wasted first: won with one left, two stars, score 2000.
const std::vector<ScriptedThrow> kTwoStars = {{90, 0.1f, 0}, {45, 0.6f, 3}};
const std::vector<ScriptedThrow> kNoHit = {{90, 0.1f, 0}, {90, 0.1f, 3}, {90, 0.1f, 3}};

// Ads the test controls: interstitials close at once; rewarded videos wait for Grant().
struct TestAds : Tarnix::IAdsMediation {
  bool available = true;
  int interstitials = 0;
  int videos = 0;
  CallbackEvent reward;
  bool ShowIntersitial(bool, CallbackEvent onClosed) override {
    ++interstitials;
    onClosed.Invoke();
    return false;
  }
  bool ShowRewarded(CallbackEvent onRewarded, CallbackEvent) override {
    if (!available) return false;
    ++videos;
    reward = onRewarded;
    return true;
  }
  void SetHideBanner(bool) override {}
  void CallShowBanner() override {}
  void HideBanner() override {}
};

class CompleteDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Tarnix::ServiceHooks::Reset();
    Tarnix::ServiceHooks::mediation = &ads;
  }
  void TearDown() override { Tarnix::ServiceHooks::Reset(); }

  // Plays `level` to its completion and returns the dialog on its first frame; `t0` is then the
  // real time the dialog's sequences count from.
  CompleteDialog* Play(const std::vector<ScriptedThrow>& throws, int level = 1) {
    std::string error;
    if (!OpenLevel(game.session(), level, error)) {
      ADD_FAILURE() << error;
      return nullptr;
    }
    const LevelResult r = PlayThrows(game.session(), throws);
    EXPECT_TRUE(r.completed);
    EXPECT_TRUE(game.RunUntil([] { return CompleteDialog::instance != nullptr; }, 5));
    game.Frame();  // the dialog's first frame
    t0 = Time::realtimeSinceStartupAsDouble();
    return CompleteDialog::instance;
  }
  // Runs frames until `t` seconds after the dialog started.
  void At(double t) {
    while (Time::realtimeSinceStartupAsDouble() + 1e-9 < t0 + t)
      game.Frame();
  }
  static bool Lit(CompleteDialog* d, int star) {
    return d->starHidden[static_cast<size_t>(star)]
        ->transform()
        ->Find("Star")
        ->gameObject()
        ->activeSelf();
  }
  static std::vector<CoinTakeController*> Coins() {
    return FindObjectsOfType<CoinTakeController>();
  }
  // The balance once every promise has been counted in.
  int SettledBalance() {
    EXPECT_TRUE(game.RunUntil([] {
      return CompleteDialog::instance && CompleteDialog::instance->IsSettled() &&
             CurrencyController::GetOwed() == 0;
    }));
    return CurrencyController::GetBalance();
  }

  void Leave(const std::string& how, double at);

  GameHarness game{{.scene = -1}};
  TestAds ads;
  double t0 = 0;
};
}  // namespace

TEST_F(CompleteDialogTest, AFirstThreeStarWinRunsItsTimeLineAndStoresWhatItPays) {
  CompleteDialog* d = Play(kThreeStars);
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(d->complete->activeSelf());
  EXPECT_FALSE(d->fail->activeSelf());
  EXPECT_EQ(d->_x2->text, "X2 PRIZE");
  EXPECT_EQ(d->_objectDestroy->text, "1");
  EXPECT_EQ(d->_GrenadeCount->text, "2");
  EXPECT_EQ(d->skeletonAnimation->state().GetCurrent(0)->animationName(), "win");
  EXPECT_EQ(LevelController::GetHightScore(1, 0), 3000);  // the completion stored it

  // What the win earns was decided, marked, promised and saved the moment the attempt
  // completed, before the dialog's first frame: a player who quits now keeps all of it.
  EXPECT_TRUE(LevelController::GetLevelPlayed(1));
  EXPECT_EQ(LevelController::GetNumStar(1, 0), 3);
  EXPECT_EQ(LevelController::GetUnlockLevel(), 2);
  const int reward = static_cast<int>(d->_coins);
  EXPECT_GE(reward, CompleteDialog::kReward3Min);
  EXPECT_LE(reward, CompleteDialog::kReward3Max);
  EXPECT_EQ(d->_coins, d->_coinsVsStar3);
  EXPECT_EQ(CurrencyController::GetOwed(), reward);
  EXPECT_EQ(CurrencyController::GetBalance(), kFresh);

  At(0.65);  // nothing shown yet
  EXPECT_FALSE(Lit(d, 0));
  EXPECT_FALSE(d->videoButton->interactable);

  At(0.75);  // the first star and the bonus offer show; the reward is not yet counted in
  EXPECT_TRUE(Lit(d, 0));
  EXPECT_FALSE(Lit(d, 1));
  EXPECT_EQ(CurrencyController::GetOwed(), reward);
  EXPECT_EQ(CurrencyController::GetBalance(), kFresh);
  EXPECT_EQ(d->coinsPlus, d->_coins);  // three stars: the video doubles the reward
  EXPECT_EQ(d->_coinX2->text, "+ " + FormatNumber(reward, "#,##0.##"));
  EXPECT_TRUE(d->videoButton->interactable);

  At(1.25);
  EXPECT_TRUE(Lit(d, 1));
  At(2.4);
  EXPECT_TRUE(Lit(d, 2));
  EXPECT_EQ(d->scoreText->text, "3000");

  At(3.0);
  EXPECT_TRUE(Coins().empty());
  At(3.1);  // the reward's coin is out, carrying the reward
  ASSERT_EQ(Coins().size(), 1u);
  CoinTakeController* coin = Coins()[0];
  EXPECT_EQ(coin->screen(), 'a');
  EXPECT_EQ(coin->amount(), d->_coins);
  EXPECT_EQ(coin->GetComponent<Text>()->text, FormatNumber(reward, "#,##0.##"));

  At(4.12);  // about to land; nothing counted in yet
  EXPECT_EQ(CurrencyController::GetBalance(), kFresh);
  At(4.2);  // landed on the dialog's coin counter
  const Vector2 icon =
      GameObject::Find("IconCoin")->GetComponent<RectTransform>()->ScreenPosition();
  const Vector2 landed = coin->GetComponent<RectTransform>()->ScreenPosition();
  EXPECT_NEAR(landed.x, icon.x, 12);
  EXPECT_NEAR(landed.y, icon.y, 12);

  At(4.3);  // counting in, a tenth at a time
  const int midway = CurrencyController::GetBalance();
  EXPECT_GT(midway, kFresh);
  EXPECT_LT(midway, kFresh + reward);
  EXPECT_EQ(CurrencyController::GetOwed(), kFresh + reward - midway);

  At(4.7);
  EXPECT_EQ(CurrencyController::GetBalance(), kFresh + reward);
  EXPECT_EQ(CurrencyController::GetOwed(), 0);
  EXPECT_TRUE(d->IsSettled());
}

TEST_F(CompleteDialogTest, AReplayWithFewerStarsPaysATenthAndKeepsTheBestStarsAndScore) {
  Play(kThreeStars);
  const int afterFirst = SettledBalance();
  CompleteDialog* d = Play(kTwoStars);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->numStars, 2);
  EXPECT_EQ(d->score, 2000);
  const int paid = SettledBalance() - afterFirst;
  EXPECT_EQ(paid, static_cast<int>(d->_coinsVsStar2 * 0.1f));
  EXPECT_EQ(d->coinsPlus, 2 * d->_coins);
  EXPECT_EQ(LevelController::GetNumStar(1, 0), 3);
  EXPECT_EQ(LevelController::GetHightScore(1, 0), 3000);
}

TEST_F(CompleteDialogTest, ALossShowsTheLossPanelOnlyAndPaysNothing) {
  CompleteDialog* d = Play(kNoHit);
  ASSERT_NE(d, nullptr);
  EXPECT_FALSE(d->isWin);
  EXPECT_EQ(d->numStars, 1);  // worked out for a loss too, never shown
  At(4);
  EXPECT_TRUE(d->fail->activeSelf());
  EXPECT_FALSE(d->complete->activeSelf());
  for (int i = 0; i < 3; ++i)
    EXPECT_FALSE(Lit(d, i)) << i;
  EXPECT_EQ(d->skeletonAnimation->state().GetCurrent(0)->animationName(), "lose");
  EXPECT_TRUE(Coins().empty());
  EXPECT_FALSE(LevelController::GetLevelPlayed(1));
  EXPECT_EQ(LevelController::GetNumStar(1, 0), 0);
  EXPECT_EQ(LevelController::GetHightScore(1, 0), 0);
  EXPECT_EQ(CurrencyController::GetBalance(), kFresh);
  EXPECT_TRUE(d->IsSettled());
}

TEST(CompleteDialogReward, FollowsTheLevelsStateAndTheStarsEarned) {
  struct Case {
    int stars;
    bool played;
    int best;
    float paid;
  };
  // Drawn rewards R1 = 155, R2 = 347, R3 = 700.
  for (const Case& c : {Case{1, false, 0, 155}, Case{2, false, 0, 347}, Case{3, false, 0, 700},
                        Case{1, true, 3, 15.5f}, Case{2, true, 3, 34.7f}, Case{3, true, 3, 70},
                        Case{1, true, 2, 15.5f}, Case{2, true, 2, 34.7f}, Case{3, true, 2, 700},
                        Case{1, true, 1, 15.5f}, Case{2, true, 1, 347}, Case{3, true, 0, 700},
                        Case{0, false, 0, 0}, Case{4, false, 0, 0}}) {
    SCOPED_TRACE(testing::Message()
                 << c.stars << " stars, played " << c.played << ", best " << c.best);
    EXPECT_FLOAT_EQ(CompleteDialog::RewardFor(c.stars, c.played, c.best, 155, 347, 700), c.paid);
  }
}

TEST_F(CompleteDialogTest, TheBonusVideoPaysOncePerWinAndAMissingVideoSaysSo) {
  CompleteDialog* d = Play(kThreeStars);
  ASSERT_NE(d, nullptr);
  At(0.8);
  const int reward = static_cast<int>(d->_coins);
  const int bonus = static_cast<int>(d->coinsPlus);

  d->WatchVideoX2();
  d->WatchVideoX2();  // a double tap starts one video
  EXPECT_EQ(ads.videos, 1);
  CallbackEvent first = ads.reward;
  first.Invoke();
  first.Invoke();  // the network reports the one reward twice
  EXPECT_EQ(CurrencyController::GetOwed(), reward + bonus);
  EXPECT_EQ(SettledBalance(), kFresh + reward + bonus);

  // The prize of one win is multiplied once: the button goes with the video that paid, and
  // nothing starts another.
  EXPECT_FALSE(d->videoButton->gameObject()->activeInHierarchy());
  d->WatchVideoX2();
  EXPECT_EQ(ads.videos, 1);
  EXPECT_EQ(SettledBalance(), kFresh + reward + bonus);

  // The next win offers its own bonus; with no video to show, the tap says so.
  const int before = SettledBalance();
  d = Play(kThreeStars);
  ASSERT_NE(d, nullptr);
  At(0.8);
  EXPECT_TRUE(d->videoButton->gameObject()->activeInHierarchy());
  ads.available = false;
  d->WatchVideoX2();
  EXPECT_EQ(ads.videos, 1);
  ASSERT_NE(Toast::instance, nullptr);
  EXPECT_TRUE(Toast::instance->isShowing);
  EXPECT_EQ(SettledBalance(), before + static_cast<int>(d->_coins));
}

TEST_F(CompleteDialogTest, ABonusGrantedWhileTheRewardCoinFliesCountsBothOnce) {
  CompleteDialog* d = Play(kThreeStars);
  ASSERT_NE(d, nullptr);
  At(3.3);  // the reward coin is in the air
  ASSERT_EQ(Coins().size(), 1u);
  const int reward = static_cast<int>(d->_coins);
  d->WatchVideoX2();
  ads.reward.Invoke();
  EXPECT_EQ(d->coins, d->coinsPlus);
  EXPECT_EQ(Coins()[0]->amount(), d->_coins);  // the flying coin keeps its own amount
  EXPECT_EQ(SettledBalance(), kFresh + reward + static_cast<int>(d->coinsPlus));
}

// Leaves the won dialog `at` seconds after it started, as `how` says, and checks that the reward
// (and a bonus granted on the way out) reached the balance exactly once.
void CompleteDialogTest::Leave(const std::string& how, double at) {
  CompleteDialog* d = Play(kThreeStars);
  ASSERT_NE(d, nullptr);
  At(at);
  const int reward = static_cast<int>(d->_coins);
  ASSERT_GT(reward, 0);
  int bonus = 0;
  if (how == "next") {
    ButtonNext* next = d->complete->GetComponentInChildren<ButtonNext>();
    next->Next();
    next->Next();  // a double tap moves one level on
    ASSERT_TRUE(game.RunUntil([] { return CompleteDialog::instance == nullptr; }, 3));
    game.Frame();
    ASSERT_NE(MainController::instance, nullptr);
    EXPECT_EQ(MainController::instance->level, 2);
  } else if (how == "menu") {
    d->MenuClick();
    d->MenuClick();
    EXPECT_EQ(ads.interstitials, 1);
    ASSERT_TRUE(game.RunUntil([] { return SceneManager::GetActiveSceneIndex() == 1; }, 3));
  } else {
    d->WatchVideoX2();
    bonus = static_cast<int>(d->coinsPlus);
    d->MenuClick();
    ASSERT_TRUE(game.RunUntil([] { return SceneManager::GetActiveSceneIndex() == 1; }, 3));
    EXPECT_EQ(CurrencyController::GetBalance(), kFresh + reward);
    ads.reward.Invoke();  // the video closes with its reward after the dialog has gone
    ads.reward.Invoke();
  }
  EXPECT_EQ(LevelController::GetCurrentLevel(), 2);
  EXPECT_EQ(LevelController::GetUnlockLevel(), 2);
  EXPECT_EQ(CurrencyController::GetOwed(), 0);
  EXPECT_EQ(CurrencyController::GetBalance(), kFresh + reward + bonus);
  game.Seconds(2);  // nothing left running pays again
  EXPECT_EQ(CurrencyController::GetBalance(), kFresh + reward + bonus);
}

TEST_F(CompleteDialogTest, NextBeforeTheCoinFliesStillPaysTheReward) {
  Leave("next", 1.0);
}
TEST_F(CompleteDialogTest, NextDuringTheCountUpPaysTheRestOnce) {
  Leave("next", 4.25);
}
TEST_F(CompleteDialogTest, MenuDuringTheCountUpPaysTheRestOnce) {
  Leave("menu", 4.25);
}
TEST_F(CompleteDialogTest, AVideoRewardArrivingAfterTheDialogHasGoneIsPaidOnce) {
  Leave("video", 4.25);
}

TEST(CompleteDialogKill, ARewardPromisedByAKilledRunArrivesAtTheNextStart) {
  TempDir data;
  int reward = 0;
  {
    GameSession run;
    SessionConfig config;
    config.dataDir = data.path();
    config.startScene = -1;
    std::string error;
    ASSERT_TRUE(run.Start(config, error)) << error;
    ASSERT_TRUE(OpenLevel(run, 1, error)) << error;
    ASSERT_TRUE(PlayThrows(run, kThreeStars).completed);
    // Until the reward is decided and saved, then the game is killed: nothing more runs.
    while (!LevelController::GetLevelPlayed(1))
      run.Step();
    reward = CurrencyController::GetOwed();
    ASSERT_GT(reward, 0);
    PlayerPrefs::Close();
    PlayerPrefs::Open(data.path() / "elsewhere");  // the dying run writes nowhere that counts
  }
  GameSession next;
  SessionConfig config;
  config.dataDir = data.path();
  config.startScene = -1;
  std::string error;
  ASSERT_TRUE(next.Start(config, error)) << error;
  EXPECT_EQ(CurrencyController::GetBalance(), kFresh + reward);
  EXPECT_EQ(CurrencyController::GetOwed(), 0);
  EXPECT_TRUE(LevelController::GetLevelPlayed(1));
  EXPECT_EQ(LevelController::GetNumStar(1, 0), 3);
}

TEST_F(CompleteDialogTest, KillCoinsPayDuringPlayAndNeverRecountTheDialogsReward) {
  std::string error;
  ASSERT_TRUE(OpenLevel(game.session(), 1, error)) << error;
  game.Frame();
  // A kill during play: 20 to 50 coins fly to the HUD's counter and are counted in.
  CoinTakeController* coin =
      CoinTakeController::SpawnAtWorld(MonoUtils::instance->coinAdd, {3, -4, 0});
  ASSERT_NE(coin, nullptr);
  game.Frame();
  EXPECT_EQ(coin->screen(), 'c');
  const int kill = static_cast<int>(coin->amount());
  EXPECT_GE(kill, CoinTakeController::kKillCoinsMin);
  EXPECT_LE(kill, CoinTakeController::kKillCoinsMax);
  game.Seconds(2);
  EXPECT_EQ(CurrencyController::GetBalance(), kFresh + kill);
  EXPECT_EQ(CurrencyController::GetOwed(), 0);

  // The throw's spin is random: the attempt is played from the seed the other cases use.
  Random::InitState(1);
  CompleteDialog* d = Play(kThreeStars);
  ASSERT_NE(d, nullptr);
  At(3.3);
  const int before = CurrencyController::GetBalance();
  // A late blast kills while the won dialog is up: the coin pops and counts nothing.
  CoinTakeController* late =
      CoinTakeController::SpawnAtWorld(MonoUtils::instance->coinAdd, {3, -4, 0});
  game.Frame();
  EXPECT_EQ(late->screen(), 0);
  EXPECT_EQ(SettledBalance(), before + static_cast<int>(d->_coins));
}

TEST_F(CompleteDialogTest, EveryTenthLevelAsksForARatingUnlessDeclinedLately) {
  struct Case {
    int level;
    double askedAgo;  // seconds since the last "later"; < 0 never asked
    bool rated;
    bool asks;
  };
  for (const Case& c :
       {Case{10, -1, false, true}, Case{9, -1, false, false}, Case{10, 600, false, false},
        Case{10, 1900, false, true}, Case{10, -1, true, false}}) {
    SCOPED_TRACE(testing::Message() << "level " << c.level << ", asked " << c.askedAgo);
    CPlayerPrefs::SetBool("rate_game", c.rated);
    CPlayerPrefs::SetDouble("ask_rate_time",
                            c.askedAgo < 0 ? 0 : CUtils::GetCurrentTime() - c.askedAgo);
    std::string error;
    ASSERT_TRUE(OpenLevel(game.session(), c.level, error)) << error;
    DialogController* dialogs = DialogController::instance;
    auto* win = static_cast<CompleteDialog*>(dialogs->GetDialog(DialogType::Complete));
    win->numStars = 3;
    win->score = 4000;
    win->isWin = true;
    dialogs->ShowDialog(win, DialogShow::REPLACE_CURRENT);
    game.Seconds(0.9);
    EXPECT_FALSE(dialogs->IsDialogShowing(DialogType::Rate));
    game.Seconds(0.3);
    EXPECT_EQ(dialogs->IsDialogShowing(DialogType::Rate), c.asks);
    EXPECT_TRUE(win->gameObject()->activeInHierarchy());  // the prompt stacks over it
  }
}

TEST(CompleteDialogJourney, WinLevelOneTapNextThenTheMapShowsItsStarsAndLevelTwoOpen) {
  std::ifstream in(Paths::AssetDir().parent_path() / "docs/journeys/win-level-1-next.txt");
  ASSERT_TRUE(in) << "the journey file is missing";
  std::stringstream text;
  text << in.rdbuf();
  std::vector<InputEvent> script;
  std::string error;
  ASSERT_TRUE(ParseInputScript(text.str(), "win-level-1-next.txt", script, error)) << error;

  TempDir data;
  SessionConfig config;
  config.dataDir = data.path();
  {
    // As a player would: the level map, level 1 by touch, the complete dialog's Next.
    GameSession run;
    ASSERT_TRUE(run.Start(config, error)) << error;
    InputSystem& input = run.engine().GetSystem<InputSystem>();
    input.PlayScript(script);
    while (!Application::isQuitting() && Time::timeAsDouble() < 30)
      run.Step();
    ASSERT_NE(MainController::instance, nullptr);
    EXPECT_EQ(MainController::instance->level, 2);
    EXPECT_GE(CurrencyController::GetBalance(), kFresh + CompleteDialog::kReward3Min);
  }
  GameSession again;
  ASSERT_TRUE(again.Start(config, error)) << error;
  // The start-up scene brings up the level map.
  for (int frame = 0; frame < 120 && !MapLevelController::instance; ++frame)
    again.Step();
  again.Step();  // its buttons show their levels when they first run
  MapLevelController* map = MapLevelController::instance;
  ASSERT_NE(map, nullptr);
  ASSERT_GE(map->levelList.size(), 3u);
  auto button = [map](int level) { return map->levelList[static_cast<size_t>(level - 1)].get(); };
  for (GameObject* star : {button(1)->star1.get(), button(1)->star2.get(), button(1)->star3.get()})
    EXPECT_EQ(star->GetComponent<Image>()->sprite, FindSprite("star"));
  EXPECT_TRUE(button(2)->GetComponent<Button>()->interactable);
  EXPECT_EQ(button(2)->star1->GetComponent<Image>()->sprite, FindSprite("star_empty"));
  EXPECT_FALSE(button(3)->GetComponent<Button>()->interactable);
}
