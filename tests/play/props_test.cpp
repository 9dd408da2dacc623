/*
 * Loads level 1 and drives the bomb, the arrow box and the rocket through simulated frames. Each
 * test sets one kind of prop off, steps the game to just before and just after the moment it
 * should vanish, and checks both sides. A Ref taken before the wait turns false once its object is
 * destroyed, where a raw pointer would dangle.
 */
#include <gtest/gtest.h>

#include "app/level_run.h"
#include "level/main_controller.h"
#include "platform/physics/rigidbody2d.h"
#include "play/grenade.h"
#include "play/props.h"
#include "play/thrower.h"
#include "support/harness.h"

namespace {
class PropsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(OpenLevel(game.session(), 1, error)) << error;
    game.Frame();
  }
  GameObject* Spawn(const char* name, Vector3 at, float rotation = 0) {
    return Instantiate(Assets::LoadTemplate(name), at, rotation);
  }
  GameHarness game{{.scene = -1}};
};
}  // namespace

TEST_F(PropsTest, TwoBlastsReachingOneBombInAFrameExplodeItOnce) {
  auto* bomb = Spawn("Bomb", {-2, -3.7f})->GetComponent<ExplosionBomb>();
  game.Frame();
  bomb->ActivateBomb();
  bomb->ActivateBomb();  // a second blast in the same frame
  EXPECT_EQ(GrenadeController::instance->bombList.size(), 1u);
  EXPECT_FALSE(bomb->exploded);
  Ref<ExplosionBomb> ref = bomb;
  game.Seconds(0.15);
  EXPECT_FALSE(bomb->exploded);
  game.Seconds(0.1);
  EXPECT_FALSE(ref);  // exploded 0.2 s after the first activation, gone at the end of that frame
  EXPECT_TRUE(GrenadeController::instance->bombList.empty());
}

TEST_F(PropsTest, ArrowBoxFliesAlongItsOwnUpAndExplodesLater) {
  struct Case {
    float rotation;
    Vector2 direction;
  };
  // Each direction is up, (0, 1), turned counter-clockwise by the rotation: 90 degrees gives (-1,
  // 0) and 180 gives (0, -1).
  for (const Case& c : {Case{0, {0, 1}}, Case{180, {0, -1}}, Case{90, {-1, 0}}}) {
    auto* box = Spawn("ArrowBox", {0, 1}, c.rotation)->GetComponent<ExplosionArrow>();
    game.Frame();
    box->ActivateArrow();
    EXPECT_TRUE(box->exploded);  // counts as gone off from the start of its flight
    const Vector2 v = box->myBody->velocity();
    // The dot product of two unit vectors is the cosine of the angle between them, so 0.95 accepts
    // about 18 degrees of drift.
    EXPECT_GT(Vector2::Dot(v.normalized(), c.direction), 0.95f) << c.rotation;
    Ref<ExplosionArrow> ref = box;
    game.Seconds(1.4);
    EXPECT_TRUE(ref);
    game.Seconds(0.2);
    EXPECT_FALSE(ref);
  }
}

TEST_F(PropsTest, RocketFliesToTheOriginAndWinsWhateverItReached) {
  GrenadeController::instance->Fly();
  GameObject* rocket = GameObject::Find("Rocket");
  ASSERT_NE(rocket, nullptr);
  EXPECT_FLOAT_EQ(rocket->transform()->position().x, -12);
  Ref<GameObject> ref = rocket;
  // The checks at 0.9 s and 1.1 s bracket the end of the flight.
  game.Seconds(0.9);
  EXPECT_TRUE(ref);
  game.Seconds(0.2);
  EXPECT_FALSE(ref);
  EXPECT_TRUE(MainController::instance->isWin);
}
