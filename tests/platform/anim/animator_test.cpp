/*
 * Runs animator controllers, clips and the older Animation component on small objects built from
 * JSON templates, and reads the results back as scale, alpha, colour and state names. The Animator
 * tests set a trigger or bool, step the harness by frames or seconds, and check which state is
 * current and which pose it left on the object. The error tests feed faulty controllers to the
 * parser and expect the JSON path of the fault. The clip tests sample at chosen times, so expected
 * values can be worked out by hand from the keys. Time scale is shared by everything in a running
 * game, which the paused-game tests use to tell real time from game time.
 */
#include "platform/anim/animator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/anim/animation.h"
#include "platform/anim/skeleton.h"
#include "platform/core/log.h"
#include "platform/render/sprite_renderer.h"
#include "platform/ui/ui.h"
#include "support/harness.h"

namespace {
// A dialog as the game lays one out: Canvas, CanvasGroup and Animator on the root, the panel
// under a child named Window.
constexpr const char* kDialog = R"({"name": "Dialog", "components": [
    {"type": "Canvas", "sortingOrder": 10}, {"type": "CanvasGroup"},
    {"type": "Animator", "controller": "dialog", "updateMode": "%s"}],
  "children": [{"name": "Window", "components": [{"type": "RectTransform", "sizeDelta": [540, 360]},
    {"type": "Image", "sprite": "dialog_panel"}]}]})";

// Puts the update mode into the one %s of kDialog and builds a dialog from the result. It returns
// null when the template is refused, so a caller that goes straight to a component relies on the
// JSON being valid.
GameObject* MakeDialog(const char* updateMode = "UnscaledTime") {
  char json[1024];
  std::snprintf(json, sizeof json, kDialog, updateMode);
  const Template* t = TestTemplate(json);
  return t ? Instantiate(t) : nullptr;
}

// The clip scales the Window child and fades the CanvasGroup on the root, so the two helpers read
// different objects.
float WindowScale(GameObject* dialog) {
  return dialog->transform()->Find("Window")->localScale().x;
}
float Alpha(GameObject* dialog) {
  return dialog->GetComponent<CanvasGroup>()->alpha;
}

TEST(Animator, DialogShowsThenRestsInIdleThenHides) {
  GameHarness game;
  GameObject* dialog = MakeDialog();
  auto* anim = dialog->GetComponent<Animator>();
  EXPECT_TRUE(anim->GetCurrentAnimatorStateInfo(0).IsName("Idle")) << "ready to be shown";
  game.Frame();
  anim->SetTrigger("show");
  game.Frame();
  // The frame that takes the trigger plays the opening's first frame of time.
  AnimatorStateInfo info = anim->GetCurrentAnimatorStateInfo(0);
  EXPECT_TRUE(info.IsName("show"));
  // One frame of 1/60 s in an opening 0.3 s long is about 0.056 of the way.
  EXPECT_NEAR(info.normalizedTime, (1.0f / 60) / 0.3f, 1e-4f);
  EXPECT_LT(WindowScale(dialog), 0.7f);
  EXPECT_LT(Alpha(dialog), 0.2f);
  // About 0.117 s have now been played, some 39% of the opening, enough to carry the scale past
  // 0.7 from its start at 0.6.
  game.Seconds(0.1);
  EXPECT_GT(WindowScale(dialog), 0.7f);
  // This passes the end at 0.3 s. The state returns to Idle without another trigger, and the pose
  // reached at the end, full size and opaque, has to stay.
  game.Seconds(0.3);
  EXPECT_TRUE(anim->GetCurrentAnimatorStateInfo(0).IsName("Idle"));
  EXPECT_FLOAT_EQ(WindowScale(dialog), 1);
  EXPECT_FLOAT_EQ(Alpha(dialog), 1);

  anim->SetTrigger("hide");
  game.Frame();
  EXPECT_TRUE(anim->GetCurrentAnimatorStateInfo(0).IsName("hide"));
  std::string error;
  // One frame of the closing has already played, so running its full length again is sure to reach
  // the end.
  game.Seconds(AnimationClip::Load("dialog_hide", error)->length());
  EXPECT_FLOAT_EQ(Alpha(dialog), 0);
  EXPECT_FLOAT_EQ(WindowScale(dialog), 0.6f);
  game.Seconds(1);
  EXPECT_TRUE(anim->GetCurrentAnimatorStateInfo(0).IsName("hide")) << "stays closed";
  // Normalized time goes on counting beyond 1 while the state lasts, though the pose stays at the
  // clip's last keys. It shows how long ago the clip ended, so it must not be taken for a
  // fraction.
  EXPECT_GT(anim->GetCurrentAnimatorStateInfo(0).normalizedTime, 1);
}

TEST(Animator, UnscaledAnimatorRunsWhileTheGameIsPaused) {
  GameHarness game;
  GameObject* unscaled = MakeDialog("UnscaledTime");
  GameObject* scaled = MakeDialog("Normal");
  game.Frame();
  // Set after a first normal frame, so both dialogs are at rest before time stops.
  Time::SetTimeScale(0);
  unscaled->GetComponent<Animator>()->SetTrigger("show");
  scaled->GetComponent<Animator>()->SetTrigger("show");
  game.Seconds(0.5);
  EXPECT_TRUE(unscaled->GetComponent<Animator>()->GetCurrentAnimatorStateInfo(0).IsName("Idle"));
  EXPECT_FLOAT_EQ(Alpha(unscaled), 1);
  const AnimatorStateInfo frozen = scaled->GetComponent<Animator>()->GetCurrentAnimatorStateInfo(0);
  EXPECT_TRUE(frozen.IsName("show"));
  // The trigger is taken even with game time stopped: the state has changed to show, but stands at
  // its first moment with alpha 0. A scaled dialog opened during a pause would therefore be
  // invisible.
  EXPECT_EQ(frozen.normalizedTime, 0);
  EXPECT_FLOAT_EQ(Alpha(scaled), 0);
  // The opening goes on from where it stood, with no second trigger.
  Time::SetTimeScale(1);
  game.Seconds(0.5);
  EXPECT_TRUE(scaled->GetComponent<Animator>()->GetCurrentAnimatorStateInfo(0).IsName("Idle"));
}

// A dialog made and shown inside an Update is drawn first at the opening's start, not at rest.
class Opener final : public Component {
 public:
  Ref<GameObject> made;
  void Update() override {
    // Update runs every frame; without this check each one would add another dialog.
    if (made) return;
    made = MakeDialog();
    made->GetComponent<Animator>()->SetTrigger("show");
  }
};

TEST(Animator, FirstEvaluationComesBeforeTheFrameIsDrawn) {
  GameHarness game;
  auto* opener = GameObject::Create("Opener")->AddComponent<Opener>();
  game.Frame();  // the opener's first Update makes the dialog
  ASSERT_TRUE(opener->made);
  EXPECT_TRUE(
      opener->made->GetComponent<Animator>()->GetCurrentAnimatorStateInfo(0).IsName("show"));
  // Exactly the opening's first keys, alpha 0 and scale 0.6. A trigger set inside Update is
  // evaluated in that same frame with no time added, while one set between frames, as in the first
  // test, has already moved on by one frame.
  EXPECT_FLOAT_EQ(Alpha(opener->made), 0);
  EXPECT_FLOAT_EQ(WindowScale(opener->made), 0.6f);
}

TEST(Animator, BoolsDriveTheToast) {
  GameHarness game;
  const Template* t = TestTemplate(R"({"name": "Toast", "components": [{"type": "Canvas"},
      {"type": "CanvasGroup"}, {"type": "Animator", "controller": "toast", "updateMode": "UnscaledTime"}]})");
  GameObject* toast = Instantiate(t);
  auto* anim = toast->GetComponent<Animator>();
  game.Frame();
  EXPECT_TRUE(anim->GetCurrentAnimatorStateInfo(0).IsName("Hidden"));
  EXPECT_FLOAT_EQ(toast->GetComponent<CanvasGroup>()->alpha, 0);
  // Unlike a trigger, a bool stays set until it is changed, so the toast remains in Show for as
  // long as its owner wants.
  anim->SetBool("show", true);
  EXPECT_TRUE(anim->GetBool("show"));
  game.Seconds(2);
  EXPECT_TRUE(anim->GetCurrentAnimatorStateInfo(0).IsName("Show")) << "a bool holds the state";
  EXPECT_FLOAT_EQ(toast->GetComponent<CanvasGroup>()->alpha, 1);
  anim->SetBool("show", false);
  game.Frame();
  EXPECT_TRUE(anim->GetCurrentAnimatorStateInfo(0).IsName("Hide"));
  // No further parameter changes here: Hide has to pass on to Hidden by itself once it has played.
  game.Seconds(1);
  EXPECT_TRUE(anim->GetCurrentAnimatorStateInfo(0).IsName("Hidden"));
  LogCapture log;
  // The toast controller declares show as a bool, whereas the dialog's is a trigger. Using the
  // wrong kind is logged, and the capture must exist before the call to catch it.
  anim->SetTrigger("show");
  EXPECT_TRUE(log.Contains("no parameter 'show' of that type"));
  EXPECT_FALSE(anim->GetBool("missing"));
}

TEST(Animator, ControllerErrorsNameTheJsonPath) {
  struct Case {
    const char* json;
    const char* error;
  };
  // Every entry is well-formed JSON with one fault in its content, so parsing gets through and the
  // controller has to find it. Indices in the path count from zero: /curves/0/keys/0/1 is the
  // second element, the value, of the first key of the first curve, where position needs a pair
  // and got a single number.
  const std::vector<Case> cases = {
      {R"({"states": {"A": {}}, "defaultState": "B"})", "/defaultState: unknown state 'B'"},
      {R"({"states": {"A": {}}, "defaultState": "A", "transitions": [{"from": "A", "to": "C", "exitTime": 1}]})",
       "/transitions/0/to: unknown state 'C'"},
      {R"({"states": {"A": {}}, "defaultState": "A", "transitions": [{"from": "A", "to": "A"}]})",
       "/transitions/0: a transition needs conditions or an exitTime"},
      {R"({"parameters": {"go": "bool"}, "states": {"A": {}}, "defaultState": "A",
           "transitions": [{"from": "any", "to": "A", "conditions": [{"trigger": "go"}]}]})",
       "/transitions/0/conditions/0/trigger: parameter 'go' is not a trigger"},
      {R"({"parameters": {"go": "switch"}, "states": {"A": {}}, "defaultState": "A"})",
       "/parameters/go: unknown parameter type 'switch'"},
      {R"({"states": {"A": {"clip": "no_such_clip"}}, "defaultState": "A"})",
       "/states/A/clip: clip 'no_such_clip' does not load"},
      {R"({"states": {"A": {"clip": {"curves": [{"property": "glow", "keys": [[0, 1]]}]}}}, "defaultState": "A"})",
       "/states/A/clip/curves/0/property: unknown property 'glow'"},
      {R"({"states": {"A": {"clip": {"curves": [{"property": "position", "keys": [[0, 1]]}]}}}, "defaultState": "A"})",
       "/states/A/clip/curves/0/keys/0/1: expected [x, y]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    std::string error;
    EXPECT_FALSE(AnimatorController::FromJson("bad.json", Json::parse(c.json), error));
    // Searched for instead of compared whole, because the message carries both the file name and
    // the path.
    EXPECT_NE(error.find("bad.json"), std::string::npos) << error;
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
  // The same kind of fault reached through a template: the path now starts at the component that
  // names the controller.
  EXPECT_NE(TemplateError(R"({"components": [{"type": "Animator", "controller": "nope"}]})")
                .find("/components/0/controller: controller 'nope' does not load"),
            std::string::npos);
  // Every shipped controller loads.
  for (const char* name : {"dialog", "toast", "screen_fader"}) {
    std::string error;
    EXPECT_TRUE(AnimatorController::Load(name, error)) << error;
  }
}

// Each property a clip can animate lands on the object it names, whatever carries the colour.
TEST(AnimationClip, PropertiesLandOnTheirTargets) {
  GameHarness game;
  // The children differ in what carries their colour: Group has a CanvasGroup as well as an Image
  // to show which one wins, and Flag has no components, as active belongs to the object itself.
  const Template* t = TestTemplate(R"({"name": "Root", "children": [
      {"name": "Group", "components": [{"type": "CanvasGroup"}, {"type": "Image"}]},
      {"name": "Picture", "components": [{"type": "Image"}]},
      {"name": "Sprite", "components": [{"type": "SpriteRenderer", "sprite": "coin"}]},
      {"name": "Enemy", "components": [{"type": "SkeletonAnimation", "skeletonDataAsset": "enemy"}]},
      {"name": "Flag"}]})");
  GameObject* root = Instantiate(t);
  std::string error;
  const AnimationClip* clip = AnimationClip::FromJson("all.json", Json::parse(R"({"curves": [
      {"path": "", "property": "position", "keys": [[0, [0, 0]], [1, [4, -2]]]},
      {"path": "", "property": "scale", "keys": [[0, 1], [1, [2, 3]]]},
      {"path": "", "property": "rotation", "keys": [[0, 0], [1, 90]]},
      {"path": "Group", "property": "alpha", "keys": [[0, 1], [1, 0]]},
      {"path": "Picture", "property": "alpha", "keys": [[0, 1], [1, 0]]},
      {"path": "Sprite", "property": "color", "keys": [[0, "#ffffff"], [1, "#00000000"]]},
      {"path": "Enemy", "property": "alpha", "keys": [[0, 1], [1, 0]]},
      {"path": "Flag", "property": "active", "ease": "stepped", "keys": [[0, 1], [0.6, 0]]},
      {"path": "Missing", "property": "alpha", "keys": [[0, 1]]}]})"),
                                                      error);
  // The curve for the path Missing does not stop the clip from loading, and sampling below has to
  // pass over it.
  ASSERT_TRUE(clip) << error;
  EXPECT_FLOAT_EQ(clip->length(), 1);
  // Halfway between the keys: position goes from (0, 0) to (4, -2) and gives (2, -1), rotation
  // from 0 to 90 gives 45. The scale key 1 stands for both axes, so on the way to (2, 3) it gives
  // (1.5, 2), with z left at 1.
  clip->SampleAnimation(root, 0.5f);
  auto at = [&](const char* path) { return root->transform()->Find(path)->gameObject(); };
  EXPECT_EQ(root->transform()->localPosition(), Vector3(2, -1, 0));
  EXPECT_EQ(root->transform()->localScale(), Vector3(1.5f, 2, 1));
  EXPECT_FLOAT_EQ(root->transform()->localEulerZ(), 45);
  EXPECT_FLOAT_EQ(at("Group")->GetComponent<CanvasGroup>()->alpha, 0.5f);
  EXPECT_FLOAT_EQ(at("Group")->GetComponent<Image>()->color.a, 1) << "the group takes the alpha";
  EXPECT_FLOAT_EQ(at("Picture")->GetComponent<Image>()->color.a, 0.5f);
  // From opaque white to transparent black, so all four channels are at one half, not just the
  // alpha.
  EXPECT_EQ(at("Sprite")->GetComponent<SpriteRenderer>()->color, Color(0.5f, 0.5f, 0.5f, 0.5f));
  EXPECT_FLOAT_EQ(at("Enemy")->GetComponent<SkeletonAnimation>()->skeleton().GetColor().a, 0.5f);
  // A stepped curve holds its key until the next one: at 0.5 the value is still 1, and the key at
  // 0.6 has switched it off by 0.7.
  EXPECT_TRUE(at("Flag")->activeSelf());
  clip->SampleAnimation(root, 0.7f);
  EXPECT_FALSE(at("Flag")->activeSelf());
  // The clip is 1 s long. Loop drops the whole rounds, 2.5 to 0.5; PingPong is on its way back at
  // 1.25, so 2 - 1.25 = 0.75; Once stops at the end.
  EXPECT_FLOAT_EQ(clip->WrapTime(2.5f, WrapMode::Loop), 0.5f);
  EXPECT_FLOAT_EQ(clip->WrapTime(1.25f, WrapMode::PingPong), 0.75f);
  EXPECT_FLOAT_EQ(clip->WrapTime(7, WrapMode::Once), 1);
}

// --- Legacy clips ----------------------------------------------------------------------------

TEST(Animation, LurchPunchesTheScaleOnceAndCanBeSampledByHand) {
  GameHarness game;
  GameObject* button = GameObject::Create("Button");
  auto* anim = button->AddComponent<Animation>();
  std::string error;
  const AnimationClip* lurch = AnimationClip::Load("Lurch", error);
  ASSERT_TRUE(lurch) << error;
  anim->AddClip(lurch, lurch->name());
  anim->GetState("Lurch")->layer = 100;
  // The loop below waits for IsPlaying to turn false, which a repeating clip would never do.
  anim->GetState("Lurch")->wrapMode = WrapMode::Once;
  game.Frame();
  anim->Rewind("Lurch");
  EXPECT_TRUE(anim->Play("Lurch"));
  float low = 1, high = 1;
  while (anim->IsPlaying("Lurch")) {
    game.Frame();
    low = std::min(low, button->transform()->localScale().x);
    high = std::max(high, button->transform()->localScale().x);
  }
  // The frames need not fall exactly on the curve's extremes, hence the wide tolerance here; the
  // sampling by hand below hits the low point and can be strict.
  EXPECT_NEAR(low, 0.9f, 0.01f);
  EXPECT_NEAR(high, 1.05f, 0.01f);
  EXPECT_FLOAT_EQ(button->transform()->localScale().x, 1) << "ends where it began";
  EXPECT_EQ(anim->GetState("Lurch")->time, 0) << "ready to play again";

  // Real-time play, as a paused game needs: the normalized time set by hand, then Sample.
  Time::SetTimeScale(0);
  anim->Play("Lurch");
  // Normalized time is seconds over length, so this puts the clip at 0.08 s, its lowest scale of
  // 0.9.
  anim->GetState("Lurch")->SetNormalizedTime(0.08f / lurch->length());
  // Sample writes the pose at once, without waiting for a frame.
  anim->Sample();
  EXPECT_NEAR(button->transform()->localScale().x, 0.9f, 1e-4f);
  game.Seconds(0.5);
  EXPECT_NEAR(button->transform()->localScale().x, 0.9f, 1e-4f) << "game time stands still";
  EXPECT_FALSE(anim->Play("Wobble"));
}

TEST(Animation, WrappedButtonPlaysItsDefaultClipByName) {
  GameHarness game;
  // The button's click calls Play on its own object by name and passes no clip, so the Animation
  // falls back on its default, Lurch. With playAutomatically off, nothing may move before the tap.
  const Template* t = TestTemplate(R"({"name": "UI", "components": [{"type": "Canvas"}],
    "children": [{"name": "Play", "components": [{"type": "RectTransform", "sizeDelta": [200, 80]},
      {"type": "Image"}, {"type": "Animation", "clip": "Lurch", "playAutomatically": false},
      {"type": "Button", "onClick": [{"target": "Play", "method": "Play"}]}]}]})");
  GameObject* ui = Instantiate(t);
  auto* anim = ui->transform()->Find("Play")->gameObject()->GetComponent<Animation>();
  game.Frame();
  EXPECT_FALSE(anim->isPlaying());
  EventSystem::current().PointerDown({640, 360});
  EventSystem::current().PointerUp({640, 360});
  game.Frame();
  EXPECT_TRUE(anim->IsPlaying("Lurch"));
  game.Seconds(0.5);
  EXPECT_FALSE(anim->isPlaying());
}
}  // namespace
