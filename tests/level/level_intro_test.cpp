// The level intro and the level background: which background a level shows, and what the intro
// hides and shows on real time.

#include "level/level_intro.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/level_run.h"
#include "platform/anim/skeleton.h"
#include "platform/core/time.h"
#include "platform/render/sprite_renderer.h"
#include "platform/render/terrain_piece.h"
#include "play/terrain_block.h"
#include "state/progress.h"
#include "state/scenes.h"
#include "support/harness.h"

// The result is an index into the sprites, not a threshold. With {1, 11, 21}, level 10 still gives
// 0 and level 11 gives 1. A level below the first threshold, such as 3 with {5}, falls back to 0,
// and one past the last stays on the last index.
TEST(BackgroundChanger, TheLastThresholdNotAboveTheLevelPicksTheBackground) {
  const struct {
    std::vector<int> thresholds;
    int level;
    int index;
  } cases[] = {
      {{1, 11, 21}, 1, 0},
      {{1, 11, 21}, 10, 0},
      {{1, 11, 21}, 11, 1},
      {{1, 11, 21}, 35, 2},
      {{5}, 3, 0},
      {{5}, 7, 0},
      {{}, 4, 0},  // no thresholds: the first sprite
      {{1, 11, 21, 31, 41}, 50, 4},
      {{1, 11, 21, 31, 41}, 51, 4},
      {{1, 11, 21, 31, 41}, 0, 0},
  };
  // One changer serves all cases: the lookup needs no scene, only levelIndexes, which is replaced
  // before each call.
  BackgroundChanger changer;
  for (const auto& c : cases) {
    changer.levelIndexes = c.thresholds;
    EXPECT_EQ(changer.GetLevelIndex(c.level), c.index) << "level " << c.level;
  }
}

// Levels 10 and 11 sit on either side of a threshold, so a comparison that is off by one would
// show the wrong sprite for one of them.
TEST(BackgroundChanger, TheGameSceneShowsTheBackgroundOfTheLevelsBlock) {
  const struct {
    int level;
    const char* sprite;
  } cases[] = {{1, "bg_meadow"}, {10, "bg_meadow"}, {11, "bg_canyon"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    GameHarness game;
    std::string error;
    ASSERT_TRUE(OpenLevel(game.session(), c.level, error)) << error;
    auto* background = GameObject::Find("BackGround")->GetComponent<SpriteRenderer>();
    EXPECT_EQ(background->sprite, FindSprite(c.sprite));
  }
}

namespace {
// A level layout with three enemies, a tinted prop and a terrain piece, and the intro over it.
class IntroTest : public ::testing::Test {
 protected:
  // The intro is handed only the background, never the layout, so the tagged layout is built first
  // and already stands in the scene when the intro gets its first frame. That closing frame is
  // what hides the level, so each test starts with the pieces at alpha 0.
  void SetUp() override {
    background = GameObject::Create("Background");
    background->AddComponent<SpriteRenderer>()->sprite = FindSprite("bg_meadow");
    layout = Instantiate(TestTemplate(R"({"name": "Layout", "tag": "Topographic", "children": [
      {"name": "Ground", "components": [{"type": "TerrainPiece",
        "points": [[-5, -5], [5, -5], [5, -4], [-5, -4]], "color": "#a08060"}]},
      {"name": "Crate", "components": [{"type": "SpriteRenderer", "sprite": "box_wood",
        "color": "#ffd0d0"}]},
      {"template": "Enemy", "position": [0, -4]},
      {"template": "Enemy", "position": [2, -4]},
      {"template": "Enemy", "position": [4, -4]}]})"));
    ASSERT_NE(layout, nullptr);
    intro = GameObject::Create("Intro")->AddComponent<CreateLevelAnim>();
    intro->BackGround = background;
    for (SkeletonAnimation* figure : layout->GetComponentsInChildren<SkeletonAnimation>())
      figures.push_back(figure);
    ASSERT_EQ(figures.size(), 3u);
    ground = layout->transform()->Find("Ground")->gameObject()->GetComponent<TerrainPiece>();
    crate = layout->transform()->Find("Crate")->gameObject()->GetComponent<SpriteRenderer>();
    game.Frame();
  }
  // Opacity is kept in a different place for each kind of piece: the skeleton's colour for
  // enemies, the vertex colour for terrain and the renderer's colour for props. All three must
  // agree, or part of the level would stay visible or hidden.
  void ExpectLevelAlpha(float alpha) {
    for (SkeletonAnimation* figure : figures)
      EXPECT_FLOAT_EQ(figure->skeleton().GetColor().a, alpha);
    EXPECT_FLOAT_EQ(ground->vertexColor.a, alpha);
    EXPECT_FLOAT_EQ(crate->color.a, alpha);
  }

  GameHarness game;
  Ref<GameObject> background;
  GameObject* layout = nullptr;
  CreateLevelAnim* intro = nullptr;
  std::vector<SkeletonAnimation*> figures;
  TerrainPiece* ground = nullptr;
  SpriteRenderer* crate = nullptr;
};
}  // namespace

TEST_F(IntroTest, HidesTheLevelThenShowsItAfterThreeSecondsOfRealTimeEvenWhilePaused) {
  ExpectLevelAlpha(0);
  EXPECT_FALSE(intro->revealed());

  // The game is paused: the intro runs on regardless.
  Time::SetTimeScale(0);
  // Halfway through the three seconds the pieces are still fully hidden while the background is
  // already growing, so the reveal is no gradual fade over the whole intro. The 1.6 seconds that
  // follow bring the total to 3.1, just past the end.
  game.Seconds(1.5);
  ExpectLevelAlpha(0);
  const float halfway = background->transform()->localScale().x;
  EXPECT_GT(halfway, 1);
  EXPECT_LT(halfway, 1.5f) << "eases in: slow at first";
  game.Seconds(1.6);
  Time::SetTimeScale(1);

  EXPECT_TRUE(intro->revealed());
  ExpectLevelAlpha(1);
  // Each piece comes back as it was designed, the terrain with the props.
  EXPECT_NEAR(crate->color.g, 0xd0 / 255.0f, 1e-3) << "the crate keeps its tint";
  EXPECT_FLOAT_EQ(crate->color.r, 1);
  // The terrain's own "color" from the layout is separate from its vertex colour, which goes back
  // to plain white; a tint left here would show over the designed colour.
  EXPECT_EQ(ground->vertexColor, Color::white());
  EXPECT_FLOAT_EQ(background->transform()->localScale().x, CreateLevelAnim::kZoomTo);
  const Color dark = background->GetComponent<SpriteRenderer>()->color;
  // The darkening is in the colour channels alone: alpha stays 1, so the background never turns
  // see-through.
  EXPECT_FLOAT_EQ(dark.r, CreateLevelAnim::kDarkTo);
  EXPECT_FLOAT_EQ(dark.a, 1);
}

// Works in two passes. The first walks the levels in order and keeps the first one with each look;
// the second opens each kept level in a fresh harness and checks its pieces before and after the
// intro.
TEST(LevelIntro, EveryLevelOfTheGameSceneFadesInItsEnemiesAndTerrain) {
  // Level 3, then the first levels with wood (plank seams) and metal (rivets): every piece of a
  // block (its trim is drawn by pieces of its own) hides and comes back with it.
  std::vector<int> levels = {3};
  for (TerrainLook look : {TerrainLook::Wood, TerrainLook::Metal}) {
    GameHarness game;
    for (int level = 1; level <= kShippedLevels; ++level) {
      std::string error;
      ASSERT_TRUE(OpenLevel(game.session(), level, error)) << error;
      game.Frames(2);
      bool has = false;
      for (TerrainBlock* b : FindObjectsOfType<TerrainBlock>())
        has = has || b->look == look;
      if (has) {
        levels.push_back(level);
        break;
      }
    }
  }
  // A look found in no level adds nothing to the list, so a count below 3 means that wood or metal
  // was not there to be tested.
  ASSERT_EQ(levels.size(), 3u) << "the pack has wood and metal terrain";
  for (int level : levels) {
    SCOPED_TRACE("level " + std::to_string(level));
    GameHarness game;
    std::string error;
    ASSERT_TRUE(OpenLevel(game.session(), level, error)) << error;
    game.Frames(2);  // the layout comes on the scene's second frame
    GameObject* layout = GameObject::FindWithTag("Topographic");
    ASSERT_NE(layout, nullptr);
    const auto figures = layout->GetComponentsInChildren<SkeletonAnimation>();
    const auto terrain = layout->GetComponentsInChildren<TerrainPiece>();
    // Empty lists would let the loops below pass without checking a single piece.
    ASSERT_FALSE(figures.empty());
    ASSERT_FALSE(terrain.empty());
    for (auto* f : figures)
      EXPECT_EQ(f->skeleton().GetColor().a, 0);
    for (auto* t : terrain)
      EXPECT_EQ(t->vertexColor.a, 0) << t->gameObject()->name;
    // The same pointers are read again after the wait, so the pieces that were hidden are the very
    // ones that must come back.
    game.Seconds(3.1);
    for (auto* f : figures)
      EXPECT_EQ(f->skeleton().GetColor().a, 1);
    for (auto* t : terrain)
      EXPECT_EQ(t->vertexColor.a, 1) << t->gameObject()->name;
  }
}
