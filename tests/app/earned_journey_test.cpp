// What a player earns stays earned, and no ad costs them play: journeys through the real game
// (its scenes, services and sandbox ad networks) on a fresh data folder, driven by touches as a
// player makes them. Each one walks into a seam of the loop around a level:
//  - a win quitted from the complete dialog, at once or later: the next level is open after a
//    restart, with the win's stars and coins;
//  - interstitials between levels, the +60 s video: the clock never runs under an ad;
//  - the bonus video of the complete dialog pays once per win;
//  - video locks: Next, PLAY and the map follow one rule of which level is open;
//  - PLAY after the last level opens no empty level;
//  - the clock stops at 00:00 and the dialog shows the time the attempt took;
//  - no throw is taken while the intro hides the level.
// The switches saved as they change are the kill test's (KillTest.*).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/game_session.h"
#include "app/level_run.h"
#include "feedback/toast.h"
#include "level/level_map.h"
#include "level/level_tips.h"
#include "level/main_controller.h"
#include "level/mono_utils.h"
#include "platform/ads/sandbox.h"
#include "platform/core/application.h"
#include "platform/core/paths.h"
#include "platform/core/scene_manager.h"
#include "platform/core/time.h"
#include "platform/ui/input.h"
#include "platform/ui/ui.h"
#include "play/grenade.h"
#include "play/thrower.h"
#include "services/ads_controller.h"
#include "services/service_controller.h"
#include "state/currency.h"
#include "state/progress.h"
#include "state/scenes.h"
#include "state/secure_prefs.h"
#include "support/harness.h"
#include "ui/complete_dialog.h"
#include "widgets/c_button.h"

namespace fs = std::filesystem;

namespace {

constexpr int kFresh = CurrencyController::DEFAULT_CURRENCY;

// World point -> reference pixels for the game camera (centre 0, half-height 6).
Vector2 Px(Vector2 world) {
  return {(world.x + 32.0f / 3) * 60, (6 - world.y) * 60};
}

Vector2 ScreenOf(GameObject* obj) {
  auto* rect = obj ? obj->GetComponent<RectTransform>() : nullptr;
  return rect ? rect->ScreenPosition() : Vector2{-1, -1};
}

GameObject* Child(GameObject* root, const char* path) {
  Transform* t = root ? root->transform()->Find(path) : nullptr;
  return t ? t->gameObject() : nullptr;
}

// The stored solution of a level.
std::vector<ScriptedThrow> Solution(int level) {
  std::ifstream in(Paths::AssetDir() / "levels" / ("Level_" + std::to_string(level) + ".json"));
  const auto j = nlohmann::json::parse(in);
  std::vector<ScriptedThrow> throws;
  for (const auto& a : j.at("attacks"))
    throws.push_back(
        {a.at("angel").get<int>(), a.at("force").get<float>(), a.value("delay", 0.0f)});
  return throws;
}

// One run of the game on a data folder, as the program runs it, played by touch.
class Player {
 public:
  explicit Player(const fs::path& data, int scene = kMenuScene) {
    SessionConfig config;
    config.dataDir = data;
    config.startScene = scene;
    std::string error;
    EXPECT_TRUE(m_session.Start(config, error)) << error;
    CPlayerPrefs::useRijndael(true);
  }

  GameSession& session() { return m_session; }

  void Frame() {
    m_session.Step();
    AdSandbox::WaitForAdMobEvents();
  }
  void Seconds(double seconds) {
    const double end = Time::realtimeSinceStartupAsDouble() + seconds - 1e-9;
    while (Time::realtimeSinceStartupAsDouble() < end)
      Frame();
  }
  bool Until(const std::function<bool()>& done, double maxSeconds = 30) {
    const double end = Time::realtimeSinceStartupAsDouble() + maxSeconds;
    while (!done()) {
      if (Time::realtimeSinceStartupAsDouble() >= end) return false;
      Frame();
    }
    return true;
  }

  void Touch(InputEvent::Kind kind, Vector2 at) {
    m_session.engine().GetSystem<InputSystem>().Inject({0, kind, at.x, at.y, KeyCode::None});
    Frame();
  }
  void Tap(Vector2 at) {
    ASSERT_GE(at.x, 0) << "nothing to tap";
    Touch(InputEvent::Kind::Down, at);
    Touch(InputEvent::Kind::Up, at);
  }
  void Tap(GameObject* obj) { Tap(ScreenOf(obj)); }

  // Level 1's solution (45 degrees, length 0.6) as a finger makes it: down 3 units right of
  // the hand, in to 2 units, release.
  void ThrowLevelOne() {
    ShootScripts* thrower = ShootScripts::instance;
    ASSERT_NE(thrower, nullptr);
    const Vector2 hand = thrower->startPosition;
    Touch(InputEvent::Kind::Down, Px(hand + Vector2{3, 0}));
    Touch(InputEvent::Kind::Move, Px(hand + Vector2{2.5f, 0}));
    Touch(InputEvent::Kind::Move, Px(hand + Vector2{2, 0}));
    Touch(InputEvent::Kind::Up, Px(hand + Vector2{2, 0}));
  }

  // The map is up and its buttons show their levels.
  MapLevelController* Map() {
    EXPECT_TRUE(Until([] { return MapLevelController::instance != nullptr; }));
    Seconds(0.6);  // its fade-in and first size pass
    return MapLevelController::instance;
  }
  LevelButton* Slot(int level) {
    MapLevelController* map = MapLevelController::instance;
    if (!map || level < 1 || level > static_cast<int>(map->levelList.size())) return nullptr;
    return map->levelList[static_cast<size_t>(level - 1)].get();
  }
  // Taps level `level` on the map (scrolling there first) and waits until the level is shown.
  bool PlayLevel(int level) {
    MapLevelController* map = Map();
    if (!map) return false;
    map->ScrollTo(level - 1);
    Seconds(0.3);
    Tap(Slot(level)->gameObject());
    return Until([] { return MainController::instance != nullptr; }, 5) &&
           WaitForLevelShown(m_session);
  }
  // Runs until the attempt has completed and its dialog is up.
  CompleteDialog* Completed(double maxSeconds = 200) {
    EXPECT_TRUE(Until(
        [] {
          return MainController::instance &&
                 MainController::instance->status == MainController::Status::Completed;
        },
        maxSeconds));
    Frame();
    return CompleteDialog::instance;
  }
  GameObject* DialogButton(const char* name) {
    CompleteDialog* d = CompleteDialog::instance;
    return d ? Child(d->gameObject(), (std::string("Window/Complete/") + name).c_str()) : nullptr;
  }

  // The sandbox networks serve every interstitial and video at once: Unity Ads first, no gap
  // between interstitials, the first one of the run shown.
  void AdsEveryTime() {
    ASSERT_TRUE(Until([] {
      return Tarnix::ServiceController::instance && Tarnix::ServiceController::instance->ischeckS3;
    }));
    Tarnix::AdsController* ads = Tarnix::AdsController::instance;
    ASSERT_NE(ads, nullptr);
    ads->SetAdsData("", "UNITY", "UNITY", "", 1, 0, 0, 0, 0, 1);
    Seconds(1);  // the loads answer
  }
  bool AdInFront() const { return AdSandbox::ShowingFullScreen().has_value(); }
  void CloseAd() {
    GameObject* sandbox = GameObject::Find("AdSandbox");
    Tap(Child(sandbox, "FullScreenAd/Close"));
  }

 private:
  GameSession m_session;
};

// The save a run left, as the next start of the game reads it (what was promised is paid then).
struct Saved {
  int unlocked, current, stars1, balance;
  bool played1;
};
Saved ReadSaved(const fs::path& data) {
  Player next(data, -1);
  return {LevelController::GetUnlockLevel(), LevelController::GetCurrentLevel(),
          LevelController::GetNumStar(1, 0), CurrencyController::GetBalance(),
          LevelController::GetLevelPlayed(1)};
}

}  // namespace

// 1. Win level 1 and quit from the complete dialog: at once (the dialog's first frame), within
// its first half second, or once the reward has counted in. Each way, the next start finds
// level 2 open and level 1's stars and reward.
TEST(EarnedJourney, AWinQuittedFromTheCompleteDialogIsKeptWithTheNextLevelOpen) {
  for (const double quitAfter : {0.0, 0.3, 6.0}) {
    SCOPED_TRACE("quit " + std::to_string(quitAfter) + " s into the dialog");
    TempDir dir;
    const fs::path data = dir.path() / "data";
    {
      Player p(data);
      ASSERT_TRUE(p.PlayLevel(1));
      p.ThrowLevelOne();
      ASSERT_NE(p.Completed(), nullptr);
      ASSERT_TRUE(MainController::instance->isWin);
      p.Seconds(quitAfter);
    }  // the player quits: the run ends here
    const Saved s = ReadSaved(data);
    EXPECT_EQ(s.unlocked, 2);
    EXPECT_EQ(s.stars1, 3);
    EXPECT_TRUE(s.played1);
    EXPECT_GE(s.balance, kFresh + CompleteDialog::kReward3Min);
    EXPECT_LE(s.balance, kFresh + CompleteDialog::kReward3Max);
  }
}

// 2. An interstitial shows between levels, before the next one starts; a level's clock never
// runs under an ad, and the +60 s video adds a full minute.
TEST(EarnedJourney, AnAdBetweenLevelsCostsNoPlayAndTheExtraMinuteIsWhole) {
  TempDir dir;
  Player p(dir.path() / "data");
  p.Map();
  p.AdsEveryTime();
  ASSERT_TRUE(p.PlayLevel(1) || p.AdInFront());
  if (p.AdInFront()) {
    // The map's tap asked for the run's first interstitial: the level waits behind it.
    EXPECT_EQ(MainController::instance, nullptr);
    p.CloseAd();
    ASSERT_TRUE(p.Until([] { return MainController::instance != nullptr; }, 5));
    ASSERT_TRUE(WaitForLevelShown(p.session()));
  }
  p.ThrowLevelOne();
  ASSERT_NE(p.Completed(), nullptr);
  p.Seconds(6);  // the reward has counted in
  p.Tap(p.DialogButton("Next"));
  ASSERT_TRUE(p.AdInFront()) << "Next asks for an interstitial";
  // The player leaves the ad up for 100 s: the next level has not started under it.
  p.Seconds(100);
  ASSERT_NE(MainController::instance, nullptr);
  EXPECT_EQ(MainController::instance->level, 1) << "level 2 started under the ad";
  p.CloseAd();
  ASSERT_TRUE(
      p.Until([] { return MainController::instance && MainController::instance->level == 2; }, 5));
  ASSERT_TRUE(WaitForLevelShown(p.session()));
  MonoUtils* hud = MonoUtils::instance;
  EXPECT_GE(hud->_time, 176);  // the intro's seconds only
  EXPECT_EQ(MainController::instance->status, MainController::Status::Playing);

  // The +60 s video, watched to the end and closed: the clock stood still under it.
  const float before = hud->_time;
  p.Tap(hud->_btnWatchVid.get());
  ASSERT_TRUE(p.AdInFront());
  p.Seconds(7);  // the video plays its five seconds, the player takes two more to close it
  p.CloseAd();
  p.Seconds(0.1);
  EXPECT_NEAR(hud->_time, before + 60, 0.2);
  EXPECT_FALSE(hud->_btnWatchVid->activeSelf());
}

// 3. X2 PRIZE multiplies the prize of one win once: the video pays, and its button goes.
TEST(EarnedJourney, TheBonusVideoPaysOncePerWin) {
  TempDir dir;
  Player p(dir.path() / "data");
  p.Map();
  p.AdsEveryTime();
  if (!p.PlayLevel(1)) {
    p.CloseAd();  // the run's first interstitial, on the way into the level
    ASSERT_TRUE(p.Until([] { return MainController::instance != nullptr; }, 5));
    ASSERT_TRUE(WaitForLevelShown(p.session()));
  }
  p.ThrowLevelOne();
  CompleteDialog* d = p.Completed();
  ASSERT_NE(d, nullptr);
  p.Seconds(6);
  const int reward = static_cast<int>(d->_coins);
  const int bonus = static_cast<int>(d->coinsPlus);
  EXPECT_EQ(CurrencyController::GetBalance(), kFresh + reward);

  GameObject* video = p.DialogButton("Video");
  const Vector2 at = ScreenOf(video);
  p.Tap(at);
  ASSERT_TRUE(p.AdInFront());
  p.Seconds(6);
  p.CloseAd();
  p.Seconds(4);  // the bonus coin flies and counts in
  EXPECT_EQ(CurrencyController::GetBalance(), kFresh + reward + bonus);
  EXPECT_FALSE(video->activeInHierarchy()) << "the button goes once its video has paid";

  // Tapping where it was, again and again, shows no video and pays nothing more.
  for (int i = 0; i < 3; ++i) {
    p.Tap(at);
    EXPECT_FALSE(p.AdInFront());
    if (p.AdInFront()) {
      p.Seconds(6);
      p.CloseAd();
    }
    p.Seconds(4);
  }
  EXPECT_EQ(CurrencyController::GetBalance(), kFresh + reward + bonus);
}

// 4. One rule of which level is open. Level 2 is held behind a video and level 5 too, with
// only level 1 reached: the map offers no video on level 5 (watching it could open nothing).
// Level 1 won, Next goes to the map, not into level 2; there the badge on level 2 opens it,
// and level 2 won shows its stars, never a padlock.
TEST(EarnedJourney, NextPlayAndTheMapFollowOneRuleOfWhichLevelIsOpen) {
  TempDir dir;
  const fs::path data = dir.path() / "data";
  {
    Player seed(data, -1);
    LevelController::SetCheckQC(true);  // the video locks are these two
    LevelController::SetUnlockLevelQC(2, false);
    LevelController::SetUnlockLevelQC(5, false);
    CPlayerPrefs::Save();
  }
  Player p(data);
  p.Map();
  auto badge = [&p](int level) {
    return p.Slot(level)->GetComponent<CButton>()->_buttonVideo->activeSelf();
  };
  auto open = [&p](int level) { return p.Slot(level)->GetComponent<CButton>()->isActive; };
  EXPECT_FALSE(badge(2)) << "level 2 is not reached yet";
  EXPECT_FALSE(badge(5));

  ASSERT_TRUE(p.PlayLevel(1));
  p.ThrowLevelOne();
  ASSERT_NE(p.Completed(), nullptr);
  p.Seconds(6);
  p.Tap(p.DialogButton("Next"));
  // Level 2 is reached and still held behind its video: Next takes the player to the map.
  ASSERT_TRUE(p.Until([] { return MapLevelController::instance != nullptr; }, 5))
      << "Next walked into a video-locked level";
  p.Map();
  EXPECT_EQ(MainController::instance, nullptr);
  EXPECT_TRUE(badge(2));
  EXPECT_FALSE(open(2));
  EXPECT_FALSE(badge(5)) << "the badge only where watching opens the level";

  // The map's PLAY respects the same rule: the current level (2) is held back.
  p.Tap(Child(GameObject::Find("MapUI"), "Play"));
  p.Seconds(1.5);
  EXPECT_EQ(MainController::instance, nullptr) << "PLAY opened a video-locked level";

  // The video on level 2's badge, watched to the end: the level opens, and plays.
  p.Tap(p.Slot(2)->GetComponent<CButton>()->_buttonVideo.get());
  ASSERT_TRUE(p.AdInFront());
  p.Seconds(6);
  p.CloseAd();
  p.Seconds(0.2);
  EXPECT_TRUE(open(2));
  EXPECT_FALSE(badge(2));
  ASSERT_TRUE(p.PlayLevel(2));
  const LevelResult won = PlayThrows(p.session(), Solution(2));
  ASSERT_TRUE(won.won);
  p.Frame();
  p.Seconds(6);
  p.Tap(p.DialogButton("Menu"));
  p.Map();
  EXPECT_TRUE(open(2));
  EXPECT_FALSE(badge(2));
  EXPECT_TRUE(p.Slot(2)->stars->activeSelf());
  EXPECT_GE(LevelController::GetNumStar(2, 0), 1);
}

// 5. After the last level, Menu and then the map's PLAY: no level past the last opens.
TEST(EarnedJourney, PlayAfterTheLastLevelOpensNoEmptyLevel) {
  TempDir dir;
  const fs::path data = dir.path() / "data";
  {
    Player seed(data, -1);
    LevelController::SetCheckQC(true);
    LevelController::SetUnlockLevel(kShippedLevels);
    Tossa::Utils::SetAskRateTime();  // the rate prompt of every tenth level declined lately
    CPlayerPrefs::Save();
  }
  Player p(data);
  ASSERT_TRUE(p.PlayLevel(kShippedLevels));
  ASSERT_TRUE(PlayThrows(p.session(), Solution(kShippedLevels)).won);
  p.Frame();
  p.Seconds(6);
  p.Tap(p.DialogButton("Menu"));
  p.Map();
  EXPECT_EQ(LevelController::GetCurrentLevel(), kShippedLevels + 1);
  p.Tap(Child(GameObject::Find("MapUI"), "Play"));
  p.Seconds(1.5);
  EXPECT_EQ(MainController::instance, nullptr) << "PLAY opened a level past the last";
  EXPECT_EQ(SceneManager::GetActiveSceneIndex(), kMenuScene);
  ASSERT_NE(Toast::instance, nullptr);
  EXPECT_TRUE(Toast::instance->isShowing) << "PLAY says why nothing opens";
  EXPECT_EQ(Toast::instance->messageTransform->GetComponent<Text>()->text,
            "Level " + std::to_string(kShippedLevels + 1) + " is coming soon");
}

// 7. A level left to run out: the clock stops at 00:00 (never 00:-01), and the dialog says the
// attempt took 03:00.
TEST(EarnedJourney, TheClockStopsAtZeroAndTheDialogShowsTheTimeTaken) {
  TempDir dir;
  Player p(dir.path() / "data");
  ASSERT_TRUE(p.PlayLevel(1));
  // The first level's hand holds the clock while it shows: the player taps it away first.
  ASSERT_TRUE(p.Until(
      [] {
        auto* tips = FindObjectOfType<LevelTips>();
        return tips && tips->handShowing();
      },
      10));
  p.Tap(Vector2{640, 300});
  MonoUtils* hud = MonoUtils::instance;
  std::string lowest;
  bool negative = false;
  while (!CompleteDialog::instance && Time::realtimeSinceStartupAsDouble() < 400) {
    p.Frame();
    if (MonoUtils::instance != hud) break;
    lowest = hud->timeText->text;
    negative = negative || lowest.find('-') != std::string::npos;
  }
  ASSERT_NE(CompleteDialog::instance, nullptr);
  p.Seconds(3);  // behind the loss dialog
  EXPECT_FALSE(MainController::instance->isWin);
  EXPECT_FALSE(negative) << "the clock went past zero";
  EXPECT_EQ(hud->timeText->text, "Time : 00:00");
  EXPECT_EQ(CompleteDialog::instance->_time->text, "03:00");
}

// 8. The intro hides the level for its first three seconds: a throw made then is not taken;
// the same throw once the level shows is.
TEST(EarnedJourney, NoThrowIsTakenWhileTheIntroHidesTheLevel) {
  TempDir dir;
  Player p(dir.path() / "data");
  p.Map();
  p.Tap(p.Slot(1)->gameObject());
  ASSERT_TRUE(p.Until([] { return ShootScripts::instance != nullptr; }, 5));
  p.Seconds(1);
  ShootScripts* thrower = ShootScripts::instance;
  ASSERT_FALSE(thrower->TakesThrows());
  p.ThrowLevelOne();
  p.Seconds(1);
  EXPECT_EQ(thrower->_GrenadeCount, 3) << "a blind throw was taken";
  EXPECT_TRUE(thrower->slot._grenade && !thrower->slot._grenade->shoot);
  ASSERT_TRUE(WaitForLevelShown(p.session()));
  p.ThrowLevelOne();
  p.Seconds(1);
  EXPECT_EQ(thrower->_GrenadeCount, 2);
  ASSERT_NE(p.Completed(), nullptr);
  EXPECT_TRUE(MainController::instance->isWin);
}
