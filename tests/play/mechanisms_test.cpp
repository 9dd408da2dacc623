// Level mechanisms in a real world on the manual clock: levers and doors, platforms, fans,
// planks leaving the level and the ground sensor.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/level_run.h"
#include "level/main_controller.h"
#include "platform/anim/animator.h"
#include "platform/core/time.h"
#include "platform/core/tween.h"
#include "platform/physics/collider2d.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigidbody2d.h"
#include "play/blast.h"
#include "play/enemy.h"
#include "play/game_state.h"
#include "play/mechanisms.h"
#include "play/score_meter.h"
#include "play/thrower.h"
#include "support/harness.h"

namespace {
// A door of `doorType` with a 0.4 x 2.5 box, at `at` turned by `rotation` degrees.
DoorScripts* Door(const std::string& doorType, Vector2 at, float rotation,
                  const std::string& fields = "") {
  // `fields` goes in straight after the closing quote of doorType, so a caller's text has to start
  // with a comma and hold whole JSON members, as in `, "angel": 90`. Left empty, it gives a door
  // with the type alone. The body is kinematic, so gravity and contacts don't move it and its
  // motion comes from the script.
  GameObject* o = Instantiate(TestTemplate(R"({"name": "Door", "components": [
      {"type": "Rigidbody2D", "bodyType": "Kinematic"},
      {"type": "BoxCollider2D", "size": [0.4, 2.5]},
      {"type": "DoorScripts", "doorType": ")" +
                                           doorType + "\"" + fields + "}]}"),
                              Vector3(at), rotation);
  return o->GetComponent<DoorScripts>();
}
}  // namespace

TEST(Mechanisms, TemplatesCarryTheirScriptsAndTags) {
  GameHarness game;
  struct Case {
    const char* name;
    const char* tag;
  };
  for (const Case& c : std::vector<Case>{{"Lever", "Lever"},
                                         {"Door", "Untagged"},
                                         {"Platform", "Untagged"},
                                         {"Fan", "Untagged"},
                                         {"GroundSensor", "Untagged"},
                                         {"Plank", "Wood"}}) {
    SCOPED_TRACE(c.name);
    GameObject* o = Instantiate(Assets::LoadTemplate(c.name));
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->tag, c.tag);
  }
  game.Frame();
  // The checks by index rely on the two doors coming back in the order they were made: the loop
  // instantiates Door before Platform.
  const auto doors = FindObjectsOfType<DoorScripts>();
  ASSERT_EQ(doors.size(), 2u);
  EXPECT_EQ(doors[0]->type, DoorType::Move);
  EXPECT_EQ(doors[1]->type, DoorType::Platform);
  EXPECT_NE(FindObjectOfType<LeverScripts>()->anim.get(), nullptr);
  EXPECT_NE(FindObjectOfType<AirScripts>(), nullptr);
  EXPECT_NE(FindObjectOfType<WoodScripts>()->myBody.get(), nullptr);
  auto* sensor = FindObjectOfType<GroundCollider2D>();
  ASSERT_NE(sensor, nullptr);
  EXPECT_TRUE(sensor->GetComponent<Collider2D>()->isTrigger());
}

TEST(Lever, TwoBlastsFlipItOnceAndStartItsDoorOnce) {
  GameHarness game;
  GameObject* leverObj = Instantiate(Assets::LoadTemplate("Lever"), Vector3(0, 0));
  GameObject* doorObj = Instantiate(Assets::LoadTemplate("Door"), Vector3(5, 1));
  auto* lever = leverObj->GetComponent<LeverScripts>();
  auto* door = doorObj->GetComponent<DoorScripts>();
  door->PosEnd = Vector3(5, 4);
  lever->Door = door;
  // No frame has run since the lever was instantiated, so its instance pointer has to be set while
  // it is being created, not on its first update.
  EXPECT_EQ(LeverScripts::instance, lever);
  game.Frames(2);
  EXPECT_TRUE(lever->anim->GetCurrentAnimatorStateInfo(0).IsName("Ready"));

  std::vector<Ref<Rigidbody2D>> reached;
  // The lever is about 1.1 units from this centre and the door about 6, well outside the radius of
  // 3. A move tween on the door must therefore have come through the lever.
  Blast::Bomb({-1, 0.4f}, 3, Physics2D::kDefaultRaycastLayers, reached);
  EXPECT_TRUE(lever->isActivated);
  EXPECT_FALSE(leverObj->GetComponent<Collider2D>()->enabled());
  EXPECT_EQ(Tween::Count(doorObj, TweenType::Move), 1);

  // A second blast (the lever's collider is off by now) and a direct call change nothing.
  reached.clear();
  Blast::Bomb({-1, 0.4f}, 3, Physics2D::kDefaultRaycastLayers, reached);
  // The blast can now miss the lever just because its collider is off. The direct call gets past
  // that and tests the lever's own guard against a second flip.
  lever->ActivedDoor();
  EXPECT_EQ(Tween::Count(doorObj, TweenType::Move), 1);

  game.Seconds(0.5);
  EXPECT_TRUE(lever->anim->GetCurrentAnimatorStateInfo(0).IsName("Flipped"));
  EXPECT_NEAR(leverObj->transform()->Find("Handle")->localEulerZ(), -35, 0.01);
  EXPECT_GT(doorObj->transform()->position().y, 1);
}

TEST(Lever, ItsFlipLightsTheChargeItIsWiredToWhichPushesOneSecondLater) {
  GameHarness game;
  // As a level wires it: the lever names the charge, the charge names the blast it shows.
  const Template* t = TestTemplate(R"({"name": "Level", "children": [
      {"template": "Lever", "position": [0, 0],
       "overrides": [{"type": "LeverScripts", "Charge": "Charge"}]},
      {"template": "Charge", "position": [10, 0],
       "overrides": [{"type": "Explosion", "_explosionBomb": "Charge Blast"}]},
      {"template": "Effect_Explosion", "name": "Charge Blast", "position": [10, 0], "active": false},
      {"name": "Crate", "position": [12, 0], "components": [
        {"type": "Rigidbody2D", "mass": 2, "gravityScale": 0},
        {"type": "BoxCollider2D", "size": [0.5, 0.5]}]}]})");
  ASSERT_NE(t, nullptr);
  GameObject* level = Instantiate(t);
  auto* lever = level->transform()->Find("Lever")->gameObject()->GetComponent<LeverScripts>();
  // Held through a Ref because the charge is destroyed during the test, after which the Ref tests
  // false. The blast and the crate outlive it, so plain pointers do for them.
  Ref<GameObject> charge = level->transform()->Find("Charge")->gameObject();
  GameObject* blast = level->transform()->Find("Charge Blast")->gameObject();
  auto* crate = level->transform()->Find("Crate")->gameObject()->GetComponent<Rigidbody2D>();
  // The override gave this field as a name, "Charge", so a non-null value here shows that the name
  // was resolved to the component on that sibling in the tree.
  ASSERT_NE(lever->Charge.get(), nullptr);
  EXPECT_EQ(lever->Charge->_explosionBomb.get(), blast);
  game.Frames(2);

  // Nothing but the lever lights it: a blast that reaches only the lever, twice.
  for (int i = 0; i < 2; ++i) {
    // A radius of 3 around x = -1 ends at x = 2, far short of the charge at 10 and the crate at
    // 12. The second pass checks that another blast neither lights the charge again nor changes
    // its delay.
    std::vector<Ref<Rigidbody2D>> reached;
    Blast::Bomb({-1, 0.4f}, 3, Physics2D::kDefaultRaycastLayers, reached);
  }
  EXPECT_TRUE(lever->isActivated);
  // The two waits sit on either side of the one-second delay: at 0.9 s the charge must still be
  // there and the crate at rest, and at 1.1 s it must have gone off.
  game.Seconds(0.9);
  ASSERT_TRUE(charge);
  EXPECT_FALSE(blast->activeSelf());
  EXPECT_NEAR(crate->velocity().x, 0, 1e-3);

  // 15 x the 2-unit offset on a body of mass 2; the charge goes, its blast shows.
  game.Seconds(0.2);
  EXPECT_FALSE(charge);
  EXPECT_TRUE(blast->activeSelf());
  // The push is 15 x 2 = 30 along x, and divided by the mass of 2 that gives 15 units per second.
  // With gravity off and no vertical offset, y stays at 0.
  EXPECT_NEAR(crate->velocity().x, 15, 0.1);
  EXPECT_NEAR(crate->velocity().y, 0, 0.1);
}

TEST(Door, TurnsStepByStepAndStopsOnItsTarget) {
  struct Case {
    float start;
    int angel;
    int ticks;  // rotation changes until it rests
  };
  // 90, 100 and 180 degrees turn in steps of 1, 2 and 3. Under 50 degrees the step would be 0,
  // and 101 is no multiple of 2: those doors still stop on their target, with the last tick
  // shortened.
  const std::vector<Case> cases = {{0, 90, 90},   {0, 100, 50}, {0, 180, 60}, {90, 0, 90},
                                   {0, -180, 60}, {45, 45, 0},  {0, 30, 30},  {0, 101, 51}};
  // The expected counts fit a step of the whole turn divided by 50 with the fraction dropped, but
  // at least 1. For 101 that is 2: fifty ticks reach 100 and one more of a single degree ends on
  // 101, so 51 ticks. For 30 the step is 1, so 30 ticks.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.angel) + " from " + std::to_string(c.start));
    GameHarness game;
    DoorScripts* door = Door("Angel", {0, 0}, c.start, R"(, "angel": )" + std::to_string(c.angel));
    game.Frame();
    EXPECT_EQ(door->_angelDoor, static_cast<int>(c.start));
    door->Actived();
    // The loop below compares with the previous frame and would miss a turn made inside Actived,
    // so that one is counted here. In the 45 to 45 case nothing moves and the count starts at 0.
    int ticks = door->transform()->eulerZ() != c.start ? 1 : 0;  // the first tick runs at once
    float last = door->transform()->eulerZ();
    float farthest = std::abs(last - c.start);
    // The longest turn takes 90 ticks, so 600 frames leave more than six frames for each. The
    // spare frames also catch a door that goes on turning after it should rest, since that would
    // raise the count.
    for (int frame = 0; frame < 600; ++frame) {
      game.Frame();
      const float z = door->transform()->eulerZ();
      if (z != last) ++ticks;
      last = z;
      farthest = std::max(farthest, std::abs(z - c.start));
    }
    EXPECT_EQ(ticks, c.ticks);
    EXPECT_EQ(door->_angelDoor, c.angel);
    // The -180 case needs eulerZ to give back the signed angle; a value wrapped into 0 to 360
    // would read 180 and fail.
    EXPECT_FLOAT_EQ(door->transform()->eulerZ(), static_cast<float>(c.angel));
    // The largest distance over the whole run is compared, so a door that swung past its target
    // and came back would fail too, though its final angle is right.
    EXPECT_LE(farthest, std::abs(c.angel - c.start));  // never past the target
  }
}

TEST(Door, EachTurnTickWaitsThirtyMillisecondsOfRealTime) {
  GameHarness game;
  DoorScripts* door = Door("Angel", {0, 0}, 0, R"(, "angel": 90)");
  game.Frame();
  Time::SetTimeScale(0);  // the turn runs on real time, also while the game is paused
  door->Actived();
  EXPECT_EQ(door->_angelDoor, 1);
  // The first tick ran inside Actived, so the wait is counted from there: 0.029 s is just short of
  // the 0.03 s, and the next 0.002 s brings it to 0.031 s and lets the second tick through.
  game.Frame(0.029);
  EXPECT_EQ(door->_angelDoor, 1);
  game.Frame(0.002);
  EXPECT_EQ(door->_angelDoor, 2);
  // 88 ticks are left at this point, at least 2.64 s of waiting, so 3 s is enough but has little
  // to spare if the tick is made longer.
  game.Seconds(3);
  EXPECT_EQ(door->_angelDoor, 90);
  // The scale is set through a static call, so it is put back for the tests that follow. The
  // checks above are EXPECTs, which carry on after a failure, so this line is still reached.
  Time::SetTimeScale(1);
}

TEST(Door, SlideLandsOnPosEndAfterTenSecondsFastFirst) {
  GameHarness game;
  DoorScripts* door = Door("Move", {0, 1}, 0, R"(, "PosEnd": [4, 3])");
  game.Frame();
  EXPECT_EQ(door->posStart, Vector3(0, 1));
  door->Actived();
  game.Seconds(1);
  // easeOutExpo: about half the way after a tenth of the time.
  EXPECT_GT(door->transform()->position().x, 1.8f);
  // easeOutExpo covers 1 - 2^(-10t) of the way. At half the time that is 31/32, which puts x at
  // 3.875.
  game.Seconds(4);
  EXPECT_GT(door->transform()->position().x, 3.8f);
  // At 9.9 s the curve is still about 0.004 short of x = 4, so the exact comparison can tell it
  // from the end. Past 10 s the position must equal PosEnd exactly and the tween must be gone.
  game.Seconds(4.9);
  EXPECT_NE(door->transform()->position(), Vector3(4, 3));
  game.Seconds(0.15);
  EXPECT_EQ(door->transform()->position(), Vector3(4, 3));
  EXPECT_EQ(Tween::Count(door->gameObject()), 0);
}

TEST(Platform, ShuttlesFromTheFirstFrameAndCarriesWhatRestsOnIt) {
  GameHarness game;
  // A lift: from y 0 to y 3 in 2 s (speed 0.5), and back.
  DoorScripts* lift = Door("Platform", {0, 0}, 90, R"(, "PosEnd": [0, 3], "speed": 0.5)");
  // Turned by 90 degrees, the lift is 2.5 wide and 0.4 high, with its top at y = 0.2. The box's
  // underside starts at 0.25, just above it, so it settles at once and then rides along.
  GameObject* box = Instantiate(TestTemplate(R"({"name": "Box", "components": [
      {"type": "Rigidbody2D"}, {"type": "BoxCollider2D", "size": [0.5, 0.5]}]})"),
                                Vector3(0, 0.5f));
  float top = 0, bottom = 10, boxTop = 0;
  for (int frame = 0; frame < 8 * 60; ++frame) {
    game.Frame();
    const float y = lift->transform()->position().y;
    // The phase runs from 0 to 2 over 4 s: up to 1 the lift rises, beyond that it comes back. At 3
    // s it is 1.5, so the expected height is 3 x 0.5 = 1.5 on the way down.
    const float x = std::fmod(Time::time() * 0.5f, 2.0f);
    const float expected = 3 * (x <= 1 ? x : 2 - x);
    // It moves on the physics steps: at most one step (0.02 s at 1.5 units/s) behind.
    ASSERT_NEAR(y, expected, 0.031f) << "at " << Time::time() << " s";
    top = std::max(top, y);
    bottom = std::min(bottom, y);
    boxTop = std::max(boxTop, box->transform()->position().y);
  }
  EXPECT_GT(top, 2.95f);
  EXPECT_LT(bottom, 0.05f);
  EXPECT_EQ(lift->posStart, Vector3(0, 0));
  // The box rode up on it (the lift's top is 0.2 above its centre, the box's half size 0.25).
  EXPECT_GT(boxTop, 3.3f);
  lift->Actived();  // a platform moves anyway; its lever changes nothing
  EXPECT_EQ(Tween::Count(lift->gameObject()), 0);
}

TEST(Fan, PushesWorldUpOncePerColliderInside) {
  GameHarness game;
  // Two fans, the second turned on its side: both push world up.
  for (float turn : {0.0f, 90.0f}) {
    // The first fan covers x from -3 to 3. The second, lying on its side at x = 40, covers 20 to
    // 60, so the two don't overlap and a body feels one fan alone.
    Instantiate(TestTemplate(R"({"name": "Fan", "components": [
        {"type": "BoxCollider2D", "isTrigger": true, "size": [6, 40]},
        {"type": "AirScripts", "force": 10}]})"),
                Vector3(turn == 0 ? 0 : 40, 0), turn);
  }
  // With gravity off, the fan is the one force acting on these bodies, and with sleeping off a
  // body at rest can't drop out of the simulation before it is pushed.
  auto body = [](Vector2 at, int colliders) {
    std::string shapes = R"({"type": "CircleCollider2D", "radius": 0.2})";
    if (colliders == 2) shapes += R"(, {"type": "BoxCollider2D", "size": [0.3, 0.3]})";
    return Instantiate(TestTemplate(R"({"name": "B", "components": [
        {"type": "Rigidbody2D", "gravityScale": 0, "sleepingAllowed": false}, )" +
                                    shapes + "]}"),
                       Vector3(at))
        ->GetComponent<Rigidbody2D>();
  };
  Rigidbody2D* one = body({-1.5f, 0}, 1);
  Rigidbody2D* two = body({1.5f, 0}, 2);
  Rigidbody2D* sideways = body({40, 0}, 1);
  game.Seconds(0.5);
  // This must hold before the ratio is checked: with both speeds at 0, the comparison below would
  // pass with a tolerance of 0.
  ASSERT_GT(one->velocity().y, 3);
  EXPECT_NEAR(two->velocity().y, 2 * one->velocity().y, 0.02f * one->velocity().y);
  EXPECT_NEAR(sideways->velocity().y, one->velocity().y, 1e-3f);
  EXPECT_NEAR(sideways->velocity().x, 0, 1e-4f);
  EXPECT_NEAR(one->velocity().x, 0, 1e-4f);
}

TEST(Plank, LeavingTheBoundaryIsRemovedOneSecondLaterEvenIfItComesBack) {
  struct Case {
    const char* boundaryTag;
    bool comesBack;
    bool removed;
  };
  const std::vector<Case> cases = {
      {"Collider", false, true}, {"Collider", true, true}, {"Untagged", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.boundaryTag) + (c.comesBack ? ", comes back" : ""));
    GameHarness game;
    GameObject* bound = Instantiate(TestTemplate(R"({"name": "Bound", "components": [
        {"type": "BoxCollider2D", "isTrigger": true, "size": [10, 4]}]})"));
    bound->tag = c.boundaryTag;
    Collider2D* boundary = bound->GetComponent<Collider2D>();
    Ref<GameObject> plank = Instantiate(Assets::LoadTemplate("Plank"), Vector3(0, 1));
    auto* wood = plank->GetComponent<WoodScripts>();
    EXPECT_EQ(WoodScripts::instance, wood);
    game.Frame();
    EXPECT_EQ(wood->myBody->velocity(), Vector2(0, 0));
    // Before the first physics step nothing touches yet, so waiting straight away for the overlap
    // to end would succeed at once. The plank has to be seen inside first.
    ASSERT_TRUE(game.RunUntil([&] { return wood->myCollider->IsTouching(boundary); }, 1));
    ASSERT_TRUE(game.RunUntil([&] { return !wood->myCollider->IsTouching(boundary); }, 5));
    // It has just left (the notification came with the step that ended the overlap).
    if (c.comesBack) {
      // Gravity and speed are cleared before the move so that the plank stays at the centre.
      // Otherwise it would fall out again, and a second exit could be what removes it.
      wood->myBody->SetGravityScale(0);
      wood->myBody->SetVelocity({0, 0});
      wood->myBody->SetPosition({0, 0});
    }
    game.Seconds(0.9);
    ASSERT_TRUE(plank);
    if (c.comesBack) {
      EXPECT_TRUE(wood->myCollider->IsTouching(boundary));
    }
    game.Seconds(0.2);
    EXPECT_EQ(!plank, c.removed);
  }
}

TEST(GroundSensor, EnemiesFallingInCountOnceAndTheLastWinsAtOnce) {
  GameHarness game{{.scene = -1}};
  std::string error;
  ASSERT_TRUE(OpenLevel(game.session(), 1, error)) << error;
  game.Frame();
  ShootScripts* thrower = ShootScripts::instance;
  MainController* main = MainController::instance;
  ASSERT_NE(thrower, nullptr);
  ASSERT_NE(main, nullptr);
  // The list is taken once, before an enemy has fallen. Later passes use entries whose objects are
  // still alive, because a pass destroys just its own enemy.
  std::vector<EliminateScript*> enemies = FindObjectsOfType<EliminateScript>();
  ASSERT_FALSE(enemies.empty());
  ASSERT_EQ(thrower->_eliminateCount, static_cast<int>(enemies.size()));
  const float score0 = main->progress->Current();

  const Template* sensor = TestTemplate(R"({"name": "Sensor", "components": [
      {"type": "BoxCollider2D", "isTrigger": true, "size": [0.3, 0.3]},
      {"type": "GroundCollider2D"}]})");
  for (size_t i = 0; i < enemies.size(); ++i) {
    SCOPED_TRACE("enemy " + std::to_string(i));
    EliminateScript* enemy = enemies[i];
    Ref<GameObject> root = enemy->transform()->parent()->gameObject();
    // Two sensors around its body box: it still dies once.
    for (int k = 0; k < 2; ++k)
      Instantiate(sensor, enemy->transform()->position() + Vector3(0, 0.65f, 0));
    // The sensors appear around an enemy that may have come to rest, so its body is woken to make
    // sure that the next steps look at the new overlap.
    enemy->myBody->WakeUp();
    game.Frame();
    game.Frame();
    EXPECT_TRUE(enemy->isForce);
    EXPECT_EQ(thrower->_eliminateCount, static_cast<int>(enemies.size() - i - 1));
    EXPECT_EQ(thrower->_eliminateDestroy, static_cast<int>(i + 1));
    const bool last = i + 1 == enemies.size();
    // The last one wins in the frame it fell in, with no grenade thrown.
    EXPECT_EQ(main->isWin, last);
    const float points =
        1000.0f * (i + 1) +
        (last ? 1000.0f * (thrower->_GrenadeCount + thrower->_GrenadeCountHero) : 0);
    // The score is measured from score0 and adds up over the passes. With two enemies and three
    // grenades left between the two counts, it is 1000 after the first and 2000 + 3000 = 5000
    // after the second.
    EXPECT_FLOAT_EQ(main->progress->Current() - score0, points);
    ASSERT_TRUE(root);
    game.Seconds(0.55);
    EXPECT_FALSE(root);
  }
  game.Seconds(2);
  EXPECT_EQ(main->status, MainController::Status::Completed);
}

TEST(Mechanisms, LevelsWireLeversToDoorsThroughInstanceOverrides) {
  GameHarness game;
  // A level-like tree: a door and a lever wired to it, a drum made heavier.
  const Template* t = TestTemplate(R"({"name": "Level", "children": [
      {"template": "Door", "name": "Gate",
       "overrides": [{"type": "DoorScripts", "doorType": "Angel", "angel": 90}]},
      {"template": "Lever", "overrides": [{"type": "LeverScripts", "Door": "Gate"}]},
      {"template": "Drum", "overrides": [{"type": "Rigidbody2D", "mass": 4}]}]})");
  ASSERT_NE(t, nullptr);
  GameObject* level = Instantiate(t);
  auto* gate = level->transform()->Find("Gate")->gameObject()->GetComponent<DoorScripts>();
  ASSERT_NE(gate, nullptr);
  EXPECT_EQ(gate->type, DoorType::Angel);
  EXPECT_EQ(gate->angel, 90);
  EXPECT_EQ(
      level->transform()->Find("Lever")->gameObject()->GetComponent<LeverScripts>()->Door.get(),
      gate);
  EXPECT_FLOAT_EQ(
      level->transform()->Find("Drum")->gameObject()->GetComponent<Rigidbody2D>()->mass(), 4);
  // The template itself is untouched.
  EXPECT_EQ(Instantiate(Assets::LoadTemplate("Door"))->GetComponent<DoorScripts>()->type,
            DoorType::Move);

  struct Case {
    const char* json;
    const char* expected;
  };
  const Case errors[] = {
      {R"({"children": [{"template": "Drum", "overrides": [{"type": "DoorScripts"}]}]})",
       "/children/0/overrides/0/type: template 'Drum' has no DoorScripts on its root"},
      {R"({"overrides": [{"type": "Rigidbody2D"}]})", "/overrides: overrides need a \"template\""},
      {R"({"children": [{"template": "Lever",
           "overrides": [{"type": "LeverScripts", "Door": "Nowhere"}]}]})",
       "/children/0/overrides/0/Door: reference 'Nowhere' leads to no object"},
  };
  for (const Case& c : errors) {
    // The expected text is searched for inside the message, so wording around it may change. The
    // path at its start, such as /children/0/overrides/0/Door, must still lead to the faulty
    // value.
    std::string error = TemplateError(c.json);
    EXPECT_NE(error.find(c.expected), std::string::npos) << c.json << "\n  gave: " << error;
  }
}

TEST(Bound, ItsExitEndsTheFlyingState) {
  GameHarness game;
  GameState::Init();
  // Flying has to begin first: from the normal state the last check would pass even if the exit
  // did nothing. The handler is called directly, so no collider or physics step is needed.
  GameState::BeginFlying();
  Bound* bound = GameObject::Create("Bound")->AddComponent<Bound>();
  bound->OnTriggerExit();
  EXPECT_TRUE(GameState::IsNormal());
}
