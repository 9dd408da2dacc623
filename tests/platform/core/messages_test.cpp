/*
 * Checks that SendMessage reaches the Receivers on an object, counts them, and logs when nobody
 * listens. Each Receiver appends a value per call to its own list, so the test can read back what
 * arrived and in which order.
 */
#include "platform/core/messages.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "support/harness.h"

namespace {
class Receiver : public Component, public MessageReceiver {
 public:
  std::vector<float> got;
  Receiver* victim = nullptr;
  Receiver() {
    RegisterFloatCall("Set", [this](float v) { got.push_back(v); });
    RegisterCall("Ping", [this] { got.push_back(-1); });
    // A call that changes the object's components mid-walk.
    RegisterCall("Shuffle", [this] {
      got.push_back(-2);
      if (victim) Destroy(victim);
      gameObject()->AddComponent<Receiver>();
    });
  }
};

TEST(SendMessage, ReachesReceiversInOrderAndSaysWhenNobodyListens) {
  GameHarness game;
  GameObject* obj = GameObject::Create("Obj");
  auto* first = obj->AddComponent<Receiver>();
  auto* second = obj->AddComponent<Receiver>();
  EXPECT_EQ(SendMessage(obj, "Set", 0.5f), 2);
  EXPECT_EQ(SendMessage(obj, "Ping", 3.0f), 2);  // no float form: called without the value
  EXPECT_EQ(first->got, (std::vector<float>{0.5f, -1}));
  EXPECT_EQ(second->got, first->got);

  LogCapture log;
  EXPECT_EQ(SendMessage(obj, "Missing"), 0);
  EXPECT_EQ(SendMessage(obj, "Missing", SendMessageOptions::DontRequireReceiver), 0);
  // Only the first of the two sends logs, as DontRequireReceiver silences the other.
  EXPECT_EQ(log.Count("Missing"), 1);
  EXPECT_TRUE(HasReceiver(obj, "Set"));
  EXPECT_FALSE(HasReceiver(obj, "Missing"));

  obj->SetActive(false);
  EXPECT_EQ(SendMessage(obj, "Ping", SendMessageOptions::DontRequireReceiver), 0);
  obj->SetActive(true);

  // The walk covers the receivers present when it began, minus any destroyed meanwhile.
  first->victim = second;
  // The first receiver destroys the second and adds a third during the walk. Neither of those is
  // called, so the count is 1.
  EXPECT_EQ(SendMessage(obj, "Shuffle"), 1);
  EXPECT_EQ(second->got.back(), -1);
  game.Frame();
  // The first and the newly added receiver remain once the frame has removed the destroyed one.
  EXPECT_EQ(obj->GetComponents<Receiver>().size(), 2u);
}
}  // namespace
