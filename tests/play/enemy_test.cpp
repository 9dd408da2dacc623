// Enemies and the score counter, in a real world on the manual clock.

#include <gtest/gtest.h>

#include <string>

#include "platform/anim/skeleton.h"
#include "platform/core/time.h"
#include "platform/physics/collider2d.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigidbody2d.h"
#include "play/enemy.h"
#include "play/grenade.h"
#include "play/props.h"
#include "play/score_meter.h"
#include "play/score_number.h"
#include "support/harness.h"

namespace {
EliminateScript* Enemy(Vector2 at) {
  GameObject* root = Instantiate(Assets::LoadTemplate("Enemy"), Vector3(at));
  return root->GetComponentInChildren<EliminateScript>();
}

GameObject* Floor() {
  return Instantiate(TestTemplate(R"({"name": "Floor", "components": [
      {"type": "BoxCollider2D", "size": [40, 1], "offset": [0, -0.5]}]})"));
}

// A small dynamic prop carrying `script` (a component type, or none) under `tag`.
GameObject* Prop(const std::string& name, Vector2 at, const std::string& script = "",
                 const std::string& tag = "") {
  const std::string extra = script.empty() ? "" : R"(, {"type": ")" + script + R"("})";
  GameObject* o = Instantiate(TestTemplate(R"({"name": ")" + name + R"(", "components": [
      {"type": "Rigidbody2D"}, {"type": "CircleCollider2D", "radius": 0.15})" +
                                           extra + "]}"),
                              Vector3(at));
  if (!tag.empty()) o->tag = tag;
  return o;
}

std::string Current(EliminateScript* enemy) {
  TrackEntry* e = enemy->skeletonAnimation->state().GetCurrent(0);
  return e ? e->animation->name : "";
}
}  // namespace

TEST(UniGOFunc, ChildrenComeBreadthFirstAndCollidersInComponentOrder) {
  GameHarness game;
  const Template* t = TestTemplate(R"({"name": "R", "children": [
      {"name": "A", "children": [{"name": "A1", "components": [
          {"type": "BoxCollider2D"}, {"type": "CircleCollider2D", "enabled": false}]}]},
      {"name": "B", "components": [{"type": "CircleCollider2D"}],
       "children": [{"name": "B1"}]}]})");
  GameObject* root = Instantiate(t);
  std::string order;
  for (GameObject* o : UniGOFunc::getAllChildren(root))
    order += o->name + " ";
  EXPECT_EQ(order, "A B A1 B1 ");
  const auto list = UniGOFunc::getAllChildren(root);
  EXPECT_EQ(UniGOFunc::getAllCollider2D(list, false).size(), 3u);
  const auto enabled = UniGOFunc::getAllCollider2D(list, true);
  ASSERT_EQ(enabled.size(), 2u);
  EXPECT_EQ(enabled[0]->gameObject()->name, "B");  // B's own collider comes before A's child's
  EXPECT_EQ(enabled[1]->gameObject()->name, "A1");
}

TEST(Enemy, ItsPartsIgnoreEachOtherAndItStandsIdleOnItsJointedLegs) {
  GameHarness game;
  Floor();
  EliminateScript* enemy = Enemy({0, 0});
  ASSERT_GE(enemy->colliders.size(), 2u);
  for (size_t i = 0; i < enemy->colliders.size(); ++i)
    for (size_t j = i + 1; j < enemy->colliders.size(); ++j)
      EXPECT_TRUE(Physics2D::GetIgnoreCollision(enemy->colliders[i], enemy->colliders[j]));
  EXPECT_EQ(enemy->transform()->GetChild(1)->gameObject()->name, "Head");
  game.Seconds(2);
  EXPECT_TRUE(enemy->_isIdle);
  EXPECT_EQ(Current(enemy), "idle");
  // It stays on its feet where it was put.
  EXPECT_NEAR(enemy->transform()->position().x, 0, 0.05);
  EXPECT_NEAR(enemy->transform()->eulerZ(), 0, 5);
}

TEST(Enemy, TheDangerWatchHearsOnlyTheFirstBodyInItsCircle) {
  struct Case {
    bool bomb;       // a bomb instead of a grenade
    bool propFirst;  // an untagged prop made before it
    bool live;       // the grenade thrown, the bomb gone off
    bool frightened;
  } cases[] = {
      {false, false, true, true},    // a live grenade alone in range
      {false, false, false, false},  // a grenade still in the hand is no threat
      {false, true, true, false},   // the prop comes first in the query: the grenade goes unnoticed
      {true, false, true, true},    // a bomb gone off, with no grenade in the air
      {true, false, false, false},  // a bomb that has not gone off
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.bomb) + std::to_string(c.propFirst) + std::to_string(c.live));
    GameHarness game;
    Floor();
    EliminateScript* enemy = Enemy({0, 0});
    game.Frame();
    if (c.propFirst) Prop("Crate", {1.5f, 0.2f});
    GameObject* g = c.bomb ? Prop("Bomb", {1, 0.2f}, "ExplosionBomb", "Bomb")
                           : Prop("Grenade", {1, 0.2f}, "GrenadeScripts", "Grenade");
    game.Frame();  // the grenade starts as if in the hand: collider off
    g->GetComponent<Collider2D>()->SetEnabled(true);
    if (c.bomb)
      g->GetComponent<ExplosionBomb>()->exploded = c.live;
    else
      g->GetComponent<GrenadeScripts>()->isShoot = c.live;
    game.Frames(3);
    EXPECT_EQ(enemy->_isIdle, !c.frightened);
    EXPECT_EQ(Current(enemy), c.frightened ? "start_die" : "idle");
    // With it gone only the floor is in range, which carries no body: nothing changes. A body
    // that is no threat sends it back to its idle loop.
    Destroy(g);
    game.Frames(2);
    EXPECT_EQ(enemy->_isIdle, !c.frightened);
    Prop("Crate", {-1, 0.2f});
    game.Frames(2);
    EXPECT_TRUE(enemy->_isIdle);
    EXPECT_EQ(Current(enemy), "idle");
  }
}

class ScoreCounterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GameObject* o = GameObject::Create("Score");
    meter = o->AddComponent<CProgress>();
    counter = o->AddComponent<ScoreNumber>();
    counter->progress = meter;
    game.Frame();
  }
  void TearDown() override { Time::SetTimeScale(1); }

  GameHarness game;
  CProgress* meter = nullptr;
  ScoreNumber* counter = nullptr;
};

TEST_F(ScoreCounterTest, TheMeterRisesAtOnceAndTheNumberCountsUpToTheTotal) {
  counter->AddScore(1000);
  EXPECT_FLOAT_EQ(meter->Current(), 1000);
  EXPECT_EQ(counter->total(), 1000);
  EXPECT_EQ(counter->shown(), 0);  // the first tick, at t = 0, changes nothing
  game.Frames(10);
  const int early = counter->shown();
  EXPECT_GT(early, 0);
  EXPECT_LT(early, 1000);
  // The truncation holds it one short until t reaches 1: half a frame's time per tick of
  // 0.02 s (two frames here), so 120 ticks.
  game.Seconds(3);
  EXPECT_EQ(counter->shown(), 999);
  game.Seconds(2);
  EXPECT_EQ(counter->shown(), 1000);
  counter->AddScore(0);  // ends at once
  EXPECT_EQ(counter->shown(), 1000);
}

TEST_F(ScoreCounterTest, WithGameTimeFrozenAFreshCountWaitsAndAStartedOneKeepsClosingIn) {
  Time::SetTimeScale(0);
  game.Frame();  // a paused frame: its game time is 0
  counter->AddScore(1000);
  game.Seconds(1);
  EXPECT_EQ(counter->shown(), 0);  // t is stuck at 0
  Time::SetTimeScale(1);
  game.Frames(4);
  const int started = counter->shown();
  ASSERT_GT(started, 0);
  Time::SetTimeScale(0);
  game.Seconds(0.5);
  // The ticks go on in real time with the fraction t reached: the gap still closes, until the
  // truncation stalls it short of the total.
  const int frozen = counter->shown();
  EXPECT_GT(frozen, started);
  EXPECT_LT(frozen, 1000);
  game.Seconds(2);
  EXPECT_LT(counter->shown(), 1000);
  Time::SetTimeScale(1);
  game.Seconds(5);
  EXPECT_EQ(counter->shown(), 1000);
}
