#include "platform/core/tween.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/scene.h"
#include "support/harness.h"

namespace {
// Frames of a quarter second are exact in binary, so progress is exact and eased values can be
// compared with what the curve gives.
constexpr double kQuarter = 0.25;

GameObject* At(const char* name, Vector3 position) {
  GameObject* obj = GameObject::Create(name);
  obj->transform()->SetPosition(position);
  return obj;
}

TEST(Tween, RealTimeTweenFinishesWhileTimeScaleIsZeroAndGameTimeTweenWaits) {
  GameHarness game;
  GameObject* real = At("Real", {});
  GameObject* scaled = At("Scaled", {});
  int realDone = 0, scaledDone = 0;
  Tween::MoveTo(real, {2, 0, 0}, 1, {.ignoreTimeScale = true, .onComplete = [&] { ++realDone; }});
  Tween::MoveTo(scaled, {2, 0, 0}, 1, {.onComplete = [&] { ++scaledDone; }});
  Time::SetTimeScale(0);
  game.Seconds(1.5);
  EXPECT_EQ(real->transform()->position(), Vector3(2, 0, 0));
  EXPECT_EQ(realDone, 1);
  EXPECT_EQ(scaled->transform()->position(), Vector3(0, 0, 0));
  EXPECT_EQ(scaledDone, 0);

  // Half speed: the game-time tween needs two real seconds.
  Time::SetTimeScale(0.5f);
  game.Seconds(1.5);
  EXPECT_EQ(scaledDone, 0);
  game.Seconds(0.5);
  EXPECT_EQ(scaled->transform()->position(), Vector3(2, 0, 0));
  EXPECT_EQ(scaledDone, 1);
}

// Each kind of tween reaches exactly its target on the frame its time is up, not a frame before,
// completes once, and stays there.
TEST(Tween, LandsExactlyOnTargetWhenTimeIsUp) {
  struct Case {
    const char* name;
    std::function<void(GameObject*, TweenOptions)> start;
    std::function<Vector3(GameObject*)> read;
    Vector3 target;
  };
  auto position = [](GameObject* o) { return o->transform()->position(); };
  auto local = [](GameObject* o) { return o->transform()->localPosition(); };
  auto scale = [](GameObject* o) { return o->transform()->localScale(); };
  auto angle = [](GameObject* o) { return Vector3(o->transform()->eulerZ(), 0, 0); };
  const std::vector<Case> cases = {
      {"MoveTo",
       [](GameObject* o, TweenOptions op) {
         Tween::MoveTo(o, {1.3f, -2.7f, 0.1f}, 0.7f, op);
       },
       position,
       {1.3f, -2.7f, 0.1f}},
      {"MoveTo local",
       [](GameObject* o, TweenOptions op) {
         op.isLocal = true;
         Tween::MoveTo(o, {0.3f, 0.9f, 0}, 0.7f, op);
       },
       local,
       {0.3f, 0.9f, 0}},
      {"MoveBy",
       [](GameObject* o, TweenOptions op) {
         Tween::MoveBy(o, {0.1f, 0.2f, 0}, 0.7f, op);
       },
       position, Vector3(0.5f, 0.5f, 0) + Vector3(0.1f, 0.2f, 0)},
      {"ScaleTo",
       [](GameObject* o, TweenOptions op) {
         Tween::ScaleTo(o, {0.6f, 0.6f, 0.6f}, 0.7f, op);
       },
       scale,
       {0.6f, 0.6f, 0.6f}},
      // The short way from 170 degrees to -170 crosses 180, and lands on -170, not on 190.
      {"RotateTo",
       [](GameObject* o, TweenOptions op) { Tween::RotateTo(o, -170, 0.7f, op); },
       angle,
       {-170, 0, 0}},
      {"RotateBy",
       [](GameObject* o, TweenOptions op) { Tween::RotateBy(o, 720.3f, 0.7f, op); },
       angle,
       {170 + 720.3f, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameHarness game;
    GameObject* parent = At("Parent", {5, 5, 0});
    parent->transform()->SetEulerZ(30);
    GameObject* obj = At("Obj", {0.5f, 0.5f, 0});
    obj->transform()->SetEulerZ(170);
    if (std::string(c.name) == "MoveTo local") obj->transform()->SetParent(parent->transform());
    int completed = 0;
    c.start(obj, {.ease = EaseType::EaseInOutQuad, .onComplete = [&] { ++completed; }});
    // 0.7 s is 42 frames of 1/60 s.
    game.Frames(41);
    EXPECT_NE(c.read(obj), c.target);
    EXPECT_EQ(Tween::Count(obj), 1);
    EXPECT_EQ(completed, 0);
    game.Frame();
    EXPECT_EQ(c.read(obj), c.target);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(Tween::Count(obj), 0);
    game.Frames(10);
    EXPECT_EQ(c.read(obj), c.target);
    EXPECT_EQ(completed, 1);
  }
}

TEST(Tween, RotateToTakesTheShortWayRound) {
  GameHarness game;
  GameObject* obj = At("Obj", {});
  obj->transform()->SetEulerZ(170);
  Tween::RotateTo(obj, -170, 1);
  game.Frame(kQuarter);
  game.Frame(kQuarter);
  EXPECT_FLOAT_EQ(obj->transform()->eulerZ(), 180);
}

TEST(Tween, PathMoveAtASpeedGoesThroughEveryPointAtAnEvenPace) {
  GameHarness game;
  GameObject* obj = At("Obj", {});
  int done = 0;
  // 3 + 4 = 7 units at 3.5 units a second: two seconds.
  Tween::MoveAlongPath(obj, {{3, 0, 0}, {3, 4, 0}}, 99,
                       {.speed = 3.5f, .onComplete = [&] { ++done; }});
  for (int i = 0; i < 4; ++i)
    game.Frame(kQuarter);
  EXPECT_EQ(obj->transform()->position(), Vector3(3, 0.5f, 0));
  for (int i = 0; i < 3; ++i)
    game.Frame(kQuarter);
  EXPECT_EQ(done, 0);
  game.Frame(kQuarter);
  EXPECT_EQ(obj->transform()->position(), Vector3(3, 4, 0));
  EXPECT_EQ(done, 1);
}

TEST(Tween, DelayHoldsTheTweenAndItStartsFromWhereTheObjectIsThen) {
  GameHarness game;
  GameObject* obj = At("Obj", {});
  int started = 0;
  Tween::MoveTo(obj, {4, 0, 0}, 0.5f, {.delay = 0.5f, .onStart = [&] { ++started; }});
  game.Frame(kQuarter);
  obj->transform()->SetPosition({2, 0, 0});  // moved by something else meanwhile
  game.Frame(kQuarter);
  EXPECT_EQ(started, 1);  // began on the frame the delay ran out, with no progress yet
  EXPECT_EQ(obj->transform()->position(), Vector3(2, 0, 0));
  game.Frame(kQuarter);
  EXPECT_EQ(obj->transform()->position(), Vector3(3, 0, 0));
  game.Frame(kQuarter);
  EXPECT_EQ(obj->transform()->position(), Vector3(4, 0, 0));
  EXPECT_EQ(started, 1);
}

TEST(Tween, EaseShapesTheWay) {
  for (EaseType type : {EaseType::Linear, EaseType::EaseInCubic, EaseType::EaseInOutQuad,
                        EaseType::EaseOutExpo, EaseType::EaseOutBack}) {
    SCOPED_TRACE(std::string(EaseTypeName(type)));
    GameHarness game;
    GameObject* obj = At("Obj", {});
    std::vector<float> values;
    Tween::ValueTo(obj, 2, 10, 1, [&](float v) { values.push_back(v); }, {.ease = type});
    for (int i = 0; i < 4; ++i)
      game.Frame(kQuarter);
    ASSERT_EQ(values.size(), 4u);
    EXPECT_FLOAT_EQ(values[0], 2 + 8 * Ease(type, 0.25f));
    EXPECT_FLOAT_EQ(values[1], 2 + 8 * Ease(type, 0.5f));
    EXPECT_EQ(values[3], 10);
  }
}

TEST(Tween, LoopsRunUntilStoppedAndNeverComplete) {
  struct Case {
    LoopType loop;
    std::vector<float> values;  // one per quarter-second frame over a one-second linear run
  };
  const std::vector<Case> cases = {
      {LoopType::loop, {0.25f, 0.5f, 0.75f, 0, 0.25f, 0.5f, 0.75f, 0, 0.25f}},
      {LoopType::pingPong, {0.25f, 0.5f, 0.75f, 1, 0.75f, 0.5f, 0.25f, 0, 0.25f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.loop));
    GameHarness game;
    GameObject* obj = At("Obj", {});
    std::vector<float> values;
    int completed = 0;
    TweenId id = Tween::ValueTo(obj, 0, 1, 1, [&](float v) { values.push_back(v); },
                                {.loopType = c.loop, .onComplete = [&] { ++completed; }});
    for (size_t i = 0; i < c.values.size(); ++i)
      game.Frame(kQuarter);
    EXPECT_EQ(values, c.values);
    EXPECT_TRUE(Tween::IsRunning(id));
    Tween::Stop(id);
    game.Frame(kQuarter);
    EXPECT_EQ(values.size(), c.values.size());
    EXPECT_EQ(completed, 0);
    EXPECT_EQ(Tween::Count(obj), 0);
  }
}

// Whether the object or the component that owns the tween goes, the tween goes with it, calling
// nothing more, not even on the frame of the Destroy call.
TEST(Tween, DiesWithItsTargetOrOwner) {
  class Owner : public Component {};
  for (bool destroyObject : {true, false}) {
    SCOPED_TRACE(destroyObject ? "object destroyed" : "owning component destroyed");
    GameHarness game;
    GameObject* obj = At("Obj", {});
    auto* owner = obj->AddComponent<Owner>();
    int updates = 0, completed = 0;
    Object* tweenOwner = destroyObject ? static_cast<Object*>(obj) : owner;
    TweenId id = Tween::ValueTo(tweenOwner, 0, 1, 1, [&](float) { ++updates; },
                                {.onComplete = [&] { ++completed; }});
    game.Frame(kQuarter);
    EXPECT_EQ(updates, 1);
    Destroy(tweenOwner);
    EXPECT_FALSE(Tween::IsRunning(id));
    game.Frame(kQuarter);
    game.Seconds(2);
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(completed, 0);
    if (!destroyObject) {
      EXPECT_EQ(Tween::Count(obj), 0);
    }
  }
}

TEST(Tween, HoldsWhileItsObjectIsInactive) {
  GameHarness game;
  GameObject* obj = At("Obj", {});
  Tween::MoveTo(obj, {4, 0, 0}, 1);
  game.Frame(kQuarter);
  obj->SetActive(false);
  game.Seconds(3);
  EXPECT_EQ(obj->transform()->position(), Vector3(1, 0, 0));
  obj->SetActive(true);
  game.Frame(kQuarter);
  EXPECT_EQ(obj->transform()->position(), Vector3(2, 0, 0));
}

TEST(Tween, ShakeStaysWithinItsAmountAndReturnsToRest) {
  GameHarness game;
  const Vector3 rest{3, 4, -10};
  GameObject* cam = At("Camera", rest);
  Tween::ShakePosition(cam, {0.5f, 0.5f, 0}, 0.8f);
  int offRest = 0;
  for (int i = 0; i < 47; ++i) {
    game.Frame();
    Vector3 p = cam->transform()->position();
    EXPECT_LE(std::fabs(p.x - rest.x), 0.5f);
    EXPECT_LE(std::fabs(p.y - rest.y), 0.5f);
    EXPECT_EQ(p.z, rest.z);
    if (p != rest) ++offRest;
  }
  EXPECT_GT(offRest, 40);
  game.Frame();
  EXPECT_EQ(cam->transform()->position(), rest);
  EXPECT_EQ(Tween::Count(cam), 0);
}

// Two blasts in one frame shake the camera twice over; however shakes replace or stop each
// other, the camera ends where it was.
TEST(Tween, ShakesOverShakesAndStoppedShakesLeaveTheObjectAtRest) {
  GameHarness game;
  const Vector3 rest{0, 0, -10};
  GameObject* cam = At("Camera", rest);
  Tween::ShakePosition(cam, Vector3::one(), 1);
  game.Frames(10);
  ASSERT_NE(cam->transform()->position(), rest);
  Tween::ShakePosition(cam, Vector3::one() * 0.05f, 0.8f);
  Tween::ShakePosition(cam, Vector3::one() * 0.05f, 0.8f);
  game.Frame();
  EXPECT_EQ(Tween::Count(cam, TweenType::Shake), 1);
  game.Seconds(1);
  EXPECT_EQ(cam->transform()->position(), rest);

  Tween::ShakePosition(cam, Vector3::one(), 1);
  game.Frames(5);
  Tween::Stop(cam);
  EXPECT_EQ(cam->transform()->position(), rest);
}

TEST(Tween, ShakeRepeatsWithTheSameSeed) {
  auto run = [] {
    GameHarness game;
    Random::InitState(42);
    GameObject* cam = At("Camera", {});
    Tween::ShakePosition(cam, Vector3::one(), 0.5f);
    std::vector<float> xs;
    for (int i = 0; i < 20; ++i) {
      game.Frame();
      xs.push_back(cam->transform()->position().x);
    }
    return xs;
  };
  EXPECT_EQ(run(), run());
}

// A move begun on an object that is already moving takes over; value tweens run side by side;
// a move still in its delay leaves the running one alone until it begins.
TEST(Tween, NewerTweenOfTheSameKindReplacesTheOlder) {
  GameHarness game;
  GameObject* obj = At("Obj", {});
  int firstDone = 0, secondDone = 0, values = 0;
  Tween::MoveTo(obj, {-4, 0, 0}, 1, {.onComplete = [&] { ++firstDone; }});
  Tween::MoveTo(obj, {0, 4, 0}, 0.5f, {.delay = 0.5f, .onComplete = [&] { ++secondDone; }});
  Tween::ValueTo(obj, 0, 1, 1, [&](float) { ++values; });
  Tween::ValueTo(obj, 0, 1, 1, [&](float) { ++values; });
  Tween::ScaleTo(obj, {2, 2, 2}, 1);
  game.Frame(kQuarter);
  EXPECT_EQ(obj->transform()->position(), Vector3(-1, 0, 0));
  EXPECT_EQ(Tween::Count(obj, TweenType::Move), 2);
  game.Frame(kQuarter);  // the second move begins at (-2, 0) and the first stops
  EXPECT_EQ(Tween::Count(obj, TweenType::Move), 1);
  EXPECT_EQ(Tween::Count(obj), 4);
  game.Frame(kQuarter);
  game.Frame(kQuarter);
  EXPECT_EQ(obj->transform()->position(), Vector3(0, 4, 0));
  EXPECT_EQ(obj->transform()->localScale(), Vector3(2, 2, 2));
  EXPECT_EQ(firstDone, 0);
  EXPECT_EQ(secondDone, 1);
  EXPECT_EQ(values, 8);
}

// Starts a tween from Update, to see on which frame it first moves.
class Starter : public Component {
 public:
  bool go = false;
  std::vector<float> values;
  void Update() override {
    if (!go) return;
    go = false;
    Tween::ValueTo(this, 0, 1, 1, [this](float v) { values.push_back(v); });
  }
};

TEST(Tween, StartedDuringAFrameFirstMovesOnTheNext) {
  GameHarness game;
  auto* starter = GameObject::Create("Starter")->AddComponent<Starter>();
  game.Frame(kQuarter);
  starter->go = true;
  game.Frame(kQuarter);
  EXPECT_TRUE(starter->values.empty());
  game.Frame(kQuarter);
  EXPECT_EQ(starter->values, std::vector<float>{0.25f});
}

TEST(Tween, CallbacksMayStartAndStopTweens) {
  GameHarness game;
  GameObject* obj = At("Obj", {});
  GameObject* other = At("Other", {});
  int chainDone = 0, selfStopped = 0;
  // A move that starts the next leg when it ends.
  Tween::MoveTo(obj, {1, 0, 0}, 0.5f, {.onComplete = [&] {
                  Tween::MoveTo(obj, {1, 1, 0}, 0.5f, {.onComplete = [&] { ++chainDone; }});
                }});
  // A value tween that stops itself and another object's tweens, and starts new ones, from
  // inside its step: the pass must not trip over the list changing under it.
  TweenId self = 0;
  self = Tween::ValueTo(other, 0, 1, 1, [&](float) {
    ++selfStopped;
    Tween::Stop(self);
    Tween::Stop(obj, TweenType::Scale);
    for (int i = 0; i < 50; ++i)
      Tween::ValueTo(other, 0, 1, 0.25f, [](float) {});
  });
  Tween::ScaleTo(obj, {3, 3, 3}, 1);
  game.Frame(kQuarter);
  EXPECT_EQ(selfStopped, 1);
  EXPECT_EQ(Tween::Count(obj, TweenType::Scale), 0);
  EXPECT_EQ(Tween::Count(other), 50);
  game.Frame(kQuarter);  // the first leg ends; the second is started from its completion
  EXPECT_EQ(obj->transform()->position(), Vector3(1, 0, 0));
  game.Frame(kQuarter);
  EXPECT_EQ(obj->transform()->position(), Vector3(1, 0.5f, 0));
  EXPECT_EQ(Tween::Count(other), 0);
  game.Frame(kQuarter);
  EXPECT_EQ(obj->transform()->position(), Vector3(1, 1, 0));
  EXPECT_EQ(chainDone, 1);
  EXPECT_EQ(selfStopped, 1);
}

TEST(Tween, CompletionMayDestroyItsOwnObject) {
  GameHarness game;
  GameObject* coin = At("Coin", {});
  Ref<GameObject> ref = coin;
  int done = 0;
  Tween::MoveTo(coin, {1, 1, 0}, 0.5f, {.onComplete = [&] {
                  ++done;
                  Destroy(coin);
                }});
  Tween::ScaleTo(coin, {0.6f, 0.6f, 0.6f}, 1);
  game.Seconds(2);
  EXPECT_EQ(done, 1);
  EXPECT_FALSE(ref);
}

TEST(Tween, ZeroTimeLandsOnTheNextFrameAndNoObjectStartsNothing) {
  GameHarness game;
  GameObject* obj = At("Obj", {});
  int done = 0;
  Tween::MoveTo(obj, {5, 5, 0}, 0, {.onComplete = [&] { ++done; }});
  game.Frame();
  EXPECT_EQ(obj->transform()->position(), Vector3(5, 5, 0));
  EXPECT_EQ(done, 1);

  LogCapture log;
  EXPECT_EQ(Tween::MoveTo(nullptr, {}, 1), 0u);
  EXPECT_EQ(log.Count("TWEEN:"), 1);
}
}  // namespace
