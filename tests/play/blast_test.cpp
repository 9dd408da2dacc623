// Blasts stepped in a real world: what each blast reaches, the pushes, and the reactions in order.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/level_run.h"
#include "level/main_controller.h"
#include "platform/physics/collider2d.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigidbody2d.h"
#include "play/blast.h"
#include "play/enemy.h"
#include "play/grenade.h"
#include "play/props.h"
#include "play/score_number.h"
#include "play/thrower.h"
#include "support/harness.h"

namespace {
constexpr int kGrenadeMask = (1 << 0) | (1 << 13) | (1 << 14);

// A box object (a static one without a body); its collider is the object's own.
GameObject* Box(const std::string& name, Vector2 at, Vector2 size, const std::string& tag = "",
                bool body = true) {
  std::string json = R"({"name": ")" + name + R"(", "components": [)";
  if (body) json += R"({"type": "Rigidbody2D", "gravityScale": 0}, )";
  json += R"({"type": "BoxCollider2D", "size": [)" + std::to_string(size.x) + ", " +
          std::to_string(size.y) + "]}]}";
  GameObject* o = Instantiate(TestTemplate(json), Vector3(at));
  if (!tag.empty()) o->tag = tag;
  return o;
}
EliminateScript* Enemy(Vector2 at) {
  GameObject* root = Instantiate(Assets::LoadTemplate("Enemy"), Vector3(at));
  return root->GetComponentInChildren<EliminateScript>();
}
// A thrown grenade lying at `at`, its collider on.
GrenadeScripts* ThrownGrenade(Vector2 at, const std::string& name = "Grenade") {
  GameObject* o = Instantiate(TestTemplate(R"({"name": ")" + name + R"(", "tag": "Grenade",
      "components": [{"type": "Rigidbody2D", "gravityScale": 0},
                     {"type": "CircleCollider2D", "radius": 0.15},
                     {"type": "GrenadeScripts", "radius": 3,
                      "layer_taget": ["Default", "Held", "Holder"]}]})"),
                              Vector3(at));
  auto* g = o->GetComponent<GrenadeScripts>();
  // Let go as the thrower releases one: a grenade is made held, still and touching nothing.
  g->myBody->SetIsKinematic(false);
  g->myCollider->SetEnabled(true);
  g->shoot = g->isShoot = true;
  return g;
}
std::vector<Rigidbody2D*> Reached(Vector2 centre, bool magnet) {
  Physics2D::SyncTransforms();
  std::vector<Ref<Rigidbody2D>> list;
  Blast::Reach(centre, 3, kGrenadeMask, magnet, list);
  std::vector<Rigidbody2D*> out;
  for (auto& r : list)
    out.push_back(r.get());
  return out;
}
bool Has(const std::vector<Rigidbody2D*>& list, GameObject* o) {
  for (Rigidbody2D* b : list)
    if (b && b->gameObject() == o) return true;
  return false;
}

class BlastTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // As in the game scene: a blast still finds what an earlier blast of the frame broke.
    Physics2D::SetQueriesHitDestroying(true);
    score = GameObject::Create("Score")->AddComponent<ScoreNumber>();
    game.Frame();  // the counter starts (from 0) before any points come in
  }

  GameHarness game;
  ScoreNumber* score = nullptr;
};
}  // namespace

TEST(Blast, AWallHidesWhatIsBehindItUnlessTheWallHasTheSameName) {
  struct Case {
    const char* blocker;  // a tall static object between the centre and the crate; "" for none
    bool reached;
  } cases[] = {
      {"", true},         // in the open: seen
      {"Wall", false},    // every one of the five rays stops at the wall
      {"Crate B", true},  // the rays stop at an object of the crate's own name: that counts
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("blocker '") + c.blocker + "'");
    GameHarness game;
    if (*c.blocker) Box(c.blocker, {1.2f, 0}, {0.3f, 4}, "", false);
    GameObject* crate = Box("Crate B", {2.2f, 0}, {0.5f, 0.5f});
    EXPECT_EQ(Has(Reached({0, 0}, false), crate), c.reached);
  }
}

TEST(Blast, AMagnetLetsBombAndArrowBoxBlastsThroughButNotAGrenadeBlast) {
  enum class Kind { Grenade, Arrow, Bomb };
  for (Kind kind : {Kind::Grenade, Kind::Arrow, Kind::Bomb}) {
    SCOPED_TRACE(static_cast<int>(kind));
    GameHarness game;
    EliminateScript* enemy = Enemy({2, 0});
    // The booster's magnet on its head: a trigger around the whole figure, on a layer the
    // blasts' queries do not look at but the rays see.
    GameObject* magnet = Instantiate(TestTemplate(R"({"name": "Magnet", "tag": "Magnet",
        "layer": 1, "components": [{"type": "CircleCollider2D", "radius": 1.6,
        "isTrigger": true}]})"),
                                     Vector3{2, 0.6f, 0});
    magnet->transform()->SetParent(enemy->transform(), true);
    Physics2D::SyncTransforms();
    std::vector<Ref<Rigidbody2D>> list;
    if (kind == Kind::Grenade) {
      GrenadeScripts* g = ThrownGrenade({-0.2f, 0.5f});
      g->noboom();
      EXPECT_TRUE(g->effecteds.empty());
    } else if (kind == Kind::Arrow) {
      Blast::Arrow({-0.2f, 0.5f}, 3, kGrenadeMask, list);
    } else {
      Blast::Bomb({-0.2f, 0.5f}, 3, kGrenadeMask, list);
    }
    EXPECT_EQ(enemy->isForce, kind != Kind::Grenade);
    EXPECT_EQ(enemy->gameObject()->IsDestroying(), kind != Kind::Grenade);
  }
}

TEST(Blast, TheTagImpulseRisesToItsPeakAtHalfTheRadiusAndPullsBeyondIt) {
  const float R = 3, k = 100;
  struct Case {
    float distance;
    float expected;  // along +x
  } cases[] = {
      {0, 0}, {R / 4, k * R / 4 * 0.75f}, {R / 2, k * R / 4}, {R, 0}, {1.5f * R, -k * R * 0.75f}};
  for (const Case& c : cases) {
    const Vector2 v = Blast::TagImpulse({c.distance, 0}, k, R);
    EXPECT_NEAR(v.x, c.expected, 1e-3) << c.distance;
    EXPECT_FLOAT_EQ(v.y, 0);
  }
}

TEST_F(BlastTest, PushedPropsGetTheirTagStrengthAndALongPlankOutsideTheRadiusIsPulledIn) {
  // Drum at R/2 (k 100), wheel at R/2 (k 150), an untagged crate (never pushed), a plank whose
  // position lies at R + 1 while its length reaches into the circle (k 200, pulled).
  GameObject* drum = Box("Drum", {1.5f, 0}, {0.3f, 0.3f}, "Box Drum");
  GameObject* wheel = Box("Wheel", {0, 1.5f}, {0.3f, 0.3f}, "wheel");
  GameObject* crate = Box("Crate", {-1.5f, 0}, {0.3f, 0.3f});
  GameObject* plank = Box("Plank", {0, -4}, {0.2f, 4}, "Wood");
  for (GameObject* o : {drum, wheel, crate, plank})
    o->GetComponent<Rigidbody2D>()->SetMass(1);
  Physics2D::SyncTransforms();
  std::vector<Ref<Rigidbody2D>> list;
  Blast::Bomb({0, 0}, 3, kGrenadeMask, list);
  EXPECT_NEAR(drum->GetComponent<Rigidbody2D>()->velocity().x, 75, 0.01);
  EXPECT_NEAR(wheel->GetComponent<Rigidbody2D>()->velocity().y, 112.5, 0.01);
  EXPECT_FLOAT_EQ(crate->GetComponent<Rigidbody2D>()->velocity().magnitude(), 0);
  // d = (0, -4): 200 * (1 - 4/3) * -4 = +266.7 upward, toward the centre.
  EXPECT_NEAR(plank->GetComponent<Rigidbody2D>()->velocity().y, 800.0f / 3, 0.01);
  EXPECT_NEAR(drum->GetComponent<Rigidbody2D>()->velocity().y, 0, 1e-4);  // no torque, no lift
}

TEST_F(BlastTest, ANestedGrenadeBlastRunsFirstABonusBoxPaysTwiceAndAnEnemyDiesOnce) {
  // Query order is creation order: the bonus box, the second grenade, then the enemy. The outer
  // blast destroys the box, then sets off the grenade, whose blast still finds that box (it is
  // there until the end of the frame) and kills the enemy; the outer loop then sees it killed.
  GrenadeScripts* outer = ThrownGrenade({0, 0}, "Grenade A");
  GameObject* box = Box("Bonus", {1.2f, 0.8f}, {0.4f, 0.4f}, "StartBox");
  GrenadeScripts* inner = ThrownGrenade({1.5f, 0}, "Grenade B");
  EliminateScript* enemy = Enemy({2.4f, -0.5f});
  Physics2D::SyncTransforms();

  outer->noboom();
  EXPECT_TRUE(inner->exploded());
  EXPECT_TRUE(enemy->isForce);
  EXPECT_TRUE(box->IsDestroying());
  EXPECT_EQ(score->total(), 2000 + 2000 + 1000);
  // The nested blast ran inside the outer one; the outer grenade saw the enemy too.
  bool outerSawEnemy = false;
  for (auto& b : outer->effecteds)
    outerSawEnemy = outerSawEnemy || (b && b->gameObject() == enemy->gameObject());
  EXPECT_TRUE(outerSawEnemy);

  game.Frame();  // both destruction sequences end; the box and the enemy's body are gone
  EXPECT_EQ(GameObject::Find("Bonus"), nullptr);
  EXPECT_EQ(score->total(), 5000);
}

TEST_F(BlastTest, AGrenadeStillInTheHandIsLeftAloneAndTheFirstBlastCutsTheHeldLayers) {
  Physics2D::IgnoreLayerCollision(Blast::kHeldLayer, Blast::kHolderLayer, false);
  GrenadeScripts* outer = ThrownGrenade({0, 0}, "Grenade A");
  GrenadeScripts* held = ThrownGrenade({1, 0}, "Grenade B");
  held->isShoot = false;
  Physics2D::SyncTransforms();
  outer->noboom();
  EXPECT_FALSE(held->exploded());
  EXPECT_TRUE(Physics2D::GetIgnoreLayerCollision(Blast::kHeldLayer, Blast::kHolderLayer));
}

TEST_F(BlastTest, TheRocketKillsTheEnemiesInItsCircleWithoutASightTest) {
  EliminateScript* near = Enemy({1, 0});
  EliminateScript* far = Enemy({6, 0});
  Box("Wall", {0.5f, 0}, {0.2f, 4}, "", false);  // no sight test: the wall does not matter
  Physics2D::SyncTransforms();
  std::vector<Ref<Rigidbody2D>> list;
  std::vector<int> paid;
  Blast::Missile({0, 0}, 3, kGrenadeMask, list, [&](GameObject*, int s) { paid.push_back(s); });
  EXPECT_TRUE(near->gameObject()->IsDestroying());
  EXPECT_FALSE(far->gameObject()->IsDestroying());
  EXPECT_EQ(paid, std::vector<int>{1000});
}

TEST(Blast, TheRocketWinsWithAnEnemyLeftOutsideItsCircle) {
  GameHarness game;
  std::string error;
  ASSERT_TRUE(OpenLevel(game.session(), 26, error)) << error;  // two enemies, far apart
  game.Frame();
  ShootScripts* thrower = ShootScripts::instance;
  ASSERT_NE(thrower, nullptr);
  ASSERT_EQ(thrower->_eliminateCount, 2);
  auto enemies = FindObjectsOfType<EliminateScript>();
  ASSERT_EQ(enemies.size(), 2u);
  // By distance from the rocket's target, the origin: about 4.5 and 5.6.
  std::sort(enemies.begin(), enemies.end(), [](EliminateScript* a, EliminateScript* b) {
    return a->transform()->position().magnitude() < b->transform()->position().magnitude();
  });
  GameObject* near = enemies[0]->gameObject();
  GameObject* far = enemies[1]->gameObject();
  ASSERT_LT(near->transform()->position().magnitude(), 5);
  ASSERT_GT(far->transform()->position().magnitude(), 5);
  // A real rocket, flying to its target and blowing up there by its own sequence; its circle
  // reaches the near enemy only.
  const Template* rocket = Assets::LoadTemplate("Rocket");
  ASSERT_NE(rocket, nullptr);
  GameObject* flying = InstantiateTemplate(*rocket, nullptr);
  flying->transform()->SetPosition({-6, 4, 0});
  flying->GetComponent<MissileScripts>()->circle = 5;
  Ref<GameObject> nearRef(near), farRef(far);
  const LevelResult r = PlayThrows(game.session(), {}, 10);
  EXPECT_TRUE(r.won);
  EXPECT_TRUE(!nearRef || nearRef->IsDestroying()) << "the enemy inside the circle is knocked out";
  EXPECT_TRUE(farRef && !farRef->IsDestroying()) << "the one outside is left standing";
  // The rocket's sequence declares the win whatever was reached; the kills shown are the
  // remaining count.
  EXPECT_EQ(r.kills, 2);
}
