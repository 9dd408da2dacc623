/*
 * Plays messages through a toast built from its template and checks the label, the animator's
 * "show" flag and the fade against real time. The fixture holds the toast with its label and
 * animator, and Watch turns a run of frames into a list of changes that a test compares with a
 * timetable. Two tests stop the game's clock and expect the toast to run on, so TearDown has to
 * set the time scale back to 1. The last test follows the static instance as toasts wake and are
 * destroyed.
 */
#include "feedback/toast.h"

#include <gtest/gtest.h>

#include "platform/anim/animator.h"
#include "platform/ui/ui.h"
#include "support/harness.h"

namespace {
// The toast as scenes lay it out, from its template.
class ToastTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const Template* t = Assets::LoadTemplate("Toast");
    ASSERT_NE(t, nullptr);
    toast = Instantiate(t)->GetComponent<Toast>();
    ASSERT_NE(toast, nullptr);
    game.Frame();
    label = toast->messageTransform->GetComponent<Text>();
    ASSERT_NE(label, nullptr);
    animator = toast->GetComponent<Animator>();
    ASSERT_NE(animator, nullptr);
  }
  void TearDown() override { Time::SetTimeScale(1); }

  // What the player sees change, frame by frame: a new message, or "show" going off.
  struct Change {
    double time;  // real seconds since the watch began
    std::string text;
    int fontSize;
    bool show;
  };
  // The list opens with the state at time 0, so a quiet watch returns one entry. Each frame is
  // compared with the last entry kept, by text and flag only: the font size is stored, but a
  // change of size alone adds nothing.
  std::vector<Change> Watch(double seconds) {
    const double start = Time::realtimeSinceStartupAsDouble();
    std::vector<Change> changes{{0, label->text, label->fontSize, animator->GetBool("show")}};
    while (Time::realtimeSinceStartupAsDouble() - start < seconds) {
      game.Frame();
      const Change now{Time::realtimeSinceStartupAsDouble() - start, label->text, label->fontSize,
                       animator->GetBool("show")};
      if (now.text != changes.back().text || now.show != changes.back().show)
        changes.push_back(now);
    }
    return changes;
  }

  GameHarness game;
  Toast* toast = nullptr;
  Text* label = nullptr;
  Animator* animator = nullptr;
};

TEST_F(ToastTest, QueuedToastsShowInOrderEachTakingTwiceItsTimeWhileTheGameIsPaused) {
  EXPECT_EQ(Toast::instance, toast);
  GameObject* panel = toast->transform()->GetChild(0)->gameObject();
  EXPECT_FALSE(panel->activeSelf()) << "nothing shows before the first toast";

  Time::SetTimeScale(0);
  const float pausedAt = Time::time();
  Toast::instance->ShowMessage("GRENADE  LOST", 1, 100);
  Toast::instance->ShowMessage("Not enough coins, please buy more.", 1, 30);
  Toast::instance->ShowMessage("Not enough item, please buy more.", 0.5f, 30);
  EXPECT_TRUE(toast->isShowing);
  EXPECT_TRUE(panel->activeSelf()) << "the toast's children are activated";
  EXPECT_EQ(toast->queue.size(), 2u);

  // Each message stays for its time and takes as long again to leave: 1 + 1, 1 + 1 and 0.5 + 0.5
  // seconds end at 5, so 5.2 sees the queue run dry.
  const std::vector<Change> changes = Watch(5.2);
  const struct {
    double time;
    const char* text;
    int fontSize;
    bool show;
  } expected[] = {
      {0, "GRENADE  LOST", 100, true},
      {1, "GRENADE  LOST", 100, false},
      {2, "Not enough coins, please buy more.", 30, true},
      {3, "Not enough coins, please buy more.", 30, false},
      {4, "Not enough item, please buy more.", 30, true},
      {4.5, "Not enough item, please buy more.", 30, false},
  };
  // Must stop the test on a mismatch, because the loop indexes expected by the size of changes.
  ASSERT_EQ(changes.size(), std::size(expected));
  for (size_t i = 0; i < changes.size(); ++i) {
    // Watch notices a change only at a frame's end, so one frame at 60 per second is allowed, plus
    // a little for rounding.
    EXPECT_NEAR(changes[i].time, expected[i].time, 1.0 / 60 + 1e-6) << i;
    EXPECT_EQ(changes[i].text, expected[i].text) << i;
    EXPECT_EQ(changes[i].fontSize, expected[i].fontSize) << i;
    EXPECT_EQ(changes[i].show, expected[i].show) << i;
  }
  EXPECT_FALSE(toast->isShowing) << "done after twice the last one's time";
  EXPECT_TRUE(toast->queue.empty());
  EXPECT_EQ(Time::time(), pausedAt) << "the game stayed paused throughout";
}

TEST_F(ToastTest, ShownThroughItsAnimatorInRealTimeThenFadedOut) {
  CanvasGroup* group = toast->GetComponent<CanvasGroup>();
  ASSERT_NE(group, nullptr);
  EXPECT_FLOAT_EQ(group->alpha, 0);
  Time::SetTimeScale(0);
  toast->ShowMessage("GRENADE  LOST", 1, 100);
  game.Seconds(0.5);
  EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Show"));
  EXPECT_FLOAT_EQ(group->alpha, 1) << "faded in while paused";
  game.Seconds(1);
  EXPECT_FLOAT_EQ(group->alpha, 0) << "faded out once its second passed";

  // A message asked for while one hides waits for it.
  toast->ShowMessage("Not enough rubies, please buy more.", 1, 30);
  // 1.5 of the first message's 2 seconds have gone, so the old text stays for another 0.5; waiting
  // 0.55 lands just past the handover.
  EXPECT_EQ(label->text, "GRENADE  LOST");
  game.Seconds(0.55);
  EXPECT_EQ(label->text, "Not enough rubies, please buy more.");
}

TEST_F(ToastTest, TheLatestToWakeIsTheInstanceUntilItIsDestroyed) {
  Toast* second = Instantiate(Assets::LoadTemplate("Toast"))->GetComponent<Toast>();
  EXPECT_EQ(Toast::instance, second);
  Destroy(toast->gameObject());
  game.Frame();
  EXPECT_EQ(Toast::instance, second) << "an older one dying leaves the instance alone";
  Destroy(second->gameObject());
  game.Frame();
  EXPECT_EQ(Toast::instance, nullptr);
}
}  // namespace
