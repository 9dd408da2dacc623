#include "ui/dialog_buttons.h"

#include <gtest/gtest.h>

#include <string>

#include "bridge/bridge.h"
#include "bridge/service_hooks.h"
#include "level/first_scene.h"
#include "platform/core/log.h"
#include "platform/core/scene_manager.h"
#include "platform/data/localization.h"
#include "platform/ui/ui.h"
#include "state/progress.h"
#include "support/harness.h"
#include "ui/complete_dialog.h"
#include "widgets/screen_fader.h"
#include "widgets/utils.h"

namespace {

struct Store : Tarnix::ICommunity {
  int opened = 0;
  void RateGame() override { ++opened; }
  void OpenFacebookTarnix() override {}
  void OpenInstagramTarnix() override {}
};

// One button on a canvas of its own, below any dialog, clear of the start screen's own buttons.
GameObject* MakeButton(const std::string& behaviour) {
  const Template* t = TestTemplate(R"({"name": "Hud", "components": [{"type": "Canvas"}],
    "children": [{"name": "B", "components": [
      {"type": "RectTransform", "anchoredPosition": [-500, 0], "sizeDelta": [120, 80]},
      {"type": "Image"}, {"type": "Button"}, )" +
                                   behaviour + R"(]}]})");
  return t ? Instantiate(t) : nullptr;
}

class DialogButtonsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Tarnix::ServiceHooks::Reset();
    std::string error;
    ASSERT_TRUE(SceneManager::LoadSceneNow(0, error)) << error;
    // The start scene goes on to the map by itself and asks to quit on the back key; these
    // buttons need a scene that stays and leaves the key to them.
    for (FirstSceneController* c : FindObjectsOfType<FirstSceneController>())
      Destroy(c->gameObject());
    controller =
        Instantiate(Assets::LoadTemplate("DialogController"))->GetComponent<DialogController>();
    game.Frame();
  }
  void TearDown() override { Tarnix::ServiceHooks::Reset(); }
  void TapAt(Vector2 at) {
    game.Press(at.x, at.y);
    game.Release(at.x, at.y);
  }
  void Tap(GameObject* root, const char* path) {
    Transform* t = root->transform()->Find(path);
    ASSERT_NE(t, nullptr) << path;
    TapAt(t->gameObject()->GetComponent<RectTransform>()->ScreenPosition());
  }

  GameHarness game;
  DialogController* controller = nullptr;
};

TEST_F(DialogButtonsTest, ButtonsOpenTheirDialogs) {
  struct Case {
    const char* behaviour;
    DialogType opens;
  };
  const Case cases[] = {
      {R"({"type": "ButtonPause"})", DialogType::Pause},
      {R"({"type": "ButtonOptions"})", DialogType::Option},
      {R"({"type": "ButtonOpenDialog", "dialogType": "Rate", "dialogShow": "OVER_CURRENT"})",
       DialogType::Rate},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.behaviour);
    GameObject* hud = MakeButton(c.behaviour);
    ASSERT_NE(hud, nullptr);
    game.Frame();  // the button starts listening
    Tap(hud, "B");
    EXPECT_TRUE(controller->IsDialogShowing(c.opens));
    controller->CloseCurrentDialog();
    game.Seconds(0.5);
    Time::SetTimeScale(1);
    Destroy(hud);
    game.Frame();
  }
}

TEST_F(DialogButtonsTest, PauseButtonReplacesTheCurrentDialog) {
  GameObject* hud = MakeButton(R"({"type": "ButtonPause"})");
  game.Frame();
  Ref<Dialog> first = controller->GetDialog(DialogType::Ok);
  controller->ShowDialog(first, DialogShow::REPLACE_CURRENT);
  game.Seconds(0.5);
  // The open dialog dims and blocks the screen, so the pause comes from code here, as from a
  // layout that keeps its pause button above dialogs.
  hud->transform()->Find("B")->gameObject()->GetComponent<ButtonPause>()->OnButtonClick();
  EXPECT_TRUE(controller->IsDialogShowing(DialogType::Pause));
  game.Seconds(0.5);
  // The replaced dialog waits out its hide animation in game time, which the pause stops; it
  // goes once the level runs again.
  EXPECT_TRUE(first);
  EXPECT_FALSE(first->isShowing);
  controller->CloseCurrentDialog();
  game.Seconds(0.5);
  EXPECT_FALSE(first);
}

TEST_F(DialogButtonsTest, RateButtonOpensTheStorePage) {
  Store store;
  Tarnix::ServiceHooks::community = &store;
  GameObject::Create("Bridge")->AddComponent<Tarnix::Bridge::BridgeController>();
  GameObject* hud = MakeButton(R"({"type": "ButtonRate"})");
  game.Frame();
  Tap(hud, "B");
  EXPECT_EQ(store.opened, 1);
  EXPECT_TRUE(CUtils::IsGameRated());
}

TEST_F(DialogButtonsTest, GotoSceneByClickOrKeyWhenNoDialogIsUp) {
  GameObject* hud = MakeButton(
      R"({"type": "ButtonGotoScene", "sceneIndex": 0, "useKeyCode": true, "keyCode": "escape"})");
  game.Frame();
  Ref<Dialog> d = controller->GetDialog(DialogType::Ok);
  controller->ShowDialog(d, DialogShow::REPLACE_CURRENT);
  game.Seconds(0.5);
  Ref<GameObject> marker = GameObject::Create("Marker");
  game.Key(KeyCode::Escape);  // closes the dialog instead
  game.Frame();
  EXPECT_TRUE(marker);
  game.Seconds(0.5);
  EXPECT_FALSE(d);

  Time::SetTimeScale(0);
  game.Key(KeyCode::Escape);
  game.Frame();
  EXPECT_FALSE(marker);  // the scene was loaded again
  EXPECT_EQ(Time::timeScale(), 1);

  // A key name nobody knows is a layout error.
  EXPECT_NE(TemplateError(R"({"components": [{"type": "ButtonGotoScene", "keyCode": "f13"}]})"),
            "");
  (void)hud;
}

TEST_F(DialogButtonsTest, ReplayAsksFirstThenReloadsAfterTheInterstitial) {
  auto* complete = static_cast<CompleteDialog*>(controller->GetDialog(DialogType::Complete));
  controller->ShowDialog(complete, DialogShow::REPLACE_CURRENT);
  game.Seconds(0.5);
  // A lost attempt: the replay button of the loss panel.
  auto* replay =
      complete->transform()->Find("Window/Fail/Replay")->gameObject()->GetComponent<ButtonReplay>();
  replay->showConfirmDialog = true;
  Ref<GameObject> marker = GameObject::Create("Marker");
  Tap(complete->gameObject(), "Window/Fail/Replay");
  ASSERT_TRUE(controller->IsDialogShowing(DialogType::YesNo));
  Ref<Dialog> confirm = controller->current;
  EXPECT_EQ(confirm->message->GetComponent<Text>()->text, "Do you want to replay the game ?");
  EXPECT_FALSE(complete->gameObject()->activeSelf());  // stacked under the question
  game.Seconds(0.5);
  Tap(confirm->gameObject(), "Window/Yes");    // no bridge: no interstitial, the replay is at once
  game.Seconds(ScreenFader::DURATION + 0.05);  // through the scene's fader
  EXPECT_FALSE(marker);
}

TEST_F(DialogButtonsTest, CompleteDialogShowsTheResultAndIgnoresTheBackKey) {
  struct Case {
    int stars;
    int score;
    bool win;
    const char* panel;
    const char* scoreText;
  };
  for (const Case& c :
       {Case{3, 12500, true, "Window/Complete", "12500"}, Case{0, 0, false, "Window/Fail", "0"}}) {
    SCOPED_TRACE(c.panel);
    auto* d = static_cast<CompleteDialog*>(controller->GetDialog(DialogType::Complete));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(CompleteDialog::instance, d);
    d->numStars = c.stars;
    d->score = c.score;
    d->isWin = c.win;
    controller->ShowDialog(d, DialogShow::REPLACE_CURRENT);
    game.Seconds(3);
    EXPECT_TRUE(d->transform()->Find(c.panel)->gameObject()->activeSelf());
    EXPECT_EQ(d->complete->activeSelf(), c.win);
    EXPECT_EQ(d->fail->activeSelf(), !c.win);
    EXPECT_EQ(d->scoreText->text, c.scoreText);
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(d->starHidden[i]->transform()->Find("Star")->gameObject()->activeSelf(),
                i < c.stars)
          << i;
    game.Key(KeyCode::Escape);
    game.Seconds(0.5);
    EXPECT_TRUE(controller->IsDialogShowing(DialogType::Complete));
    Ref<GameObject> obj = d->gameObject();
    controller->CloseCurrentDialog();
    game.Seconds(0.5);
    EXPECT_FALSE(obj);
  }
}

TEST_F(DialogButtonsTest, CompleteDialogMenuLeavesForTheMap) {
  auto* d = static_cast<CompleteDialog*>(controller->GetDialog(DialogType::Complete));
  controller->ShowDialog(d, DialogShow::REPLACE_CURRENT);
  game.Seconds(0.5);
  LogCapture log;
  Time::SetTimeScale(0);
  Tap(d->gameObject(), "Window/Fail/Menu");
  EXPECT_EQ(Time::timeScale(), 1);
  game.Seconds(ScreenFader::DURATION + 0.05);  // through the scene's fader
  EXPECT_TRUE(SceneManager::GetActiveSceneIndex() == 1 || log.Contains("no scene with index 1"));
}

}  // namespace
