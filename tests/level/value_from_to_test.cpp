#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/messages.h"
#include "platform/core/scene.h"
#include "state/progress.h"
#include "support/harness.h"

namespace {
constexpr double kQuarter = 0.25;  // exact in binary, so the eased values can be compared

// The level intro's shape: a float step "Scale" and a plain "ChangeAlpha".
class IntroProbe : public Component, public MessageReceiver {
 public:
  std::vector<std::string> calls;
  std::vector<float> scales;
  IntroProbe() {
    RegisterFloatCall("Scale", [this](float a) {
      scales.push_back(a);
      calls.push_back("Scale");
    });
    RegisterCall("ChangeAlpha", [this] { calls.push_back("ChangeAlpha"); });
  }
};

TEST(ValueFromTo, CallsTheNamedMethodsInRealTimeWhileTheGameIsPaused) {
  GameHarness game;
  auto* intro = GameObject::Create("Intro")->AddComponent<IntroProbe>();
  Time::SetTimeScale(0);
  LevelController::ValueFromTo(intro, 1, 2, 3, "Scale", "ChangeAlpha", "easeInCubic");
  for (int i = 0; i < 11; ++i)
    game.Frame(kQuarter);
  EXPECT_EQ(intro->scales.size(), 11u);
  EXPECT_FLOAT_EQ(intro->scales[5], 1 + Ease(EaseType::EaseInCubic, 0.5f));
  EXPECT_EQ(std::count(intro->calls.begin(), intro->calls.end(), "ChangeAlpha"), 0);
  game.Frame(kQuarter);
  game.Seconds(1);
  ASSERT_EQ(intro->scales.size(), 12u);
  EXPECT_EQ(intro->scales.back(), 2);
  // The completion comes once, after the last step.
  ASSERT_EQ(intro->calls.size(), 13u);
  EXPECT_EQ(intro->calls.back(), "ChangeAlpha");
}

// Like a message, the call reaches every component of the target's object that takes it, and a
// float step reaches a method without an argument too ("ShowLevel" steps ChangeAlpha).
TEST(ValueFromTo, ReachesEveryReceiverOnTheObjectAndPlainMethods) {
  class Plain : public Component {};
  GameHarness game;
  GameObject* obj = GameObject::Create("Intro");
  obj->AddComponent<Plain>();
  auto* a = obj->AddComponent<IntroProbe>();
  auto* b = obj->AddComponent<IntroProbe>();
  LevelController::ValueFromTo(obj, 0, 1, 1, "ChangeAlpha", EaseType::EaseInCubic);
  for (int i = 0; i < 4; ++i)
    game.Frame(kQuarter);
  EXPECT_EQ(a->calls, std::vector<std::string>(4, "ChangeAlpha"));
  EXPECT_EQ(b->calls, a->calls);
}

TEST(ValueFromTo, AnUnknownNameLogsOnceAndTheTweenStillCompletes) {
  GameHarness game;
  auto* intro = GameObject::Create("Intro")->AddComponent<IntroProbe>();
  LogCapture log;
  TweenId id = LevelController::ValueFromTo(intro, 1, 0.56f, 1, "ColorBG", "ChangeAlpha",
                                            EaseType::EaseInOutQuad);
  game.Seconds(0.5);
  EXPECT_TRUE(Tween::IsRunning(id));
  game.Seconds(0.6);
  EXPECT_EQ(log.Count("ColorBG"), 1);
  EXPECT_EQ(intro->calls, std::vector<std::string>{"ChangeAlpha"});
  EXPECT_FALSE(Tween::IsRunning(id));
}

}  // namespace
