#include "widgets/dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bridge/bridge.h"
#include "bridge/service_hooks.h"
#include "level/first_scene.h"
#include "platform/anim/animator.h"
#include "platform/audio/audio.h"
#include "platform/core/application.h"
#include "platform/core/log.h"
#include "platform/core/scene_manager.h"
#include "platform/data/localization.h"
#include "platform/ui/ui.h"
#include "state/progress.h"
#include "support/harness.h"
#include "widgets/screen_fader.h"
#include "widgets/utils.h"

namespace {

// An ad mediation whose interstitial stays up until the test closes it.
struct HeldInterstitial : Tarnix::IAdsMediation, Tarnix::ICommunity {
  CallbackEvent pending;
  int shown = 0;
  int storePage = 0;
  bool ShowIntersitial(bool, CallbackEvent onClosed) override {
    ++shown;
    pending = onClosed;
    return true;
  }
  bool ShowRewarded(CallbackEvent, CallbackEvent) override { return false; }
  void SetHideBanner(bool) override {}
  void CallShowBanner() override {}
  void HideBanner() override {}
  void RateGame() override { ++storePage; }
  void OpenFacebookTarnix() override {}
  void OpenInstagramTarnix() override {}
  void CloseAd() {
    CallbackEvent e = pending;
    pending = {};
    e.Invoke();
  }
};

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Tarnix::ServiceHooks::Reset();
    const Template* t = Assets::LoadTemplate("DialogController");
    ASSERT_NE(t, nullptr);
    controller = Instantiate(t)->GetComponent<DialogController>();
    ASSERT_NE(controller, nullptr);
    ASSERT_EQ(DialogController::instance, controller);
    game.Frame();
  }
  void TearDown() override { Tarnix::ServiceHooks::Reset(); }

  Dialog* Show(DialogType type, DialogShow mode) {
    Dialog* d = controller->GetDialog(type);
    controller->ShowDialog(d, mode);
    return d;
  }
  // Long enough for a show or a hide animation to finish.
  void Settle() { game.Seconds(0.5); }
  const std::vector<Ref<Dialog>>& Stack() const { return controller->dialogs; }
  // Presses and releases the pointer on the centre of a dialog's element.
  void Tap(Dialog* d, const char* path) {
    Transform* t = d->transform()->Find(path);
    ASSERT_NE(t, nullptr) << path;
    const Vector2 at = t->gameObject()->GetComponent<RectTransform>()->ScreenPosition();
    game.Press(at.x, at.y);
    game.Release(at.x, at.y);
  }
  void InstallBridge() {
    GameObject::Create("Bridge")->AddComponent<Tarnix::Bridge::BridgeController>();
    Tarnix::ServiceHooks::mediation = &ads;
    Tarnix::ServiceHooks::community = &ads;
    LevelController::SetUnlockLevel(2);  // above levelAllowADS: interstitials may show
  }

  GameHarness game;
  DialogController* controller = nullptr;
  HeldInterstitial ads;
};

TEST_F(DialogTest, EveryTemplateIsADialogThatOpensAndRestsInIdle) {
  for (DialogType type : {DialogType::QuitGame, DialogType::Pause, DialogType::YesNo,
                          DialogType::Ok, DialogType::Complete, DialogType::Rate,
                          DialogType::Option, DialogType::Shop, DialogType::MyLevels}) {
    SCOPED_TRACE(EnumNames<DialogType>::names[static_cast<int>(type)]);
    Ref<Dialog> d = Show(type, DialogShow::REPLACE_CURRENT);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->dialogType, type);
    EXPECT_TRUE(d->isShowing);
    EXPECT_EQ(controller->current.get(), d.get());
    game.Frame();
    EXPECT_EQ(d->anim->GetCurrentAnimatorStateInfo(0).name, "show");
    Settle();
    EXPECT_TRUE(d->IsIdle());
    EXPECT_EQ(d->info, "Idle");
    controller->CloseCurrentDialog();
    Settle();
    EXPECT_FALSE(d);
  }
  EXPECT_FALSE(controller->IsDialogShowing());
  // A type the scene has no template for makes nothing.
  LogCapture log;
  EXPECT_EQ(controller->GetDialog(DialogType::Settings), nullptr);
  EXPECT_TRUE(log.Contains("no dialog template for type 2"));
  controller->ShowDialog(DialogType::Settings, DialogShow::REPLACE_CURRENT);
  EXPECT_FALSE(controller->IsDialogShowing());
}

// What each mode does with a settled current dialog A when B is shown.
TEST_F(DialogTest, ShowModesAgainstACurrentDialog) {
  struct Case {
    DialogShow mode;
    bool bShown, aActive, aShowing, aAliveAfter, bPushed;
  };
  const Case cases[] = {
      {DialogShow::DONT_SHOW_IF_OTHERS_SHOWING, false, true, true, true, false},
      {DialogShow::REPLACE_CURRENT, true, true, false, false, true},
      {DialogShow::STACK, true, false, false, true, true},
      {DialogShow::SHOW_PREVIOUS, true, true, true, true, false},
      {DialogShow::OVER_CURRENT, true, true, true, true, true},
      {DialogShow::NOT_REPLACE_CURRENT, true, true, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(EnumNames<DialogShow>::names[static_cast<int>(c.mode)]);
    controller->dialogs.clear();
    controller->current = nullptr;
    Ref<Dialog> a = Show(DialogType::Ok, DialogShow::REPLACE_CURRENT);
    Settle();
    Ref<Dialog> b = Show(DialogType::YesNo, c.mode);
    game.Frame();
    EXPECT_EQ(a->gameObject()->activeSelf(), c.aActive);
    EXPECT_EQ(a->isShowing, c.aShowing);
    EXPECT_EQ(bool(b), c.bShown);
    EXPECT_EQ(controller->current.get(), c.bShown ? b.get() : a.get());
    EXPECT_EQ(Stack().size(), c.bPushed ? 2u : 1u);
    if (c.bShown) {
      EXPECT_TRUE(b->isShowing);
    }
    Settle();
    EXPECT_EQ(bool(a), c.aAliveAfter);
    for (Ref<Dialog> d : {a, b})
      if (d) Destroy(d->gameObject());
    game.Frame();
  }
  // With no current dialog, "don't show if others are showing" shows as usual.
  controller->dialogs.clear();
  Ref<Dialog> d = Show(DialogType::Ok, DialogShow::DONT_SHOW_IF_OTHERS_SHOWING);
  EXPECT_TRUE(d && d->isShowing);
  EXPECT_EQ(Stack().size(), 1u);
}

TEST_F(DialogTest, LayoutButtonFormDestroysTheNewDialogWhileAnotherIsCurrent) {
  Ref<Dialog> a = Show(DialogType::Pause, DialogShow::REPLACE_CURRENT);
  const size_t before = AllGameObjects().size();
  SendMessage(controller->gameObject(), "ShowDialog", static_cast<float>(DialogType::Option));
  game.Frame();
  EXPECT_EQ(controller->current.get(), a.get());
  EXPECT_EQ(Stack().size(), 1u);
  EXPECT_EQ(AllGameObjects().size(), before);
  EXPECT_EQ(FindObjectOfType<OptionDialog>(true), nullptr);
}

TEST_F(DialogTest, ReplacedDialogsStackEntryOutlivesIt) {
  Ref<Dialog> a = Show(DialogType::Ok, DialogShow::REPLACE_CURRENT);
  Settle();
  Ref<Dialog> b = Show(DialogType::YesNo, DialogShow::REPLACE_CURRENT);
  EXPECT_EQ(controller->current.get(), b.get());  // at once, while A still hides
  game.Frame();
  EXPECT_TRUE(a);
  EXPECT_EQ(a->anim->GetCurrentAnimatorStateInfo(0).name, "hide");
  Settle();
  ASSERT_FALSE(a);
  ASSERT_EQ(Stack().size(), 2u);
  EXPECT_FALSE(Stack()[0]);  // A's entry, now no dialog
  EXPECT_EQ(Stack()[1].get(), b.get());

  controller->CloseCurrentDialog();
  Settle();
  EXPECT_FALSE(b);
  EXPECT_FALSE(controller->IsDialogShowing());
  EXPECT_FALSE(controller->current);
  EXPECT_EQ(Stack().size(), 1u);  // the dead entry is never popped by anyone else
}

TEST_F(DialogTest, ReplacingADialogThatClosesAtOnceRunsItsCloseWhileItIsStillCurrent) {
  Ref<Dialog> under = Show(DialogType::Ok, DialogShow::REPLACE_CURRENT);
  Settle();
  Ref<Dialog> a = Show(DialogType::Rate, DialogShow::OVER_CURRENT);
  a->hidingAnimation = nullptr;  // no hide animation: closing destroys at once
  Settle();
  Ref<Dialog> b = Show(DialogType::YesNo, DialogShow::REPLACE_CURRENT);
  // A's close popped A and re-showed the dialog under it before B became current.
  EXPECT_EQ(controller->current.get(), b.get());
  ASSERT_EQ(Stack().size(), 2u);
  EXPECT_EQ(Stack()[0].get(), under.get());
  EXPECT_EQ(Stack()[1].get(), b.get());
  game.Frame();
  EXPECT_FALSE(a);
  EXPECT_TRUE(under && under->isShowing);
}

TEST_F(DialogTest, StackedDialogComesBackCurrentButInvisible) {
  Ref<Dialog> a = Show(DialogType::Ok, DialogShow::REPLACE_CURRENT);
  Settle();
  Ref<Dialog> b = Show(DialogType::YesNo, DialogShow::STACK);
  game.Frame();
  EXPECT_FALSE(a->gameObject()->activeSelf());
  EXPECT_FALSE(a->isShowing);
  controller->CloseCurrentDialog();
  Settle();
  EXPECT_FALSE(b);
  ASSERT_TRUE(a);
  EXPECT_EQ(controller->current.get(), a.get());
  EXPECT_TRUE(controller->IsDialogShowing(DialogType::Ok));
  EXPECT_TRUE(a->isShowing);                    // Show() ran on it...
  EXPECT_FALSE(a->gameObject()->activeSelf());  // ...but it was never reactivated
  EXPECT_EQ(Stack().size(), 1u);
}

TEST_F(DialogTest, ShowNeedsAnIdleAnimator) {
  Ref<Dialog> a = Show(DialogType::Ok, DialogShow::REPLACE_CURRENT);
  int opened = 0;
  a->onDialogOpened.Subscribe([&](Dialog*) { ++opened; });
  game.Frame();  // now playing "show"
  a->isShowing = false;
  a->Show();
  EXPECT_FALSE(a->isShowing);
  EXPECT_EQ(opened, 0);
  Settle();
  a->Show();
  EXPECT_TRUE(a->isShowing);
  EXPECT_EQ(opened, 1);

  // Closing a dialog that is not showing only resets the time scale.
  a->isShowing = false;
  Time::SetTimeScale(0);
  a->Close();
  EXPECT_EQ(Time::timeScale(), 1);
  Settle();
  EXPECT_TRUE(a);
}

TEST_F(DialogTest, ClosingRaisesClosedThenCompleteClosedAndDestroysAfterTheHideClip) {
  Ref<Dialog> a = Show(DialogType::YesNo, DialogShow::REPLACE_CURRENT);
  Settle();
  std::vector<std::string> heard;
  a->onDialogClosed.Subscribe(
      [&](Dialog* d) { heard.push_back(d == a.get() ? "closed" : "closed (other)"); });
  a->onDialogCompleteClosed.Subscribe([&] { heard.push_back("complete"); });
  a->Close();
  EXPECT_FALSE(a->isShowing);
  game.Seconds(0.2);  // the hide clip lasts 0.25 s
  EXPECT_TRUE(heard.empty());
  game.Seconds(0.1);
  EXPECT_EQ(heard, (std::vector<std::string>{"closed", "complete"}));
  EXPECT_FALSE(a);
}

TEST_F(DialogTest, BackKeyClosesOnlyTheTopDialogAndNeverACompleteOne) {
  // The rate prompt over the level-complete dialog.
  auto* complete = Show(DialogType::Complete, DialogShow::REPLACE_CURRENT);
  Ref<Dialog> c(complete);
  Settle();
  int reopened = 0;
  c->onDialogOpened.Subscribe([&](Dialog*) { ++reopened; });
  Ref<Dialog> rate = Show(DialogType::Rate, DialogShow::NOT_REPLACE_CURRENT);
  Settle();
  game.Key(KeyCode::Escape);
  Settle();
  EXPECT_FALSE(rate);
  ASSERT_TRUE(c);
  EXPECT_EQ(controller->current.get(), c.get());
  EXPECT_EQ(reopened, 1);  // shown once more
  Settle();
  game.Key(KeyCode::Escape);
  Settle();
  EXPECT_TRUE(c);
  EXPECT_TRUE(c->isShowing);

  // Two ordinary dialogs over one another: one press, one dialog.
  controller->dialogs.clear();
  controller->current = nullptr;
  Destroy(c->gameObject());
  Ref<Dialog> low = Show(DialogType::Ok, DialogShow::REPLACE_CURRENT);
  Ref<Dialog> top = Show(DialogType::YesNo, DialogShow::OVER_CURRENT);
  top->hidingAnimation = nullptr;  // closes at once, uncovering `low` in the same frame
  Settle();
  game.Key(KeyCode::Escape);
  Settle();
  EXPECT_FALSE(top);
  ASSERT_TRUE(low);
  EXPECT_TRUE(low->isShowing);
  game.Key(KeyCode::Escape);
  Settle();
  EXPECT_FALSE(low);
  EXPECT_FALSE(controller->IsDialogShowing());
}

TEST_F(DialogTest, PauseFreezesTheLevelAndEveryCloseResumesIt) {
  InstallBridge();
  struct Case {
    const char* what;
    const char* button;  // tapped, or nullptr for the back key
  };
  for (const Case& c : {Case{"back key", nullptr}, Case{"continue", "Window/Continue"}}) {
    SCOPED_TRACE(c.what);
    Ref<Dialog> pause = Show(DialogType::Pause, DialogShow::REPLACE_CURRENT);
    game.Frame();  // first run
    EXPECT_EQ(Time::timeScale(), 0);
    Settle();  // the dialog animates in real time while the game is frozen
    EXPECT_TRUE(pause->IsIdle());
    if (c.button)
      Tap(pause, c.button);
    else
      game.Key(KeyCode::Escape);
    // Resumed at once, even while the interstitial is still up.
    EXPECT_EQ(Time::timeScale(), 1);
    Settle();
    EXPECT_FALSE(pause);
    if (c.button) {
      EXPECT_EQ(ads.shown, 1);
      ads.CloseAd();
      EXPECT_EQ(Time::timeScale(), 1);
    }
  }
}

TEST_F(DialogTest, PauseReplayWaitsForTheInterstitialThenReloads) {
  InstallBridge();
  std::string error;
  ASSERT_TRUE(SceneManager::LoadSceneNow(0, error)) << error;
  // The start-up scene would move on to the map by itself; this test needs it to stay.
  for (FirstSceneController* c : FindObjectsOfType<FirstSceneController>())
    Destroy(c->gameObject());
  // The load took the fixture's controller with the old scene.
  controller =
      Instantiate(Assets::LoadTemplate("DialogController"))->GetComponent<DialogController>();
  Ref<Dialog> pause = Show(DialogType::Pause, DialogShow::REPLACE_CURRENT);
  Settle();
  Ref<GameObject> marker = GameObject::Create("Marker");
  // The replay asks first, over the pause dialog; "no" goes back to it with nothing lost.
  for (const char* answer : {"Window/No", "Window/Yes"}) {
    SCOPED_TRACE(answer);
    Settle();
    Tap(pause, "Window/Replay");
    Settle();
    ASSERT_EQ(controller->current.get()->GetComponent<YesNoDialog>() != nullptr, true);
    Ref<Dialog> ask = controller->current.get();
    ASSERT_NE(ask.get(), pause.get());
    EXPECT_EQ(ask->transform()->Find("Window/Message")->gameObject()->GetComponent<Text>()->text,
              Localization::Get("replay.confirm"));
    EXPECT_EQ(ads.shown, 0);
    Tap(ask, answer);
    Settle();
    EXPECT_FALSE(ask);
    EXPECT_TRUE(marker);
    EXPECT_TRUE(pause && pause->isShowing);
    EXPECT_EQ(Time::timeScale(), 0) << "the level stays frozen";
  }
  EXPECT_EQ(ads.shown, 1);
  Settle();
  EXPECT_TRUE(pause && pause->isShowing);  // open until the ad closes
  EXPECT_EQ(Time::timeScale(), 0);
  ads.CloseAd();
  EXPECT_EQ(Time::timeScale(), 1);
  game.Seconds(ScreenFader::DURATION + 0.05);  // through the scene's fader
  EXPECT_FALSE(marker);                        // the scene was reloaded
  EXPECT_EQ(SceneManager::GetActiveSceneIndex(), 0);
}

TEST_F(DialogTest, PauseMenuGoesToTheMapThroughTheFader) {
  InstallBridge();
  ScreenFader* fader =
      Instantiate(Assets::LoadTemplate("ScreenFader"))->GetComponent<ScreenFader>();
  ASSERT_EQ(ScreenFader::instance, fader);
  fader->FadeIn(nullptr);  // a scene's fader starts covered; its scene's load uncovers it
  Settle();
  Ref<Dialog> pause = Show(DialogType::Pause, DialogShow::REPLACE_CURRENT);
  Settle();
  LogCapture log;
  Tap(pause, "Window/Menu");
  EXPECT_EQ(Time::timeScale(), 1);
  ads.CloseAd();  // the menu waits for the interstitial
  EXPECT_TRUE(fader->image->enabled());
  game.Frame();
  EXPECT_EQ(fader->animator->GetCurrentAnimatorStateInfo(0).name, "FadingOut");
  game.Seconds(0.45);
  EXPECT_TRUE(SceneManager::GetActiveSceneIndex() == 1 || log.Contains("no scene with index 1"));
}

TEST_F(DialogTest, MessageDialogsCarryTheirTextsAndActions) {
  Instantiate(Assets::LoadTemplate("Sound"));
  game.Frame();
  AudioSystem::Get().ClearPlayed();
  std::vector<std::string> heard;
  auto clicks = [] {
    int n = 0;
    for (auto& p : AudioSystem::Get().played())
      n += p.clip == "Click";
    return n;
  };
  Ref<Dialog> ok = controller->ShowOkDialog(
      "Title", "Body", [&] { heard.push_back("ok after " + std::to_string(clicks())); },
      DialogShow::REPLACE_CURRENT);
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->title->GetComponent<Text>()->text, "Title");
  EXPECT_EQ(ok->message->GetComponent<Text>()->text, "Body");
  Settle();
  Tap(ok, "Window/Ok");
  EXPECT_EQ(heard, (std::vector<std::string>{"ok after 1"}));  // click, action, click
  EXPECT_EQ(clicks(), 2);
  Settle();
  EXPECT_FALSE(ok);

  for (const char* button : {"Window/Yes", "Window/No"}) {
    heard.clear();
    Ref<Dialog> yn = controller->ShowYesNoDialog(
        "", "Sure?", [&] { heard.push_back("yes"); }, [&] { heard.push_back("no"); },
        DialogShow::REPLACE_CURRENT);
    EXPECT_EQ(yn->title->GetComponent<Text>()->text, "");
    Settle();
    Tap(yn, button);
    EXPECT_EQ(heard,
              (std::vector<std::string>{button == std::string("Window/Yes") ? "yes" : "no"}));
    Settle();
    EXPECT_FALSE(yn);
  }
}

TEST_F(DialogTest, QuitDialogYesQuitsAndTheBackKeyClosesIt) {
  GameObject::Create("Quit")->AddComponent<QuitGame>();
  ASSERT_NE(QuitGame::instance, nullptr);
  QuitGame::instance->ShowConfirmDialog();
  Ref<Dialog> quit = controller->current;
  ASSERT_TRUE(controller->IsDialogShowing(DialogType::QuitGame));
  Settle();
  game.Key(KeyCode::Escape);
  Settle();
  EXPECT_FALSE(quit);
  EXPECT_FALSE(Application::isQuitting());

  QuitGame::instance->ShowConfirmDialog();
  quit = controller->current;
  Settle();
  Tap(quit, "Window/Yes");
  EXPECT_TRUE(Application::isQuitting());
  Application::ResetQuit();
}

TEST_F(DialogTest, RatePromptYesOpensTheStoreNoHoldsItBack) {
  InstallBridge();
  Ref<Dialog> rate = Show(DialogType::Rate, DialogShow::REPLACE_CURRENT);
  Settle();
  Tap(rate, "Window/Later");
  EXPECT_NEAR(Tossa::Utils::GetAskRateTime(), CUtils::GetCurrentTime(), 5.0);
  EXPECT_FALSE(CUtils::IsGameRated());
  EXPECT_EQ(ads.storePage, 0);
  Settle();

  rate = Show(DialogType::Rate, DialogShow::REPLACE_CURRENT);
  Settle();
  Tap(rate, "Window/Rate");
  EXPECT_TRUE(CUtils::IsGameRated());
  EXPECT_EQ(ads.storePage, 1);
}

TEST_F(DialogTest, OptionsLanguageIndexWrapsBothWays) {
  auto* options = static_cast<OptionDialog*>(Show(DialogType::Option, DialogShow::REPLACE_CURRENT));
  ASSERT_EQ(options->_language.size(), 6u);
  Settle();
  struct Case {
    int from;
    bool next;
    int to;
    const char* locale;
  };
  const Case cases[] = {
      {5, true, 0, "en"},  {0, false, 5, "ru"}, {1, true, 2, "it"},
      {4, false, 3, "de"}, {3, true, 4, "zh"},  {2, false, 1, "fr"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + (c.next ? " next" : " previous"));
    LevelController::SetLanguage(c.from);
    LogCapture log;
    Tap(options, c.next ? "Window/Next" : "Window/Previous");
    EXPECT_EQ(LevelController::GetLanguage(), c.to);
    EXPECT_TRUE(log.Contains(std::to_string(c.to)));
    EXPECT_EQ(Localization::CurrentLocale(), c.locale);
  }
  EXPECT_EQ(options->languageLabel->text, Localization::Get("language.name"));

  // With a longer list, indexes past the six languages are stored but switch nothing.
  options->_language.resize(8, "More");
  LevelController::SetLanguage(5);
  Localization::SetLanguage(SystemLanguage::Russian);
  options->ChangeLanguage(true);
  EXPECT_EQ(LevelController::GetLanguage(), 6);
  EXPECT_EQ(Localization::CurrentLocale(), "ru");
  options->ChangeLanguage(false);
  options->ChangeLanguage(false);
  EXPECT_EQ(LevelController::GetLanguage(), 4);
  EXPECT_EQ(Localization::CurrentLocale(), "zh");
  LevelController::SetLanguage(0);
  options->ChangeLanguage(false);
  EXPECT_EQ(LevelController::GetLanguage(), 7);

  // The direct buttons switch the language and leave the index alone.
  Tap(options, "Window/Quick/Japanese");
  EXPECT_EQ(Localization::CurrentLocale(), "ja");
  Tap(options, "Window/Quick/Italiano");
  EXPECT_EQ(Localization::CurrentLocale(), "it");
  EXPECT_EQ(LevelController::GetLanguage(), 7);
}

TEST_F(DialogTest, OptionsThrowSwitchShowsAndStoresTheFlag) {
  LevelController::SetHowToPlay(false);
  auto* options = static_cast<OptionDialog*>(Show(DialogType::Option, DialogShow::REPLACE_CURRENT));
  game.Frame();  // first run shows the stored flag
  Settle();
  const Sprite* selected = options->_sprite[0];
  const Sprite* other = options->_sprite[1];
  auto check = [&](bool flag) {
    SCOPED_TRACE(flag ? "release throws" : "button throws");
    EXPECT_EQ(LevelController::GetHowToPlay(), flag);
    EXPECT_EQ(options->ttt->interactable, !flag);
    EXPECT_EQ(options->rtt->interactable, flag);
    EXPECT_EQ(options->ttt->GetComponent<Image>()->sprite, flag ? selected : other);
    EXPECT_EQ(options->rtt->GetComponent<Image>()->sprite, flag ? other : selected);
  };
  check(false);
  Tap(options, "Window/Release");
  check(true);
  Tap(options, "Window/Release");  // selected already: not pressable
  check(true);
  Tap(options, "Window/ThrowButton");
  check(false);
  // Its yes and no just close it.
  Tap(options, "Window/Ok");
  Settle();
  EXPECT_FALSE(controller->IsDialogShowing());
}

TEST_F(DialogTest, ControllerAndInstancesFollowTheirObjects) {
  Ref<Dialog> d = Show(DialogType::Ok, DialogShow::REPLACE_CURRENT);
  // A dialog destroyed by someone else counts as no dialog.
  Destroy(d->gameObject());
  game.Frame();
  EXPECT_FALSE(controller->IsDialogShowing());
  EXPECT_FALSE(controller->IsDialogShowing(DialogType::Ok));
  controller->CloseCurrentDialog();
  controller->CloseDialog(DialogType::Ok);

  // A dialog that outlives its controller closes without reaching it.
  Ref<Dialog> orphan = Show(DialogType::Ok, DialogShow::REPLACE_CURRENT);
  Settle();
  Destroy(controller->gameObject());
  game.Frame();
  EXPECT_EQ(DialogController::instance, nullptr);
  orphan->Close();
  Settle();
  EXPECT_FALSE(orphan);
}

class ScreenFaderTest : public ::testing::Test {
 protected:
  GameHarness game;
};

TEST_F(ScreenFaderTest, StartsCoveredFadesInAfterALoadAndOutIntoTheNextScene) {
  // The level map's fader: a new one starts covered.
  std::string error;
  ASSERT_TRUE(SceneManager::LoadSceneNow(1, error)) << error;
  ScreenFader* fader = ScreenFader::instance;
  ASSERT_NE(fader, nullptr);
  EXPECT_TRUE(fader->image->enabled());

  // The scene has loaded onto a covered screen: it fades in over 0.37 s of game time, then the
  // cover goes.
  game.Frames(2);
  EXPECT_EQ(fader->animator->GetCurrentAnimatorStateInfo(0).name, "FadingIn");
  game.Seconds(0.3);
  EXPECT_TRUE(fader->image->enabled());
  game.Seconds(0.1);
  EXPECT_FALSE(fader->image->enabled());
  EXPECT_EQ(fader->animator->GetCurrentAnimatorStateInfo(0).name, "ScreenFader_In");

  // Going to a scene: fade out over 0.37 s, then the load.
  Ref<GameObject> marker = GameObject::Create("Marker");
  CUtils::LoadScene(1, true);
  EXPECT_TRUE(fader->image->enabled());
  game.Seconds(0.3);
  EXPECT_TRUE(marker);
  game.Seconds(0.1);
  EXPECT_FALSE(marker);
  EXPECT_EQ(SceneManager::GetActiveSceneIndex(), 1);
}

TEST_F(ScreenFaderTest, TheFirstSceneShowsAtOnceAndInputIsBlockedOnlyWhileAFadeRuns) {
  // The start-up scene has nothing before it to fade from.
  std::string error;
  ASSERT_TRUE(SceneManager::LoadSceneNow(0, error)) << error;
  for (Loading* loading : FindObjectsOfType<Loading>())
    Destroy(loading);  // it would move on to the map
  ScreenFader* fader = ScreenFader::instance;
  ASSERT_NE(fader, nullptr);
  EXPECT_FALSE(fader->startCovered);
  EXPECT_FALSE(fader->image->enabled());
  EXPECT_EQ(fader->animator->GetCurrentAnimatorStateInfo(0).name, "ScreenFader_In");

  // The cover takes the pointer while a fade runs, and lets it go once the fade is over.
  GameObject* target =
      Instantiate(TestTemplate(R"({"name": "Hud", "components": [{"type": "Canvas"}],
    "children": [{"name": "B", "components": [{"type": "RectTransform", "stretch": true},
      {"type": "Image"}, {"type": "Button"}]}]})"));
  int clicks = 0;
  target->transform()->Find("B")->gameObject()->GetComponent<Button>()->onClick.AddListener(
      [&] { ++clicks; });
  auto tap = [&] {
    game.Press(640, 360);
    game.Release(640, 360);
  };
  tap();
  EXPECT_EQ(clicks, 1);
  fader->FadeOut(nullptr);
  tap();
  EXPECT_EQ(clicks, 1);
  fader->FadeIn(nullptr);
  game.Seconds(0.4);
  tap();
  EXPECT_EQ(clicks, 2);
}

TEST_F(ScreenFaderTest, LastToWakeIsTheInstance) {
  Ref<ScreenFader> first =
      Instantiate(Assets::LoadTemplate("ScreenFader"))->GetComponent<ScreenFader>();
  ScreenFader* second =
      Instantiate(Assets::LoadTemplate("ScreenFader"))->GetComponent<ScreenFader>();
  EXPECT_EQ(ScreenFader::instance, second);
  Destroy(first->gameObject());
  game.Frame();
  EXPECT_EQ(ScreenFader::instance, second);
  Destroy(second->gameObject());
  game.Frame();
  EXPECT_EQ(ScreenFader::instance, nullptr);
}

}  // namespace
