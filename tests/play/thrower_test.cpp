#include <gtest/gtest.h>

#include <cmath>

#include "app/level_run.h"
#include "feedback/toast.h"
#include "level/main_controller.h"
#include "level/mono_utils.h"
#include "platform/core/tween.h"
#include "platform/physics/collider2d.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigidbody2d.h"
#include "platform/render/sprite_renderer.h"
#include "platform/ui/ui.h"
#include "play/enemy.h"
#include "play/grenade.h"
#include "play/props.h"
#include "play/score_meter.h"
#include "play/score_number.h"
#include "play/thrower.h"
#include "state/currency.h"
#include "state/progress.h"
#include "support/harness.h"
#include "ui/complete_dialog.h"

namespace {
// World point -> reference pixels for the game camera (centre 0, half-height 6).
Vector2 Px(Vector2 world) {
  return {(world.x + 32.0f / 3) * 60, (6 - world.y) * 60};
}

class ThrowerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(OpenLevel(game.session(), 1, error)) << error;
    game.Frame();  // the thrower and the grenade in hand run their first frame
    // The thrower takes no throw while the intro hides the level.
    ASSERT_TRUE(WaitForLevelShown(game.session()));
    thrower = ShootScripts::instance;
    ASSERT_NE(thrower, nullptr);
    ASSERT_TRUE(thrower->slot._grenade);
  }
  GrenadeScripts* Held() { return thrower->slot._grenade.get(); }
  // Presses at `d` from the hand point (world units), drags to `e`, optionally releases.
  void Aim(Vector2 d, Vector2 e, bool release) {
    const Vector2 hand = thrower->startPosition;
    const Vector2 a = Px(hand + d), b = Px(hand + e);
    game.Press(a.x, a.y);
    game.Move(b.x, b.y);
    game.Frames(2);
    if (release) game.Release(b.x, b.y);
    game.Frames(2);
  }

  GameHarness game{{.scene = -1}};
  ShootScripts* thrower = nullptr;
};
}  // namespace

TEST_F(ThrowerTest, DragTurnsTheAimFromTheReferenceAndSlidesTheWindow) {
  // Touch-down 3 units right of the hand (angle 0): the window starts at 3/3 - 0.6 = 0.4.
  Aim({3, 0}, {0, 3}, false);
  EXPECT_TRUE(thrower->ischeckFirstClick);
  EXPECT_EQ(thrower->angleFirst, 0);
  // Pointer turned to 90 degrees around the hand: 45 + 90 - 0.
  EXPECT_EQ(thrower->angel, 135);
  // |d| * 0.5 = 1.5 is past the window [0.4, 1.4]: saturated at 1, the window follows.
  EXPECT_FLOAT_EQ(thrower->length, 1);
  EXPECT_FLOAT_EQ(thrower->max, 1.5f);
  EXPECT_FLOAT_EQ(thrower->min, 0.5f);
  // Back toward the hand: the length drops at once by the change of |d| * 0.5.
  const Vector2 back = Px(thrower->startPosition + Vector2{0, 2.6f});
  game.Move(back.x, back.y);
  game.Frames(2);
  EXPECT_NEAR(thrower->length, 0.8f, 1e-4);
  // Pulled in past the low end: 0, and the window slides down.
  const Vector2 close = Px(thrower->startPosition + Vector2{0, 0.6f});
  game.Move(close.x, close.y);
  game.Frames(2);
  EXPECT_FLOAT_EQ(thrower->length, 0);
  EXPECT_NEAR(thrower->min, 0.3f, 1e-5);
}

TEST_F(ThrowerTest, ShortReleaseCancelsAndATapKeepsTheReference) {
  Aim({3, 0}, {0.2f, 0.5f}, true);  // dragged close to the hand: length 0
  EXPECT_FALSE(Held()->shoot);
  EXPECT_FALSE(thrower->ischeckFirstClick);
  EXPECT_EQ(thrower->angelOffset, thrower->angel);  // the base angle moves, the length base stays
  EXPECT_FLOAT_EQ(thrower->lengthOffset, 0.6f);

  // A tap (down and up without a drag) takes a reference and keeps it for the next drag.
  const Vector2 tap = Px(thrower->startPosition + Vector2{0, 3});
  game.Press(tap.x, tap.y);
  game.Frames(2);
  game.Release(tap.x, tap.y);
  game.Frames(2);
  EXPECT_TRUE(thrower->ischeckFirstClick);
  EXPECT_EQ(thrower->angleFirst, 90);
  const Vector2 other = Px(thrower->startPosition + Vector2{-3, 0});
  game.Press(other.x, other.y);
  game.Frames(2);
  EXPECT_EQ(thrower->angleFirst, 90);  // unchanged by the second touch-down
}

// A scripted throw follows the touch's rules: a release below the minimum length is cancelled,
// and its angle becomes the base of the next aim.
TEST_F(ThrowerTest, ScriptedThrowsBelowTheMinimumLengthAreCancelled) {
  const struct {
    float length;
    bool thrown;
  } cases[] = {{0, false}, {0.099f, false}, {0.1f, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    std::string error;
    ASSERT_TRUE(OpenLevel(game.session(), 1, error)) << error;
    game.Frame();
    ASSERT_TRUE(WaitForLevelShown(game.session()));
    ShootScripts* t = ShootScripts::instance;
    PlayThrows(game.session(), {{60, c.length, 0}}, 2);
    EXPECT_EQ(t->_GrenadeCount, c.thrown ? 2 : 3);
    if (!c.thrown) {
      EXPECT_TRUE(t->slot._grenade && !t->slot._grenade->shoot);
      EXPECT_FALSE(t->aiming);
      EXPECT_EQ(t->angelOffset, 60);
    }
  }
}

TEST_F(ThrowerTest, WatchRightMirrorsTheFigureAndAimsAt135) {
  thrower->angel = 45;
  thrower->setWatchRight(true);
  EXPECT_EQ(thrower->angel, 135);
  EXPECT_FLOAT_EQ(thrower->transform()->GetChild(1)->localScale().x, -1);
}

TEST_F(ThrowerTest, DotsLieOnTheBallisticPath) {
  thrower->AimAt(50, 0.8f);
  ASSERT_EQ(thrower->projectilesPath.size(), 30u);
  const Vector2 hand = thrower->slot.transform->position();
  const Vector2 v = thrower->GetForceAngel() / Held()->myBody->mass();
  const Vector2 first = thrower->projectilesPath.front()->transform()->position();
  EXPECT_NEAR(first.x, hand.x, 1e-4);
  EXPECT_NEAR(first.y, hand.y, 1e-4);
  const float t = 29.0f / 30.0f;
  const Vector2 last = thrower->projectilesPath.back()->transform()->position();
  EXPECT_NEAR(last.x, hand.x + v.x * t, 1e-3);
  EXPECT_NEAR(last.y, hand.y + v.y * t - 0.5f * 9.81f * t * t, 1e-3);
}

TEST_F(ThrowerTest, ThrowReleasesOnTheEventAndReloadsLater) {
  // The level has 3 grenades; throw the first.
  thrower->AimAt(45, 0.6f);
  GrenadeScripts* g = Held();
  thrower->Shooting();
  EXPECT_TRUE(g->shoot);
  EXPECT_FALSE(g->isShoot);  // released only by the animation's "attack" event
  ASSERT_TRUE(game.RunUntil([&] { return g->isShoot; }, 2));
  // The impulse power * length along the aim, over the grenade's mass.
  const Vector2 v = g->myBody->velocity();
  const float speed = 10 * 0.6f / g->myBody->mass();
  EXPECT_NEAR(std::atan2(v.y, v.x) * Mathf::Rad2Deg, 45, 3);
  EXPECT_NEAR(v.magnitude(), speed, speed * 0.05f);
  EXPECT_EQ(thrower->_GrenadeCount, 2);
  EXPECT_FALSE(thrower->slot._grenade);
  EXPECT_EQ(GrenadeController::instance->grenades.size(), 1u);
  game.Seconds(0.55);
  EXPECT_FALSE(thrower->slot._grenade);
  game.Seconds(0.1);
  EXPECT_TRUE(thrower->slot._grenade);
}

TEST_F(ThrowerTest, LastLevelGrenadeGreysItsButtonInTheFrameOfTheThrow) {
  thrower->_GrenadeCount = 1;
  thrower->AimAt(45, 0.6f);
  thrower->Shooting();
  ASSERT_TRUE(game.RunUntil([&] { return thrower->_GrenadeCount == 0; }, 2));
  auto& button = MonoUtils::instance->_grenadeSelect[0];
  EXPECT_EQ(button._bgCountGrena->sprite, MonoUtils::instance->_unActiveButtonTextSprite);
  EXPECT_EQ(button._textCount->text, "0");
  game.Seconds(1);
  EXPECT_FALSE(thrower->slot._grenade);  // nothing left to reload
}

// A grenade put in the hand is held from the frame it is made, through the physics steps that
// come before its first run: it never falls, and near a wall it could never touch it.
TEST_F(ThrowerTest, ANewGrenadeIsHeldFromTheMomentItIsMade) {
  std::string error;
  ASSERT_TRUE(OpenLevel(game.session(), 1, error)) << error;  // made in this frame
  thrower = ShootScripts::instance;
  auto held = [&](const char* when) {
    SCOPED_TRACE(when);
    GrenadeScripts* g = Held();
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(g->myBody->isKinematic());
    EXPECT_FALSE(g->myCollider->enabled());
    EXPECT_EQ(g->transform()->position(), thrower->slot.transform->position());
  };
  held("at level load");
  game.Frame();
  held("after the first physics steps");
  ASSERT_TRUE(WaitForLevelShown(game.session()));
  held("when the intro has shown the level");

  thrower->AimAt(45, 0.6f);
  thrower->Shooting();
  GrenadeScripts* thrown = Held();
  ASSERT_TRUE(game.RunUntil([&] { return Held() && Held() != thrown; }, 3));
  held("put in hand by the reload");
  game.Frame();
  held("after the next physics steps");
}

TEST_F(ThrowerTest, RestRuleArmsOnceAndNeverOnAnExactStop) {
  GrenadeScripts* held = Held();
  game.Seconds(1);
  EXPECT_FALSE(held->abc);  // held still: exactly 0
  thrower->AimAt(45, 0.5f);
  thrower->Shooting();
  ASSERT_TRUE(game.RunUntil([&] { return held->abc; }, 10));
  EXPECT_TRUE(held->IsInvoking("noboom"));
  Ref<GrenadeScripts> ref = held;
  game.Seconds(0.7);
  EXPECT_FALSE(ref);  // detonated 0.6 s later and gone at the end of that frame
}

TEST_F(ThrowerTest, DirectHitPaysOnceAndOnlyAsTheFirstContact) {
  // Straight at the enemy's body: the first contact is the enemy.
  auto* enemy = FindObjectOfType<EliminateScript>();
  ASSERT_NE(enemy, nullptr);
  const Vector2 hand = thrower->slot.transform->position();
  GameObject* g = Held()->gameObject();
  g->transform()->SetParent(nullptr, true);
  g->transform()->SetPosition(
      {enemy->transform()->position().x - 1, enemy->transform()->position().y + 0.6f});
  Held()->shoot = Held()->isShoot = true;
  Held()->myBody->SetIsKinematic(false);
  Held()->myCollider->SetEnabled(true);
  Held()->myBody->SetVelocity({6, 0});
  (void)hand;
  game.Seconds(0.3);
  EXPECT_TRUE(enemy->isHead);
  const float once = MainController::instance->progress->Current();
  EXPECT_GE(once, 100);
  EXPECT_LT(once, 200);
}

TEST(MainControllerRules, StarsFollowTargetsAndTimeLeft) {
  struct Case {
    int reached, secondsLeft, stars;
  };
  const Case cases[] = {{3, 130, 3}, {3, 90, 2},  {3, 30, 1}, {3, 0, 1}, {2, 130, 2}, {2, 61, 2},
                        {2, 60, 1},  {1, 121, 1}, {1, 5, 1},  {1, 0, 0}, {1, -1, 0},  {4, 130, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(MainController::StarsFor(c.reached, c.secondsLeft, 0), c.stars)
        << c.reached << " targets, " << c.secondsLeft << " s";
}

// However many explosives finish after the last kill (a bomb through CheckWon, the rocket
// through Won), the attempt is won once: one bonus, one completion, one dialog. Once completed,
// nothing changes its result.
TEST_F(ThrowerTest, WinAddsLeftoverGrenadesOnceAndCompletesOnce) {
  MainController* main = MainController::instance;
  ShootScripts* t = thrower;
  t->_eliminateCount = 0;
  t->_GrenadeCount = 2;
  t->_GrenadeCountHero = 1;
  main->CheckWon();
  EXPECT_TRUE(main->isWin);
  EXPECT_FALSE(MonoUtils::instance->isTime);  // the clock stops on a win
  EXPECT_FLOAT_EQ(main->progress->Current(), 3000);
  main->CheckWon();
  game.Seconds(1);
  main->Won();
  EXPECT_FLOAT_EQ(main->progress->Current(), 3000);
  game.Seconds(1.1);
  EXPECT_EQ(main->status, MainController::Status::Completed);
  EXPECT_EQ(LevelController::GetHightScore(1, 0), 3000);

  main->Won();
  main->Lose();
  EXPECT_TRUE(main->isWin);
  EXPECT_FLOAT_EQ(main->progress->Current(), 3000);
  game.Seconds(2.1);
  const auto dialogs = FindObjectsOfType<CompleteDialog>();
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0]->score, 3000);
  EXPECT_TRUE(dialogs[0]->isWin);
}

// A rocket bought right after the last kill blows up before the completion: the HUD's score,
// the dialog's and the stored best all agree, with the two leftover grenades counted once.
TEST_F(ThrowerTest, ARocketAfterTheLastKillAddsNoSecondBonus) {
  MainController* main = MainController::instance;
  thrower->AimAt(45, 0.6f);  // level 1's stored solution
  thrower->Shooting();
  ASSERT_TRUE(game.RunUntil([&] { return main->isWin; }, 15));
  const int won = static_cast<int>(main->progress->Current());
  EXPECT_GE(won, 3000);  // the kill and two grenades left
  main->GrenadeManager->Fly();
  ASSERT_TRUE(game.RunUntil([&] { return main->status == MainController::Status::Completed; }, 3));
  EXPECT_TRUE(FindObjectsOfType<MissileScripts>().empty());  // it blew up first
  game.Seconds(3);
  EXPECT_EQ(static_cast<int>(main->progress->Current()), won);
  EXPECT_EQ(ScoreNumber::instance->total(), won);
  EXPECT_EQ(LevelController::GetHightScore(1, 0), won);
  const auto dialogs = FindObjectsOfType<CompleteDialog>();
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0]->score, won);
}

TEST_F(ThrowerTest, LastGrenadeWithEnemiesLeftLosesOnce) {
  MainController* main = MainController::instance;
  thrower->_GrenadeCount = 0;
  main->CheckWon();
  EXPECT_TRUE(main->isGameOver);
  EXPECT_FALSE(main->isWin);
  main->CheckWon();  // nothing more
  game.Seconds(2.1);
  EXPECT_EQ(main->status, MainController::Status::Completed);
  EXPECT_EQ(LevelController::GetHightScore(1, 0), 0);  // a loss stores no high score
}

TEST_F(ThrowerTest, PlusCoinTricklesInRealTime) {
  const int before = CurrencyController::GetBalance();
  Time::SetTimeScale(0);  // the trickle ignores a paused game
  MainController::instance->PlusCoin(1.5f, 27);
  game.Seconds(1.45);
  EXPECT_EQ(CurrencyController::GetBalance(), before);
  std::vector<int> steps;
  int last = before;
  for (int i = 0; i < 60; ++i) {
    game.Frame();
    const int now = CurrencyController::GetBalance();
    if (now != last) steps.push_back(now - last);
    last = now;
  }
  EXPECT_EQ(last - before, 27);
  ASSERT_EQ(steps.size(), 14u);
  EXPECT_EQ(steps.back(), 1);
  for (size_t i = 0; i + 1 < steps.size(); ++i)
    EXPECT_EQ(steps[i], 2);
}

TEST(LevelFiles, MissingOrBrokenLevelNamesFileAndField) {
  GameHarness game{{.scene = -1}};
  std::string error;
  EXPECT_FALSE(OpenLevel(game.session(), 99, error));
  EXPECT_NE(error.find("levels/Level_99.json"), std::string::npos) << error;
  auto broken = Assets::RecordFromJson<Attacks>("levels/Level_x.json",
                                                Json::parse(R"({"GrenadeCount": "three"})"), error);
  EXPECT_FALSE(broken);
  EXPECT_NE(error.find("levels/Level_x.json: /GrenadeCount: expected an integer"),
            std::string::npos)
      << error;
}

namespace {
// Releases the held grenade from `from` with `velocity`, as a throw would.
GrenadeScripts* LaunchFrom(ShootScripts* thrower, Vector2 from, Vector2 velocity) {
  GrenadeScripts* g = thrower->slot._grenade.get();
  thrower->slot._grenade.reset();
  g->transform()->SetParent(GrenadeController::instance->_parent, true);
  g->transform()->SetPosition(from);
  g->shoot = g->isShoot = true;
  g->myBody->SetIsKinematic(false);
  g->myCollider->SetEnabled(true);
  g->myBody->SetVelocity(velocity);
  GrenadeController::instance->grenades.emplace_back(g);
  return g;
}
}  // namespace

TEST_F(ThrowerTest, GrenadeStopsDeadOnABombAndArmsWhenItSettles) {
  const Template* bomb = TestTemplate(R"({"name": "Bomb", "tag": "Bomb", "position": [0, -3.5],
      "components": [{"type": "BoxCollider2D", "size": [0.6, 1]}]})");
  Instantiate(bomb);
  GrenadeScripts* g = LaunchFrom(thrower, {-1.5f, -3.3f}, {8, 0});
  ASSERT_TRUE(game.RunUntil([&] { return g->isCollision; }, 1));
  EXPECT_LT(std::fabs(g->myBody->velocity().x), 0.5f);  // stopped dead, then falls
  EXPECT_FALSE(g->abc);
  ASSERT_TRUE(game.RunUntil([&] { return g->abc; }, 8));
}

TEST_F(ThrowerTest, BonusOnlyWhenTheEnemyIsTheFirstContact) {
  auto* enemy = FindObjectOfType<EliminateScript>();
  const Vector3 e = enemy->transform()->position();
  // Lands on the ground first, then rolls into the enemy: no bonus.
  GrenadeScripts* g = LaunchFrom(thrower, {e.x - 2.5f, -3.6f}, {5, -1});
  game.Seconds(1);
  EXPECT_TRUE(g->isCollision);
  EXPECT_FALSE(enemy->isHead);
  EXPECT_FLOAT_EQ(MainController::instance->progress->Current(), 0);
}

TEST_F(ThrowerTest, LostGrenadeToastsChecksTheWinAndGoesAtTheEndOfTheFrame) {
  auto* toast = GameObject::Create("Toast")->AddComponent<Toast>();
  thrower->_GrenadeCount = 0;  // the lost grenade was the last one
  GrenadeScripts* g = LaunchFrom(thrower, {11.8f, -1}, {12, 0});
  Ref<GrenadeScripts> ref = g;
  ASSERT_TRUE(game.RunUntil([&] { return !ref; }, 2));
  EXPECT_TRUE(toast->isShowing || !toast->queue.empty());
  EXPECT_TRUE(MainController::instance->isGameOver);  // the win check ran: no grenade, a loss
  EXPECT_TRUE(GrenadeController::instance->grenades.empty());
  EXPECT_GT(Tween::Count(GameObject::FindWithTag("MainCamera")),
            0);  // shaken, though it never blew
}

TEST_F(ThrowerTest, MidAimShowsArrowGaugeAndDots) {
  RenderDevice& device = game.AttachRenderDevice();
  thrower->ShowPath();
  Aim({2, 1}, {3, 2.2f}, false);
  const FrameImage frame = game.Snapshot();
  ASSERT_EQ(frame.width, 1280);
  // The dots are drawn where the path says.
  const Vector2 dot = Px(thrower->projectilesPath[10]->transform()->position());
  const Rgba c = frame.At(static_cast<int>(dot.x), static_cast<int>(dot.y));
  EXPECT_GT(c.r + c.g + c.b, 600) << "a light dot over the sky";
  if (const char* dir = std::getenv("GRENADIER_SHOTS"))
    device.SavePng(std::string(dir) + "/mid_aim.png");
}
