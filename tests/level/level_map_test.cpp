// The level map: fifty slots, their locks, stars and video badges, the size rule and the tap
// rule, the once-per-install video-lock draw, and opening a level.

#include "level/level_map.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <set>

#include "bridge/service_hooks.h"
#include "feedback/music.h"
#include "feedback/toast.h"
#include "platform/anim/animation.h"
#include "platform/core/random.h"
#include "platform/core/scene_manager.h"
#include "platform/data/prefs_store.h"
#include "platform/render/render_system.h"
#include "platform/ui/ui.h"
#include "play/attacks.h"
#include "state/progress.h"
#include "state/scenes.h"
#include "support/harness.h"
#include "widgets/button_lurch_controller.h"
#include "widgets/c_button.h"
#include "widgets/dialog.h"
#include "widgets/screen_fader.h"

namespace {
constexpr int kMapScene = 1;
constexpr int kLevels = kShippedLevels;

// The levels with a video lock, as stored.
std::set<int> VideoLocked() {
  std::set<int> locked;
  for (int level = 1; level <= kLevels; ++level)
    if (!LevelController::GetUnlockLevelQC(level)) locked.insert(level);
  return locked;
}

// A rewarded video that pays as soon as it is asked for, as often as the test says.
struct InstantVideo : Tarnix::IAdsMediation {
  int asked = 0;
  int rewardsPerVideo = 1;
  bool ShowIntersitial(bool, CallbackEvent onClosed) override {
    onClosed.Invoke();
    return false;
  }
  bool ShowRewarded(CallbackEvent onRewarded, CallbackEvent onClosed) override {
    ++asked;
    for (int i = 0; i < rewardsPerVideo; ++i)
      onRewarded.Invoke();
    onClosed.Invoke();
    return true;
  }
  void SetHideBanner(bool) override {}
  void CallShowBanner() override {}
  void HideBanner() override {}
};

class MapTest : public ::testing::Test {
 protected:
  void TearDown() override { Tarnix::ServiceHooks::Reset(); }
  // Opens the map as a player reaches it, and lets its fade-in and first size pass run.
  void OpenMap() {
    std::string error;
    ASSERT_TRUE(SceneManager::LoadSceneNow(kMapScene, error)) << error;
    game.Seconds(0.5);
    map = MapLevelController::instance;
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(map->levelList.size(), static_cast<size_t>(kLevels));
  }
  LevelButton* Button(int level) { return map->levelList[static_cast<size_t>(level - 1)].get(); }
  GameObject* Slot(int level) { return Button(level)->transform()->parent()->gameObject(); }
  float SlotCentreX(int level) {
    auto* rt = Slot(level)->GetComponent<RectTransform>();
    return rt->ScreenRect().center().x;
  }
  bool Tappable(int level) {
    auto* b = Button(level)->GetComponent<::Button>();
    return b->enabled() && b->IsInteractable();
  }
  void Tap(int level) {
    const Vector2 at = Button(level)->GetComponent<RectTransform>()->ScreenPosition();
    game.Press(at.x, at.y);
    game.Release(at.x, at.y);
  }

  GameHarness game;
  MapLevelController* map = nullptr;
};
}  // namespace

TEST_F(MapTest, AFreshInstallOpensOnLevelOneWithOneVideoLockPerBlockOfFiveFromLevelSix) {
  OpenMap();
  EXPECT_TRUE(map->_mapQC);
  EXPECT_TRUE(LevelController::GetCheckQC());
  EXPECT_NEAR(SlotCentreX(1), 640, 0.5) << "the map scrolls to level 1";

  const std::set<int> locked = VideoLocked();
  std::map<int, int> perBlock;
  for (int level : locked)
    ++perBlock[(level - 1) / 5];
  EXPECT_EQ(perBlock.count(0), 0u) << "levels 1-5 are never held back";
  for (int block = 1; block < kLevels / 5; ++block)
    EXPECT_EQ(perBlock[block], 1) << "levels " << block * 5 + 1 << "-" << block * 5 + 5;

  for (int level = 1; level <= kLevels; ++level) {
    SCOPED_TRACE(level);
    LevelButton* b = Button(level);
    EXPECT_EQ(b->level, level);
    EXPECT_EQ(b->levelText->text, std::to_string(level));
    auto* look = b->GetComponent<CButton>();
    // A video badge only where watching would open the level: none before the player reaches
    // a held-back level.
    EXPECT_FALSE(look->_buttonVideo->activeSelf());
    EXPECT_EQ(look->isActive, level == 1);
    EXPECT_EQ(b->stars->activeSelf(), level == 1);
  }
  for (auto* star : {Button(1)->star1.get(), Button(1)->star2.get(), Button(1)->star3.get()})
    EXPECT_EQ(star->GetComponent<Image>()->sprite, FindSprite("star_empty"));
}

TEST_F(MapTest, BestStarsFillTheirPlacesAndTheMapScrollsToTheHighestUnlockedLevel) {
  LevelController::SetCheckQC(true);  // no video locks in the way
  LevelController::SetUnlockLevel(12);
  const int stars[] = {0, 1, 2, 3};
  for (int n : stars)
    LevelController::SetNumStar(n + 1, n);
  OpenMap();
  EXPECT_NEAR(SlotCentreX(12), 640, 0.5);

  const Sprite* on = FindSprite("star");
  const Sprite* off = FindSprite("star_empty");
  // The earned-star sprites of the layout are all the gold star, so a place shows it or not.
  const struct {
    int level;
    bool lit[3];
  } cases[] = {{1, {false, false, false}},
               {2, {true, false, false}},
               {3, {true, true, false}},
               {4, {true, true, true}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    LevelButton* b = Button(c.level);
    EXPECT_TRUE(b->stars->activeSelf());
    const GameObject* places[] = {b->star1.get(), b->star2.get(), b->star3.get()};
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(places[i]->GetComponent<Image>()->sprite, c.lit[i] ? on : off) << i;
  }
  EXPECT_TRUE(Button(12)->GetComponent<CButton>()->isActive);
  EXPECT_FALSE(Button(13)->GetComponent<CButton>()->isActive);
}

TEST_F(MapTest, SlotsShrinkAwayFromTheMiddleAndOnlyNearlyFullSizeOnesTakeTaps) {
  ScrollRectChildScale rule;
  const float w = 320;  // a quarter of the 1280-pixel view
  const struct {
    float r;
    float scale;
  } cases[] = {{0, 1}, {0.5f, 1}, {0.8f, 0.7f}, {1, 0.5f}, {2, 0.5f}};
  for (const auto& c : cases)
    EXPECT_NEAR(rule.ScaleAt(c.r * w, w), c.scale, 1e-5) << "r = " << c.r;

  // At both ends of the scroll: the slot at the middle and its neighbours (180 pixels away,
  // r = 0.5625, scale 0.94) take taps; the next ones (r = 1.125) are half size and do not.
  for (int end : {1, kLevels}) {
    SCOPED_TRACE(end);
    LevelController::SetCheckQC(true);
    LevelController::SetUnlockLevel(end);
    OpenMap();
    EXPECT_NEAR(SlotCentreX(end), 640, 0.5) << "the hard edges leave the end slot in the middle";
    const int step = end == 1 ? 1 : -1;
    EXPECT_FLOAT_EQ(Slot(end)->transform()->localScale().x, 1);
    EXPECT_NEAR(Slot(end + step)->transform()->localScale().x, 0.9375f, 1e-4);
    EXPECT_FLOAT_EQ(Slot(end + 2 * step)->transform()->localScale().x, 0.5f);
    EXPECT_TRUE(Tappable(end));
    EXPECT_TRUE(Button(end + step)->GetComponent<::Button>()->enabled());
    EXPECT_FALSE(Button(end + 2 * step)->GetComponent<::Button>()->enabled());
    EXPECT_FALSE(Button(end + 2 * step)->GetComponent<ButtonLurchController>()->canLurch);
  }
}

TEST_F(MapTest, DraggingScrollsTheMapAndTheSizesFollow) {
  OpenMap();
  auto* levels = map->content->transform()->parent()->gameObject()->GetComponent<ScrollRect>();
  ASSERT_NE(levels, nullptr);
  EXPECT_EQ(levels->horizontalNormalizedPosition(), 0);
  game.Drag(900, 340, 300, 340, 0.2);
  game.Seconds(1);
  EXPECT_GT(levels->horizontalNormalizedPosition(), 0.02f);
  EXPECT_LT(Slot(1)->transform()->localScale().x, 1) << "level 1 has left the middle";
  // Some slot is at the middle now, at full size, and it alone of its neighbours lurches.
  int middle = 1;
  for (int level = 1; level <= kLevels; ++level)
    if (std::fabs(SlotCentreX(level) - 640) < std::fabs(SlotCentreX(middle) - 640)) middle = level;
  EXPECT_GT(middle, 1);
  EXPECT_GT(Slot(middle)->transform()->localScale().x, 0.9f);
  // A press wobbles the slot's button, locked or not: the map answers every touch.
  const Vector2 at = Button(middle)->GetComponent<RectTransform>()->ScreenPosition();
  game.Press(at.x, at.y);
  EXPECT_TRUE(Button(middle)->GetComponent<Animation>()->IsPlaying("Lurch"));
  game.Release(at.x, at.y);
}

TEST_F(MapTest, TheVideoLockDrawHappensOncePerInstallAndRepeatsWithTheSeed) {
  OpenMap();
  const std::set<int> first = VideoLocked();
  ASSERT_EQ(first.size(), 9u);

  // Later visits keep the drawn levels whatever the random source says now.
  Random::InitState(12345);
  OpenMap();
  EXPECT_EQ(VideoLocked(), first);

  // Another install with the same seed draws the same levels.
  PlayerPrefs::DeleteAll();
  Random::InitState(1);
  OpenMap();
  EXPECT_EQ(VideoLocked(), first);
}

TEST_F(MapTest, TheDrawNeverTakesBackALevelThePlayerHasReached) {
  LevelController::SetUnlockLevel(12);  // progress from before the map existed
  OpenMap();
  for (int level : VideoLocked())
    EXPECT_GT(level, 12);
  for (int level = 1; level <= 12; ++level)
    EXPECT_TRUE(Button(level)->GetComponent<CButton>()->isActive) << level;
}

TEST_F(MapTest, AVideoLiftsTheLockOnceAndTheLevelOpensWhenReached) {
  InstantVideo ads;
  Tarnix::ServiceHooks::mediation = &ads;
  LevelController::SetCheckQC(true);
  LevelController::SetUnlockLevelQC(8, false);
  LevelController::SetUnlockLevelQC(10, false);
  LevelController::SetUnlockLevel(9);
  OpenMap();
  ASSERT_TRUE(Button(8)->GetComponent<CButton>()->_buttonVideo->activeSelf());

  ads.rewardsPerVideo = 2;  // a reward reported twice for one video
  Button(8)->WactchVideo();
  EXPECT_EQ(ads.asked, 1);
  EXPECT_TRUE(LevelController::GetUnlockLevelQC(8));
  EXPECT_TRUE(Button(8)->GetComponent<CButton>()->isActive) << "below the unlocked level: open";
  Button(8)->WactchVideo();  // nothing left to unlock: no second video
  EXPECT_EQ(ads.asked, 1);

  // Above the unlocked level no video is offered: watching it would open nothing. The level
  // looks locked like any other until the player reaches it, and then offers its video.
  EXPECT_FALSE(Button(10)->GetComponent<CButton>()->_buttonVideo->activeSelf());
  Button(10)->WactchVideo();
  EXPECT_EQ(ads.asked, 1);
  EXPECT_FALSE(LevelController::GetUnlockLevelQC(10));
  EXPECT_FALSE(Button(10)->GetComponent<CButton>()->isActive);
  LevelController::SetUnlockLevel(10);
  Button(10)->CheckAllMap();
  EXPECT_TRUE(Button(10)->GetComponent<CButton>()->_buttonVideo->activeSelf());
  EXPECT_FALSE(Button(10)->GetComponent<CButton>()->isActive);
}

TEST_F(MapTest, AWonLevelIsNeverShownLockedWhateverItsVideoMark) {
  // A save from before wins lifted the mark: level 8 won with three stars, still marked.
  LevelController::SetCheckQC(true);
  LevelController::SetUnlockLevel(9);
  LevelController::SetUnlockLevelQC(8, false);
  LevelController::SetLevelPlayed(8, true);
  LevelController::SetNumStar(8, 3);
  OpenMap();
  auto* look = Button(8)->GetComponent<CButton>();
  EXPECT_TRUE(look->isActive);
  EXPECT_FALSE(look->_buttonVideo->activeSelf());
  EXPECT_TRUE(Button(8)->stars->activeSelf());
  EXPECT_TRUE(LevelController::IsLevelOpen(8));
}

TEST_F(MapTest, AnOpenLevelOpensOnceALockedOneRefusesAndOneNotShippedIsComingSoon) {
  LevelController::SetCheckQC(true);
  OpenMap();
  // Locked: a tap goes nowhere.
  Tap(2);
  game.Seconds(0.6);
  EXPECT_EQ(SceneManager::GetActiveSceneIndex(), kMapScene);
  EXPECT_EQ(LevelController::GetCurrentLevel(), 1);

  // A level the game does not ship (none, once all fifty do): locked to look at, and it says so.
  int unshipped = 1;
  while (Attacks::Exists(unshipped))
    ++unshipped;
  if (unshipped <= kLevels) {
    LevelButton* soon = Button(unshipped);
    EXPECT_FALSE(soon->shipped());
    EXPECT_FALSE(soon->GetComponent<CButton>()->isActive);
    soon->OnClick();
    ASSERT_NE(Toast::instance, nullptr);
    EXPECT_TRUE(Toast::instance->isShowing);
    EXPECT_NE(Toast::instance->messageTransform->GetComponent<Text>()->text.find("coming soon"),
              std::string::npos);
    EXPECT_EQ(SceneManager::GetActiveSceneIndex(), kMapScene);
  }

  // Open: a double tap opens the level once, through the fader.
  Button(1)->OnClick();
  Button(1)->OnClick();
  EXPECT_TRUE(map->opening());
  EXPECT_EQ(LevelController::GetCurrentLevel(), 1);
  game.Seconds(ScreenFader::DURATION + 0.05);
  EXPECT_EQ(SceneManager::GetActiveSceneIndex(), kGameScene);
}

TEST_F(MapTest, APlayerPartWayThroughSeesStarsLocksAndAVideoBadge) {
  // Levels 1-6 played with their stars, 7 reached, and the video lock of the block 6-10 drawn
  // on level 7: the player has reached it, so its video is offered.
  LevelController::SetCheckQC(true);
  LevelController::SetUnlockLevel(7);
  const int stars[] = {3, 2, 3, 1, 2, 3};
  for (int level = 1; level <= 6; ++level)
    LevelController::SetNumStar(level, stars[level - 1]);
  LevelController::SetUnlockLevelQC(7, false);
  game.AttachRenderDevice();
  OpenMap();
  EXPECT_NEAR(SlotCentreX(7), 640, 0.5);
  EXPECT_TRUE(Button(6)->stars->activeSelf());
  EXPECT_TRUE(Button(7)->GetComponent<CButton>()->_buttonVideo->activeSelf());
  EXPECT_FALSE(Button(7)->GetComponent<CButton>()->isActive);
  EXPECT_FALSE(Button(8)->GetComponent<CButton>()->isActive);
  EXPECT_FALSE(Button(8)->GetComponent<CButton>()->_buttonVideo->activeSelf());
  // The picture a player sees (kept for the documentation when GRENADIER_MAP_SHOT names a file).
  game.Snapshot();
  if (const char* file = std::getenv("GRENADIER_MAP_SHOT"); file && *file) {
    EXPECT_TRUE(game.AttachRenderDevice().SavePng(file));
  }
}

TEST_F(MapTest, TheMapPlaysHomeMusicAsksToQuitOnTheBackKeyAndItsPlayButtonOpensTheLevel) {
  LevelController::SetCheckQC(true);
  OpenMap();
  ASSERT_NE(Music::instance, nullptr) << "the services came with the map";
  EXPECT_EQ(Music::instance->currentType, Music::Type::Home);

  DialogController* dialogs = DialogController::instance;
  game.Key(KeyCode::Escape);
  EXPECT_TRUE(dialogs->IsDialogShowing(DialogType::QuitGame));
  game.Seconds(0.5);
  game.Key(KeyCode::Escape);  // the quit dialog takes the second press and closes
  game.Seconds(0.5);
  EXPECT_FALSE(dialogs->IsDialogShowing());

  LevelController::SetCurrentLevel(1);
  const Vector2 play = GameObject::Find("MapUI")
                           ->transform()
                           ->Find("Play")
                           ->gameObject()
                           ->GetComponent<RectTransform>()
                           ->ScreenPosition();
  game.Press(play.x, play.y);
  game.Release(play.x, play.y);
  game.Seconds(ScreenFader::DURATION + 0.05);
  EXPECT_EQ(SceneManager::GetActiveSceneIndex(), kGameScene);
}
