// What a player sees of every shipped level once its intro has shown it: the enemies stand as
// placed (none pressed into a roof or a wall, which tips them over and draws their heads through
// the block), and every pit they can be knocked into shows above the HUD's corner bars.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "app/level_run.h"
#include "platform/core/paths.h"
#include "platform/core/scene.h"
#include "platform/physics/collider2d.h"
#include "play/mechanisms.h"
#include "support/harness.h"

namespace fs = std::filesystem;

namespace {
// The HUD's corner bars in world units (README, "Making a level"): the boosters bar right of
// x = 4.8 and the grenade buttons left of x = -8.5, both below y = -3.5.
constexpr float kBarTop = -3.5f, kBoostersLeft = 4.8f, kGrenadesRight = -8.5f;
// The screen's half width in world units: what lies beyond it is never seen anyway.
constexpr float kHalfWidth = 10.6f;
// An enemy standing on a floor leans with it (the steepest room floor is about 15 degrees); one
// pressed under a roof or against a wall tips well past that.
constexpr float kMaxLean = 20.0f;
// After the reveal, long enough for enemies placed a little above their floor to land on it.
constexpr double kSettleSeconds = 1.0;

int ShippedLevels() {
  int n = 0;
  while (fs::exists(Paths::AssetDir() / "levels" / ("Level_" + std::to_string(n + 1) + ".json")))
    ++n;
  return n;
}

float Lean(float degrees) {
  float a = std::fmod(degrees, 360.0f);
  if (a > 180) a -= 360;
  if (a < -180) a += 360;
  return std::fabs(a);
}
}  // namespace

TEST(ShippedLevelLayout, EnemiesStandAsPlacedAndPitsShowAboveTheCornerBars) {
  const int levels = ShippedLevels();
  ASSERT_GE(levels, 1);
  for (int level = 1; level <= levels; ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    GameHarness game;
    std::string error;
    ASSERT_TRUE(OpenLevel(game.session(), level, error)) << error;
    ASSERT_TRUE(WaitForLevelShown(game.session()));
    game.Seconds(kSettleSeconds);

    const auto enemies = GameObject::FindGameObjectsWithTag("Eliminate");
    EXPECT_FALSE(enemies.empty());
    for (GameObject* enemy : enemies)
      EXPECT_LE(Lean(enemy->transform()->eulerZ()), kMaxLean)
          << enemy->transform()->parent()->gameObject()->name << " tipped over before any throw";

    for (GroundCollider2D* pit : FindObjectsOfType<GroundCollider2D>()) {
      auto* box = pit->GetComponent<BoxCollider2D>();
      ASSERT_NE(box, nullptr);
      const Bounds b = box->bounds();
      const bool underBoosters = b.max().x > kBoostersLeft && b.min().x < kHalfWidth;
      const bool underGrenades = b.min().x < kGrenadesRight && b.max().x > -kHalfWidth;
      if (underBoosters || underGrenades) {
        EXPECT_GE(b.max().y, kBarTop)
            << pit->gameObject()->name << " spans x " << b.min().x << " to " << b.max().x
            << " with its top at " << b.max().y << ", under a corner bar";
      }
    }
  }
}
