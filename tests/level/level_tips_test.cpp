// First-time tips on real levels: the first level's hand, the mechanism cards, the clock under
// them, and what puts them away.

#include "level/level_tips.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/level_run.h"
#include "level/main_controller.h"
#include "level/mono_utils.h"
#include "level/player_levels.h"
#include "level/player_play.h"
#include "level/tutorial_hand.h"
#include "platform/core/application.h"
#include "platform/core/assets.h"
#include "platform/core/files.h"
#include "platform/core/paths.h"
#include "platform/core/time.h"
#include "platform/data/localization.h"
#include "platform/render/render_device.h"
#include "platform/render/screen.h"
#include "platform/render/text.h"
#include "platform/ui/input.h"
#include "platform/ui/ui.h"
#include "play/thrower.h"
#include "state/scenes.h"
#include "state/tips.h"
#include "support/harness.h"
#include "widgets/localized_text.h"

namespace {
// World units to reference pixels (the game scene's camera sits at the origin, 6 units up).
Vector2 Px(Float2 world) {
  return {world.x * 60 + 640, 360 - world.y * 60};
}

class TipsTest : public ::testing::Test {
 protected:
  // Opens `level` and steps until the intro has shown it and the tips had their frame.
  void Open(int level) {
    std::string error;
    ASSERT_TRUE(OpenLevel(game.session(), level, error)) << error;
    ASSERT_TRUE(WaitForLevelShown(game.session()));
    game.Frames(2);
    tips = FindObjectOfType<LevelTips>();
    ASSERT_NE(tips, nullptr);
  }
  std::vector<std::string> Showing() const {
    std::vector<std::string> names;
    for (const LevelTips::Tip& t : tips->showing())
      names.push_back(t.name);
    return names;
  }
  float Clock() const { return MonoUtils::instance->_time; }

  GameHarness game;
  LevelTips* tips = nullptr;
};
}  // namespace

TEST_F(TipsTest, TheHandShowsOnAFreshInstallsFirstLevelUnderAStillClockUntilATapAndNeverAgain) {
  Open(1);
  EXPECT_TRUE(tips->handShowing());
  ASSERT_EQ(Showing(), std::vector<std::string>{LevelTips::kHand});
  EXPECT_EQ(tips->showing()[0].key, "tip.hand");
  EXPECT_NE(FindObjectOfType<TutorialHand>(), nullptr);
  // The hand waits for the player, and the clock waits with it.
  const float before = Clock();
  game.Seconds(LevelTips::kCardSeconds + 2);
  EXPECT_TRUE(tips->handShowing());
  EXPECT_EQ(Clock(), before);

  // A tap puts it away and throws nothing.
  const int grenades = ShootScripts::instance->_GrenadeCount;
  game.Press(900, 200);
  game.Release();
  game.Frames(2);
  EXPECT_FALSE(tips->handShowing());
  EXPECT_TRUE(tips->showing().empty());
  EXPECT_EQ(FindObjectOfType<TutorialHand>(), nullptr);
  EXPECT_TRUE(Tips::Seen(LevelTips::kHand));
  EXPECT_EQ(ShootScripts::instance->_GrenadeCount, grenades);
  game.Seconds(1);
  EXPECT_LT(Clock(), before) << "the clock runs again";

  // The same install plays level 1 again: no hand.
  Open(1);
  EXPECT_FALSE(tips->handShowing());
  EXPECT_TRUE(tips->showing().empty());
  EXPECT_EQ(FindObjectOfType<TutorialHand>(), nullptr);
}

TEST_F(TipsTest, ACardShowsOnceForTheFirstLevelWithItsMechanismAndTheClockWaitsWhileItShows) {
  // A new player goes through the pack in order. Each level shows a card for each mechanism it
  // holds that no level before it held (three at most), and nothing for what the player has
  // met. The first cards are left to go by themselves, the next put away by a drag, the next by
  // a scripted throw; the later ones by a tap.
  std::set<std::string> met;
  int leftAlone = 0, dragged = 0, scripted = 0, nothingNew = 0;
  for (int level = 1; level <= kShippedLevels; ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    Open(level);
    if (tips->handShowing()) {
      game.Press(900, 200);
      game.Release();
      game.Frames(2);
      ASSERT_TRUE(tips->showing().empty()) << "the hand shows alone on the first level";
      continue;
    }
    std::vector<std::string> want;
    const auto held = LevelTips::MechanismTips(GameObject::FindWithTag("Topographic"));
    for (const LevelTips::Tip& t : held)
      if (!met.count(t.name) && static_cast<int>(want.size()) < LevelTips::kMaxCards)
        want.push_back(t.name);
    ASSERT_EQ(Showing(), want);
    for (const std::string& name : want)
      met.insert(name);
    if (want.empty()) {
      if (!held.empty()) ++nothingNew;
      continue;
    }
    const float before = Clock();
    if (leftAlone == 0) {
      ++leftAlone;
      game.Seconds(LevelTips::kCardSeconds - 1);
      EXPECT_EQ(Clock(), before) << "the clock waits while a card shows";
      game.Seconds(1.2);
      EXPECT_TRUE(tips->showing().empty()) << "a card left alone goes by itself";
      game.Seconds(1);
      EXPECT_LT(Clock(), before) << "and the clock runs on";
    } else if (dragged == 0) {
      // The touch that skips a card is the card's: this drag is no throw, the next one is.
      ++dragged;
      const int grenades = ShootScripts::instance->_GrenadeCount;
      const Vector2 hand =
          Px({ShootScripts::instance->startPosition.x, ShootScripts::instance->startPosition.y});
      const float side = ShootScripts::instance->_watchRight ? -1 : 1;
      game.Drag(hand.x + 150 * side, hand.y - 150, hand.x + 200 * side, hand.y - 230, 0.3);
      game.Frames(2);
      EXPECT_TRUE(tips->showing().empty());
      game.Seconds(1);
      EXPECT_EQ(ShootScripts::instance->_GrenadeCount, grenades);
      game.Drag(hand.x + 150 * side, hand.y - 150, hand.x + 200 * side, hand.y - 230, 0.3);
      EXPECT_TRUE(
          game.RunUntil([&] { return ShootScripts::instance->_GrenadeCount < grenades; }, 3));
    } else if (scripted == 0) {
      // A scripted throw (the level check's, a replay's) puts it away as a finger would, once
      // the grenade leaves the hand, well before the card's own time is up.
      ++scripted;
      ShootScripts::instance->AimAt(45, 0.45f);
      ASSERT_TRUE(ShootScripts::instance->ReleaseAim());
      EXPECT_TRUE(game.RunUntil([&] { return tips->showing().empty(); }, 1));
    } else {
      game.Press(900, 200);
      game.Release();
      game.Frames(2);
      EXPECT_TRUE(tips->showing().empty());
    }
    for (const std::string& name : want)
      EXPECT_TRUE(Tips::Seen(name)) << name;
  }
  EXPECT_EQ(scripted, 1) << "the pack brings at least three levels with something new";
  EXPECT_GT(nothingNew, 0) << "and a level with only what the player has met";
  // Played again, no level shows a card.
  for (int level : {1, kShippedLevels}) {
    Open(level);
    EXPECT_TRUE(tips->showing().empty());
  }
}

TEST_F(TipsTest, MechanismsAreFoundByWhatALevelHolds) {
  const struct {
    const char* children;
    std::vector<std::string> names;
  } cases[] = {
      {R"({"template": "Enemy"}, {"template": "Door", "name": "Gate"})", {}},
      {R"({"template": "Door", "name": "Gate"},
          {"template": "Lever", "overrides": [{"type": "LeverScripts", "Door": "Gate"}]})",
       {"lever"}},
      {R"({"template": "Charge", "name": "Charge"},
          {"template": "Lever", "overrides": [{"type": "LeverScripts", "Charge": "Charge"}]})",
       {"lever", "charge"}},
      {R"({"template": "Platform"})", {"platform"}},
      {R"({"template": "Bomb"}, {"template": "ArrowBox"}, {"template": "Drum"})",
       {"drum", "arrow_box", "bomb"}},
      {R"({"template": "Stock"}, {"template": "Wheel"}, {"template": "BonusBox"},
          {"template": "BoxWood"}, {"template": "GroundSensor"}, {"template": "Plank"},
          {"template": "Fan"})",
       {"fan", "plank", "pit", "crate", "bonus_box", "wheel", "stock"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.children);
    GameObject* layout = Instantiate(
        TestTemplate(std::string(R"({"name": "Layout", "tag": "Topographic", "children": [)") +
                     c.children + "]}"));
    ASSERT_NE(layout, nullptr);
    game.Frame();
    std::vector<std::string> names;
    for (const LevelTips::Tip& t : LevelTips::MechanismTips(layout))
      names.push_back(t.name);
    EXPECT_EQ(names, c.names);
    DestroyImmediate(layout);
  }
}

TEST_F(TipsTest, TheHandsGhostAimIsTheAimTheThrowerTakesFromTheSameDrag) {
  Open(1);
  ShootScripts* thrower = ShootScripts::instance;
  auto* hand = GameObject::Create("Gesture")->AddComponent<TutorialHand>();
  hand->pivot = {thrower->startPosition.x, thrower->startPosition.y};
  hand->baseAim = thrower->angel;
  // The first level's own hand is put away first: the touch on it is its own.
  game.Press(900, 200);
  game.Release();
  game.Frames(2);
  ASSERT_TRUE(tips->showing().empty());
  // Play the hand's finger as a real finger, frame by frame, while it is down.
  bool pressed = false;
  Float2 down;
  int checked = 0;
  for (float t = 0; t < TutorialHand::kCycle; t += 1.0f / 60) {
    const TutorialHand::Pose p = hand->PoseAt(t);
    if (!p.down) {
      if (pressed) break;
      continue;
    }
    const Vector2 at = Px(p.finger);
    if (!pressed) {
      game.Press(at.x, at.y);
      pressed = true;
      down = p.finger;
      continue;
    }
    game.Move(at.x, at.y);
    // The thrower holds its aim until the finger has left a small square around where it went
    // down (a shaking finger is no aim); past it, within two degrees: it truncates both the
    // touch-down's angle and the finger's to whole degrees.
    if (std::max(std::abs(p.finger.x - down.x), std::abs(p.finger.y - down.y)) > 0.15f) {
      EXPECT_NEAR(static_cast<float>(thrower->angel), p.aim, 2.0f) << "at " << t << " s";
      ++checked;
    }
  }
  EXPECT_GT(checked, 30);
}

namespace {
// Whether the card's line shows whole (shrunk at most to its smallest size, never cut) in the
// language of this run.
bool LineShowsWhole(RenderDevice& device, Text* label, std::string& size) {
  Affine2 toScreen;
  Rect rect;
  ResolveElement(label->gameObject(), toScreen, rect);
  const float scale = std::sqrt(std::abs(toScreen.Determinant()));
  TextStyle style = label->StyleFor(toScreen, 1);
  const float minSize = static_cast<float>(label->minFontSize) * scale;
  const std::string shown =
      label->FitInto(device.Text(), style, rect.width * scale, rect.height * scale, minSize);
  const Float2 measured = device.Text().Measure(shown, style);
  size = std::to_string(static_cast<int>(measured.x)) + " px in " +
         std::to_string(static_cast<int>(rect.width * scale));
  return shown.find("\xE2\x80\xA6") == std::string::npos;
}
}  // namespace

TEST(TipCard, EveryTipFitsItsCardInEveryLanguageAndTheCardFitsEveryScreenShape) {
  // Every tip's line: the hand's and each mechanism's.
  std::vector<std::string> keys;
  {
    GameHarness game;
    for (const auto& [key, text] : *Localization::TextsOf("en"))
      if (key.rfind("tip.", 0) == 0) keys.push_back(key);
    GameObject* every = Instantiate(TestTemplate(R"({"name": "Layout", "children": [
        {"template": "Drum"}, {"template": "ArrowBox"}, {"template": "Bomb"},
        {"template": "Platform"}, {"template": "Fan"}, {"template": "Plank"},
        {"template": "GroundSensor"}, {"template": "BoxWood"}, {"template": "BonusBox"},
        {"template": "Wheel"}, {"template": "Stock"}, {"template": "Charge", "name": "Charge"},
        {"template": "Lever", "overrides": [{"type": "LeverScripts", "Charge": "Charge"}]}]})"));
    game.Frame();
    for (const LevelTips::Tip& t : LevelTips::MechanismTips(every))
      EXPECT_NE(std::find(keys.begin(), keys.end(), t.key), keys.end()) << t.key;
  }
  EXPECT_GT(keys.size(), 10u);
  // 4:3, 16:9 and 21:9.
  for (const auto& [width, height] : {std::pair{1024, 768}, {1280, 720}, {2520, 1080}}) {
    for (const char* code : {"en", "fr", "it", "de", "zh", "ru", "ja", "pseudo"}) {
      SCOPED_TRACE(std::string(code) + " at " + std::to_string(width) + "x" +
                   std::to_string(height));
      GameHarness game;
      ASSERT_TRUE(Localization::UseForThisRun(code));
      Screen::SetResolution(width, height, true);
      RenderDevice& device = game.AttachRenderDevice(width, height);
      GameObject* card = Instantiate(Assets::LoadTemplate("TipCard"));
      ASSERT_NE(card, nullptr);
      game.Frame();
      auto* panel = card->transform()->Find("Panel")->gameObject()->GetComponent<RectTransform>();
      const Rect safe = Canvas::SafeRect(), at = panel->ScreenRect();
      EXPECT_GE(at.xMin(), safe.xMin());
      EXPECT_LE(at.xMax(), safe.xMax());
      auto* line = card->transform()->Find("Panel/Text")->gameObject();
      for (const std::string& key : keys) {
        line->GetComponent<LocalizedText>()->key = key;
        line->GetComponent<LocalizedText>()->Apply();
        std::string size;
        EXPECT_TRUE(LineShowsWhole(device, line->GetComponent<Text>(), size))
            << key << ": " << line->GetComponent<Text>()->text << " (" << size << ")";
      }
    }
  }
  Screen::SetResolution(1280, 720, true);
}

// The tutorial's journey (docs/journeys/tutorial-level-1.txt) as a new player plays it: the hand
// comes up after the intro and holds the clock until the tap, and the throw after it wins.
TEST(TipsJourney, TheFirstLevelsTutorialJourneyShowsTheHandThenWins) {
  std::ifstream in(Paths::AssetDir().parent_path() / "docs/journeys/tutorial-level-1.txt");
  ASSERT_TRUE(in) << "the journey file is missing";
  std::stringstream text;
  text << in.rdbuf();
  std::vector<InputEvent> script;
  std::string error;
  ASSERT_TRUE(ParseInputScript(text.str(), "tutorial-level-1.txt", script, error)) << error;
  TempDir data;
  SessionConfig config;
  config.dataDir = data.path();
  GameSession run;
  ASSERT_TRUE(run.Start(config, error)) << error;
  run.engine().GetSystem<InputSystem>().PlayScript(script);
  float clockAtSeven = -1, clockAtEight = -1;
  bool handSeen = false;
  while (!Application::isQuitting() && Time::timeAsDouble() < 30) {
    run.Step();
    auto* tips = FindObjectOfType<LevelTips>();
    handSeen = handSeen || (tips && tips->handShowing());
    const double t = Time::timeAsDouble();
    if (MonoUtils::instance && clockAtSeven < 0 && t >= 7)
      clockAtSeven = MonoUtils::instance->_time;
    if (MonoUtils::instance && clockAtEight < 0 && t >= 8.5)
      clockAtEight = MonoUtils::instance->_time;
    if (MainController::instance && MainController::instance->isWin) break;
  }
  EXPECT_TRUE(handSeen);
  EXPECT_EQ(clockAtSeven, clockAtEight) << "the clock stood still under the hand";
  ASSERT_NE(MainController::instance, nullptr);
  EXPECT_TRUE(MainController::instance->isWin) << "the throw after the tap won level 1";
  EXPECT_TRUE(Tips::Seen(LevelTips::kHand));
}

// At 4:3 the HUD moves the more-time button down under the coins: the cards go below it. On
// every shape no card covers a button.
TEST(TipCard, NoCardCoversAButtonOnAnyScreenShape) {
  for (const auto& [width, height] : {std::pair{1024, 768}, {1280, 720}, {2520, 1080}}) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    GameHarness game;
    Screen::SetResolution(width, height, true);
    game.AttachRenderDevice(width, height);
    LevelTips* tips = nullptr;
    // The first level that brings a card, whatever the pack's order.
    for (int level = 2; level <= kShippedLevels && !(tips && !tips->showing().empty()); ++level) {
      std::string error;
      ASSERT_TRUE(OpenLevel(game.session(), level, error)) << error;
      ASSERT_TRUE(WaitForLevelShown(game.session()));
      game.Frames(2);
      tips = FindObjectOfType<LevelTips>();
    }
    ASSERT_TRUE(tips && !tips->showing().empty());
    game.Frame();
    int cards = 0;
    for (Canvas* canvas : FindObjectsOfType<Canvas>()) {
      Transform* panel = canvas->transform()->Find("Panel");
      if (canvas->gameObject()->name.rfind("TipCard", 0) != 0 || !panel) continue;
      ++cards;
      const Rect card = panel->gameObject()->GetComponent<RectTransform>()->ScreenRect();
      EXPECT_GE(card.yMin(), Canvas::SafeRect().yMin());
      for (Button* button : FindObjectsOfType<Button>()) {
        const Rect b = button->GetComponent<RectTransform>()->ScreenRect();
        const Rect overlap = Rect::Intersect(card, b);
        EXPECT_TRUE(overlap.width <= 0 || overlap.height <= 0)
            << button->gameObject()->name << " is under a card";
      }
    }
    EXPECT_EQ(cards, static_cast<int>(tips->showing().size()));
  }
  Screen::SetResolution(1280, 720, true);
}

// A player's own level teaches nothing: its maker placed what it holds. The pack's level 1 with
// a bomb added, saved as a player level and played from the map's strip and as a test-play.
TEST(TipsOnPlayerLevels, APlayersOwnLevelShowsNoTip) {
  GameHarness game{{.scene = kMenuScene}};
  auto level = nlohmann::json::parse(*Files::Read(Paths::AssetDir() / "levels" / "Level_1.json"));
  level["topographic"]["children"].push_back({{"template", "Bomb"}, {"position", {2, -4}}});
  std::string error;
  const auto path = PlayerLevels::Save(level.dump(), error);
  ASSERT_TRUE(path) << error;
  game.Seconds(0.5);
  for (bool testPlay : {false, true}) {
    SCOPED_TRACE(testPlay ? "test-play" : "from the map");
    PlayerPlay::Begin({*path, testPlay ? kEditorScene : kMenuScene, testPlay});
    ASSERT_TRUE(
        game.RunUntil([] { return MainController::instance && ShootScripts::instance; }, 5));
    ASSERT_TRUE(WaitForLevelShown(game.session()));
    game.Frames(2);
    ASSERT_FALSE(LevelTips::MechanismTips(GameObject::FindWithTag("Topographic")).empty());
    auto* tips = FindObjectOfType<LevelTips>();
    ASSERT_NE(tips, nullptr);
    EXPECT_TRUE(tips->showing().empty());
    EXPECT_FALSE(MonoUtils::instance->TipShowing());
    PlayerPlay::End();
  }
  EXPECT_FALSE(Tips::Seen(LevelTips::kHand));
  EXPECT_FALSE(Tips::Seen("bomb"));
}
