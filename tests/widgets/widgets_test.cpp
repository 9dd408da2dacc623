// The small widgets and development aids: frame-rate probes, the particle colour tool and the tween
// helpers.
#include <gtest/gtest.h>

#include <algorithm>

#include "feedback/music.h"
#include "feedback/sound.h"
#include "platform/core/application.h"
#include "platform/core/log.h"
#include "platform/core/messages.h"
#include "platform/ui/ui.h"
#include "support/harness.h"
#include "widgets/button_lurch_controller.h"
#include "widgets/c_button.h"
#include "widgets/fps.h"
#include "widgets/move_tween.h"
#include "widgets/my_button.h"
#include "widgets/particle_easy_config.h"
#include "widgets/t_button.h"
#include "widgets/test_click.h"

namespace {
// Returns null when the JSON gives no template. Callers that chain GetComponent onto the result
// depend on their JSON being valid.
GameObject* Spawn(const std::string& json) {
  const Template* t = TestTemplate(json);
  return t ? Instantiate(t) : nullptr;
}

// A button behaviour that counts its clicks after the base's click sound.
class CountingButton : public MyButton {
 public:
  static void Bind(Binder<CountingButton>& b) { b.template Inherit<MyButton>(); }
  void OnButtonClick() override {
    // The base call plays the click sound and has to stay: without it the clicks would still be
    // counted but the sound checks would fail.
    MyButton::OnButtonClick();
    ++clicks;
  }
  int clicks = 0;
};
// Registration is what lets the JSON below name "CountingButton" as a component type.
REGISTER_COMPONENT(CountingButton);

// A 200 x 100 button centred on the screen, with `components` after its Image and Button.
std::string ButtonCanvas(const std::string& components,
                         const std::string& button = R"({"type": "Button"},)") {
  // The button text brings its own trailing comma, so passing "" drops the Button and still leaves
  // valid JSON. The components text must come without one, as it ends the list.
  return R"({"name": "Canvas", "components": [{"type": "Canvas"}], "children": [{"name": "B",
      "components": [{"type": "RectTransform", "sizeDelta": [200, 100]}, {"type": "Image"}, )" +
         button + components + "]}]}";
}

// The path starts below root, so the button under the canvas is "B", not "Canvas/B". A missing
// object and a missing component both give null.
template <class T>
T* Find(GameObject* root, const char* path) {
  Transform* t = root->transform()->Find(path);
  return t ? t->gameObject()->GetComponent<T>() : nullptr;
}

// Counts what was played since the records were last cleared. Muted plays are included, because
// audible() is not asked.
int Clicks(AudioSystem& audio) {
  int n = 0;
  for (const PlayRecord& r : audio.played())
    n += r.clip == "Click" ? 1 : 0;
  return n;
}

// Press and release share one point and no Frame call stands between them, so a test that needs
// time to pass in mid-press calls the two itself.
void Tap(GameHarness& game, float x, float y) {
  game.Press(x, y);
  game.Release(x, y);
}
}  // namespace

// --- MyButton ------------------------------------------------------------------------------

TEST(MyButton, AClickPlaysTheClickSoundBeforeTheSubclassActs) {
  GameHarness game;
  Instantiate(Assets::LoadTemplate("Sound"));
  GameObject* ui = Spawn(ButtonCanvas(R"({"type": "CountingButton"})"));
  auto* counting = Find<CountingButton>(ui, "B");
  AudioSystem& audio = AudioSystem::Get();
  game.Frame();  // Start takes the button
  Tap(game, 640, 360);
  EXPECT_EQ(counting->clicks, 1);
  EXPECT_EQ(Clicks(audio), 1);
  // The button covers x 540 to 740 and y 310 to 410 around the centre at 640,360, so x = 900 is
  // well outside.
  Tap(game, 900, 360);
  EXPECT_EQ(counting->clicks, 1) << "a tap beside the button is no click";
  counting->Start();  // taking the button twice must not double the listener
  Tap(game, 640, 360);
  EXPECT_EQ(counting->clicks, 2);
  EXPECT_EQ(Clicks(audio), 2);

  // Without a Sound the click is silent; without a Button nothing listens.
  Destroy(Sound::instance->gameObject());
  game.Frame();
  Tap(game, 640, 360);
  // The count still rises with the Sound object gone, so the base handler has to cope with a null
  // Sound::instance and return normally to the subclass.
  EXPECT_EQ(counting->clicks, 3);
  EXPECT_EQ(Clicks(audio), 2);
  GameObject* bare = Spawn(ButtonCanvas(R"({"type": "CountingButton"})", ""));
  game.Frame();
  // The first canvas has a button at the same place. It is removed, and a frame run, so that it
  // cannot take the tap meant for the bare one.
  Destroy(ui);
  game.Frame();
  Tap(game, 640, 360);
  EXPECT_EQ(Find<CountingButton>(bare, "B")->clicks, 0);
}

// --- Frame-rate probes ---------------------------------------------------------------------

TEST(FPSComponent, SamplesFramesOverRealTimeAndPausesWithTheGame) {
  GameHarness game;
  auto* fps = Spawn(R"({"components": [{"type": "FPSComponent", "frequency": 0.5}]})")
                  ->GetComponent<FPSComponent>();
  // The probe samples every 0.5 s. At 0.3 s there is no reading yet, and at 0.6 s the first one is
  // in.
  game.Seconds(0.3);
  EXPECT_EQ(fps->FramesPerSec(), 0) << "no sample yet";
  game.Seconds(0.3);
  EXPECT_EQ(fps->FramesPerSec(), 60);
  // A full second is needed: the window open at the change still mixes both rates and ends near
  // 1.0 s, and the next, purely at 30 fps, ends near 1.5 s of the 1.6 s run so far.
  for (int i = 0; i < 30; ++i)
    game.Frame(1.0 / 30);
  EXPECT_EQ(fps->FramesPerSec(), 30);
  // These 60 frames last 3 s of real time at 20 fps. A probe that waited in real time would report
  // 20 here.
  Time::SetTimeScale(0);
  for (int i = 0; i < 60; ++i)
    game.Frame(1.0 / 20);
  EXPECT_EQ(fps->FramesPerSec(), 30) << "game-time waits hold while paused";
  // The time scale is global state, so it is put back before the test ends.
  Time::SetTimeScale(1);
}

TEST(FPSDisplay, SmoothsTheFrameTimeAndDrawsAYellowLabelTopLeft) {
  // The label shows milliseconds to one decimal and the rounded rate: 1/60 s is 16.67 ms, printed
  // as 16.7. A frame time of 0 must print 0 fps and not divide by zero.
  const struct {
    float deltaTime;
    const char* label;
  } labels[] = {
      {1.0f / 60, "16.7 ms (60 fps)"}, {0.05f, "50.0 ms (20 fps)"}, {0, "0.0 ms (0 fps)"}};
  for (const auto& l : labels)
    EXPECT_EQ(FPSDisplay::Label(l.deltaTime), l.label);

  GameHarness game;
  // Set to another value first, so that the 60 found after the frame must come from the display.
  Application::SetTargetFrameRate(-1);
  auto* display = Spawn(R"({"components": [{"type": "FPSDisplay"}]})")->GetComponent<FPSDisplay>();
  game.Frame(0.1);
  EXPECT_EQ(Application::targetFrameRate(), 60);
  EXPECT_NEAR(display->deltaTime, 0.01f, 1e-6) << "a tenth of the way to 0.1 s";
  game.Frame(0.1);
  // Each frame moves the average a tenth of the remaining gap: 0.01 + (0.1 - 0.01) / 10 = 0.019,
  // then 0.019 + (0.1 - 0.019) / 10 = 0.0271.
  EXPECT_NEAR(display->deltaTime, 0.019f, 1e-6);
  Time::SetTimeScale(0);
  game.Frame(0.1);
  EXPECT_NEAR(display->deltaTime, 0.0271f, 1e-6) << "real time, also while paused";
  Time::SetTimeScale(1);

  const FrameImage frame = game.Snapshot();
  // A pixel counts as yellow when red and green are high and blue is low. Rows 0 to 19 have room
  // for the 14-pixel text, and a hit in rows 20 to 59 would mean that it is drawn too low or too
  // large.
  int yellow = 0, yellowBelow = 0;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 400; ++x) {
      const Rgba c = frame.At(x, y);
      if (c.r > 200 && c.g > 200 && c.b < 80) ++(y < 20 ? yellow : yellowBelow);
    }
  EXPECT_GT(yellow, 20) << "text 720 / 50 = 14 pixels tall at the top";
  EXPECT_EQ(yellowBelow, 0);
}

// --- Particle colour tool ------------------------------------------------------------------

TEST(particleEasyConfig, AppliesGradientAndSpeedOnceOrEveryFrame) {
  GameHarness game;
  // Two colour groups share one speed: A and B take the red-to-blue gradient, C the grey one, and
  // all three take 2.5.
  GameObject* root = Spawn(R"({"name": "Fx", "components": [{"type": "particleEasyConfig",
      "Speed_custom": 2.5,
      "colorChangeList": [
        {"Name": "sparks", "colored_ParticleSystem": ["A", "B"],
         "Gradient_custom": {"keys": [{"time": 0, "color": "#ff0000"}, {"time": 1, "color": "#0000ff"}]}},
        {"Name": "smoke", "colored_ParticleSystem": ["C"],
         "Gradient_custom": {"keys": [{"time": 0, "color": "#808080"}]}}]}],
      "children": [{"name": "A", "components": [{"type": "ParticleSystem"}]},
                   {"name": "B", "components": [{"type": "ParticleSystem"}]},
                   {"name": "C", "components": [{"type": "ParticleSystem"}]}]})");
  ASSERT_NE(root, nullptr);
  auto* tool = root->GetComponent<particleEasyConfig>();
  auto system = [&](const char* name) {
    return root->transform()->Find(name)->gameObject()->GetComponent<ParticleSystem>();
  };
  // Copies, taken before anything is applied, serve as the reference for every later comparison.
  const Gradient sparks = tool->colorChangeList[0].Gradient_custom;
  const Gradient smoke = tool->colorChangeList[1].Gradient_custom;

  game.Frame();
  EXPECT_EQ(system("A")->playbackSpeed, 1) << "nothing until asked";

  // A one-shot request: the tool applies its settings on the next frame and clears the flag
  // itself.
  tool->applyChanges = true;
  game.Frame();
  EXPECT_FALSE(tool->applyChanges);
  for (const char* name : {"A", "B"})
    EXPECT_EQ(system(name)->colorOverLifetime, sparks) << name;
  EXPECT_EQ(system("C")->colorOverLifetime, smoke);
  for (const char* name : {"A", "B", "C"})
    EXPECT_EQ(system(name)->playbackSpeed, 2.5f) << name;

  // Disturbing the value by hand reveals a second write. If the tool applied again, the speed
  // would be back at 2.5 after the frame.
  system("A")->playbackSpeed = 1;
  game.Frame();
  EXPECT_EQ(system("A")->playbackSpeed, 1) << "applied once only";

  tool->Keep_applyChanges = true;
  // B stays listed in the "sparks" group after it is destroyed, so the pass meets a dead reference
  // and has to go on.
  Destroy(system("B")->gameObject());
  game.Frame();
  EXPECT_EQ(system("A")->playbackSpeed, 2.5f);
  system("A")->colorOverLifetime = {};
  game.Frame();
  EXPECT_EQ(system("A")->colorOverLifetime, sparks) << "reapplied every frame, gone ones skipped";
}

// --- Tween helpers -------------------------------------------------------------------------

TEST(TweenArgs, DefaultsAndTemplateFields) {
  const TweenArgs defaults;
  EXPECT_FLOAT_EQ(defaults.speed, 0.7f);
  EXPECT_EQ(defaults.loopType, LoopType::none);
  EXPECT_EQ(defaults.easeType, EaseType::Linear);
  // Options() carries the record over to what the tween calls take. The field easeType arrives
  // there under the name ease.
  const TweenOptions o = defaults.Options();
  EXPECT_FLOAT_EQ(o.speed, 0.7f);
  EXPECT_EQ(o.loopType, LoopType::none);
  EXPECT_EQ(o.ease, EaseType::Linear);
  EXPECT_FALSE(o.ignoreTimeScale);

  std::string error;
  // Enum fields are given by name in JSON: "easeInCubic" becomes EaseType::EaseInCubic, although
  // the first letter differs in case.
  auto args = Assets::RecordFromJson<TweenArgs>(
      "args.json",
      Json::parse(R"({"speed": 2, "loopType": "pingPong", "easeType": "easeInCubic"})"), error);
  ASSERT_TRUE(args) << error;
  EXPECT_EQ(args->loopType, LoopType::pingPong);
  EXPECT_EQ(args->easeType, EaseType::EaseInCubic);
  // One unknown enum name rejects the whole record instead of falling back to Linear, and the
  // error gives the path of the field at fault.
  EXPECT_FALSE(Assets::RecordFromJson<TweenArgs>("args.json",
                                                 Json::parse(R"({"easeType": "wobbly"})"), error));
  EXPECT_NE(error.find("/easeType"), std::string::npos) << error;
}

TEST(OnComplete, APathMoveAtTweenArgsSpeedDestroysItsObjectOnArrival) {
  GameHarness game;
  GameObject* coin = Spawn(R"({"name": "Coin", "components": [{"type": "OnComplete"}]})");
  Ref<GameObject> ref = coin;
  TweenOptions options = TweenArgs{}.Options();
  // The callback holds a Ref rather than the bare pointer and reaches the component by message
  // name. The OnComplete component answers "OnMoveComplete" by destroying its object.
  options.onComplete = [ref] { SendMessage(ref.get(), "OnMoveComplete"); };
  // The path has two legs of 0.7 units, right and then up. The checks at 1.9 s and 2.1 s stand on
  // either side of the arrival.
  Tween::MoveAlongPath(coin, {{0.7f, 0, 0}, {0.7f, 0.7f, 0}}, 0, options);
  game.Seconds(1.9);
  ASSERT_TRUE(ref) << "1.4 units at 0.7 per second take 2 s";
  game.Seconds(0.2);
  EXPECT_FALSE(ref);
}

// --- On/off buttons ------------------------------------------------------------------------

TEST(TButton, EachStateShowsItsSpriteOnTheButtonsImage) {
  // The image shown is the button's target graphic when set, else the image beside the button.
  const struct {
    const char* button;
    const char* shown;  // path of the image that changes
  } layouts[] = {
      {R"({"type": "Button"},)", "B"},
      {R"({"type": "Button", "targetGraphic": "B/Icon"},)", "B/Icon"},
  };
  for (const auto& layout : layouts) {
    GameHarness game;
    GameObject* ui = Spawn(R"({"name": "Canvas", "components": [{"type": "Canvas"}],
        "children": [{"name": "B", "components": [{"type": "RectTransform", "sizeDelta": [200, 100]},
          {"type": "Image"}, )" +
                           std::string(layout.button) +
                           R"({"type": "TButton", "on": "icon_sound_on", "off": "icon_sound_off"}],
          "children": [{"name": "Icon", "components": [{"type": "RectTransform"}, {"type": "Image"}]}]}]})");
    auto* toggle = Find<TButton>(ui, "B");
    Image* shown = Find<Image>(ui, layout.shown);
    const Sprite* on = FindSprite("icon_sound_on");
    const Sprite* off = FindSprite("icon_sound_off");
    // No frame has run yet, so SetIsOn has to find the image by itself and cannot lean on anything
    // set up at first run.
    toggle->SetIsOn(true);
    EXPECT_EQ(shown->sprite, on) << layout.shown << ": shows at once, before it first runs";
    game.Frame();
    // A tap flips the state, so from on the first tap gives off and the second brings it back.
    Tap(game, 640, 360);
    EXPECT_FALSE(toggle->IsOn());
    EXPECT_EQ(shown->sprite, off) << layout.shown;
    Tap(game, 640, 360);
    EXPECT_TRUE(toggle->IsOn());
    EXPECT_EQ(shown->sprite, on) << layout.shown;
  }
}

namespace {
// The sound and music objects from their templates, and a switch from its template on a canvas.
class SwitchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sound = Instantiate(Assets::LoadTemplate("Sound"))->GetComponent<Sound>();
    music = Instantiate(Assets::LoadTemplate("Music"))->GetComponent<Music>();
    canvas = Spawn(R"({"name": "Canvas", "components": [{"type": "Canvas"}]})");
    game.Frame();
    // Drops whatever was played while the objects started, so that the tests count from zero.
    audio().ClearPlayed();
  }
  template <class T>
  T* MakeSwitch(const char* name) {
    GameObject* obj = Instantiate(Assets::LoadTemplate(name), canvas->transform());
    game.Frame();  // first run: the switch reads the setting
    return obj->GetComponent<T>();
  }
  AudioSystem& audio() { return AudioSystem::Get(); }
  // Clicks since the last call: how many were played, and how many were heard.
  std::pair<int, int> TakeClicks() {
    int played = 0, heard = 0;
    for (const PlayRecord& r : audio().played())
      if (r.clip == "Click") {
        ++played;
        // A muted play still raises played but not heard, which lets a test tell a silent click
        // from a missing one.
        heard += r.audible() ? 1 : 0;
      }
    // Clearing here is what makes each call report just the clicks since the one before.
    audio().ClearPlayed();
    return {played, heard};
  }

  // As a member the harness is built before SetUp runs, so the engine is ready when the templates
  // are instantiated.
  GameHarness game;
  Sound* sound = nullptr;
  Music* music = nullptr;
  GameObject* canvas = nullptr;
};
}  // namespace

TEST_F(SwitchTest, TheSoundSwitchMutesEveryChannelAndExactlyOneClickIsHeardEitherWay) {
  auto* button = MakeSwitch<ButtonSoundToggle>("ButtonSoundToggle");
  EXPECT_TRUE(button->IsOn()) << "on when never stored";
  Image* image = button->GetComponent<Image>();
  EXPECT_EQ(image->sprite, FindSprite("icon_sound_on"));

  // The setting starts on, so the first tap must switch it off. The reverse order would fail at
  // once.
  for (bool on : {false, true}) {
    Tap(game, 640, 360);
    EXPECT_EQ(button->IsOn(), on);
    EXPECT_EQ(Sound::IsEnabled(), on) << "stored";
    // The mute state is checked on all three sources because star sounds and loops have channels
    // of their own.
    for (AudioSource* c :
         {sound->audioSource.get(), sound->loopAudioSource.get(), sound->audioSourceStar.get()})
      EXPECT_EQ(c->mute(), !on);
    EXPECT_EQ(image->sprite, FindSprite(on ? "icon_sound_on" : "icon_sound_off"));
    // The click is played before and after the change. Switching off, the first is heard and the
    // second is muted; switching on, it is the other way round. Either way two are played and one
    // is heard.
    EXPECT_EQ(TakeClicks(), std::make_pair(2, 1)) << (on ? "switching on" : "switching off");
  }

  // A switch made on another screen shows the stored setting.
  sound->SetEnabled(false);
  // The setting was changed through Sound and not by a tap, so the new switch has to pick it up on
  // its first frame.
  auto* other = MakeSwitch<ButtonSoundToggle>("ButtonSoundToggle");
  EXPECT_FALSE(other->IsOn());
  EXPECT_EQ(other->GetComponent<Image>()->sprite, FindSprite("icon_sound_off"));
}

TEST_F(SwitchTest, TheMusicSwitchStopsAndRestartsTheMusicAndLeavesTheSoundAlone) {
  music->Play(Music::Type::Home);
  game.Seconds(1);  // past the cross-fade
  ASSERT_TRUE(music->audioSource->isPlaying());
  auto* button = MakeSwitch<ButtonMusicToggle>("ButtonMusicToggle");
  EXPECT_TRUE(button->IsOn());
  // Called for its clearing alone; the result is not needed.
  TakeClicks();

  Tap(game, 640, 360);
  EXPECT_FALSE(button->IsOn());
  EXPECT_FALSE(Music::IsEnabled());
  EXPECT_FALSE(music->audioSource->isPlaying()) << "stopped at once";
  EXPECT_EQ(button->GetComponent<Image>()->sprite, FindSprite("icon_music_off"));
  // Both clicks are heard, unlike with the sound switch, because turning the music off leaves the
  // sound channels unmuted.
  EXPECT_EQ(TakeClicks(), std::make_pair(2, 2)) << "the click, before and after the change";
  EXPECT_TRUE(Sound::IsEnabled());

  Tap(game, 640, 360);
  EXPECT_TRUE(Music::IsEnabled());
  // Stopping is checked right after the tap, but the restart is given a second before the source
  // must be playing.
  game.Seconds(1);
  EXPECT_TRUE(music->audioSource->isPlaying()) << "the current track comes back";
  EXPECT_EQ(music->currentType, Music::Type::Home);
}

// --- Press animation -----------------------------------------------------------------------

namespace {
// A 200 x 100 lurching element centred on the screen, counting its onClicked.
struct LurchButton {
  // The flag picks how the controller learns of presses: true uses an EventTrigger, false makes it
  // poll the pointer. The element is given no Image or Animation of its own.
  explicit LurchButton(bool eventTrigger) {
    Instantiate(TestTemplate(R"({"name": "Main Camera", "tag": "MainCamera",
        "position": [0, 0, -10], "components": [{"type": "Camera"}]})"));
    GameObject* ui = Spawn(R"({"name": "Canvas", "components": [{"type": "Canvas"}],
        "children": [{"name": "B", "components": [{"type": "RectTransform", "sizeDelta": [200, 100]},
          {"type": "ButtonLurchController", "animateonEventTrigger": )" +
                           std::string(eventTrigger ? "true" : "false") + "}]}]}");
    lurch = Find<ButtonLurchController>(ui, "B");
    // The listener captures this, so the LurchButton must stay at one address for as long as
    // clicks can arrive. The tests keep it as a local and do not copy it.
    lurch->onClicked.AddListener([this] { ++clicks; });
  }
  float scale() const { return lurch->transform()->localScale().x; }
  // Not owned: the object belongs to the scene and goes with it.
  ButtonLurchController* lurch;
  int clicks = 0;
};
}  // namespace

TEST(ButtonLurchController, APressLurchesInRealTimeWhilePausedAndAClickRaisesOnClicked) {
  GameHarness game;
  LurchButton b(true);
  ButtonLurchController* lurch = b.lurch;
  ASSERT_NE(lurch->clip, nullptr);
  ASSERT_NE(lurch->anim, nullptr) << "an Animation is added when missing";
  AnimationClipState* state = lurch->anim->GetState("Lurch");
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(state->layer, 100);
  EXPECT_EQ(state->wrapMode, WrapMode::Once);
  // The JSON gives no Image, so one found here was added by the controller.
  Image* hit = lurch->GetComponent<Image>();
  ASSERT_NE(hit, nullptr) << "an image is added so the pointer can hit it";
  EXPECT_EQ(hit->color.a, 0) << "and it is fully transparent";
  EXPECT_NE(lurch->GetComponent<EventTrigger>(), nullptr);

  // With game time stopped, any movement from here on has to be driven by real time.
  Time::SetTimeScale(0);
  game.Press(640, 360);
  // Checked before a frame runs: the press itself starts the lurch.
  EXPECT_TRUE(lurch->isLurching());
  float smallest = b.scale();
  int frames = 0;
  // The lurch should need about 19 frames. The cap of 60 keeps the loop from hanging should it
  // never end.
  while (lurch->isLurching() && frames < 60) {
    game.Frame();
    // The scale dips and comes back, so the lowest value has to be caught along the way.
    smallest = std::min(smallest, b.scale());
    ++frames;
  }
  Time::SetTimeScale(1);
  EXPECT_NEAR(smallest, 0.9f, 0.01f) << "the punch went down to 0.9 with the game paused";
  EXPECT_NEAR(frames, 0.3 * 60 + 1, 1) << "its 0.3 s of real time, then one more frame";
  EXPECT_FLOAT_EQ(b.scale(), 1) << "back at rest";
  EXPECT_EQ(b.clicks, 0) << "a press alone is no click";

  // This release ends the press made before the animation, so a click still counts after the lurch
  // has finished.
  game.Release(640, 360);
  EXPECT_EQ(b.clicks, 1);
  game.Press(640, 360);
  game.Release(900, 360);
  EXPECT_EQ(b.clicks, 1) << "released off the button";
}

TEST(ButtonLurchController, PollingModeClicksOnlyForAPressAndReleaseInside) {
  // The element covers x 540 to 740 and y 310 to 410 with y running down, so 700,390 is inside,
  // 760,360 lies 20 pixels to the right and 640,300 lies 10 pixels above.
  const Vector2 inside{640, 360}, inside2{700, 390}, outside{760, 360}, above{640, 300};
  const struct {
    Vector2 press, release;
    bool canLurch;
    // Expected results. A press inside is enough to lurch, while a click also needs the release
    // inside; with canLurch off neither happens.
    bool lurches, clicks;
  } cases[] = {
      {inside, inside2, true, true, true},   {inside, outside, true, true, false},
      {outside, inside, true, false, false}, {above, inside, true, false, false},
      {inside, inside, false, false, false},
  };
  for (const auto& c : cases) {
    GameHarness game;
    LurchButton b(false);
    b.lurch->canLurch = c.canLurch;
    EXPECT_EQ(b.lurch->GetComponent<EventTrigger>(), nullptr) << "polling takes no pointer events";
    game.Frame();
    Time::SetTimeScale(0);
    game.Press(c.press.x, c.press.y);
    EXPECT_EQ(b.lurch->isLurching(), c.lurches) << c.press.x << "," << c.press.y;
    // handon follows the press: it is set by one that was accepted and stays false for one that
    // began outside or was blocked.
    EXPECT_EQ(b.lurch->handon, c.lurches);
    game.Seconds(0.1);
    // The comparison works both ways: a rejected press must leave the scale at 0.99 or more.
    EXPECT_EQ(b.scale() < 0.99f, c.lurches) << "the lurch runs with the game paused";
    game.Release(c.release.x, c.release.y);
    Time::SetTimeScale(1);
    EXPECT_EQ(b.clicks, c.clicks ? 1 : 0)
        << c.press.x << "," << c.press.y << " -> " << c.release.x << "," << c.release.y;
    // Cleared by the release even when it falls outside and gives no click, so the next press
    // starts afresh.
    EXPECT_FALSE(b.lurch->handon);
  }
}

// --- Level-button look ---------------------------------------------------------------------

TEST(CButton, SetActiveSpriteSwitchesFacesInteractabilityAndTheVideoBadge) {
  GameHarness game;
  // The lists pair up by index: "Level/Back" goes with button_green and button_grey, "Level/Stars"
  // with star and star_empty. Each listed image has a child "Face" to take the sprite.
  GameObject* ui = Spawn(R"({"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
      {"name": "Level", "components": [{"type": "RectTransform", "sizeDelta": [120, 120]},
        {"type": "Image"}, {"type": "Button"},
        {"type": "CButton", "images": ["Level/Back", "Level/Stars"],
         "activeSprites": ["button_green", "star"], "inactiveSprites": ["button_grey", "star_empty"],
         "_buttonVideo": "Level/Video", "button": "Level", "iconlock": "Level/Lock"}],
       "children": [
         {"name": "Back", "components": [{"type": "RectTransform"}, {"type": "Image"}],
          "children": [{"name": "Face", "components": [{"type": "RectTransform"}, {"type": "Image"}]}]},
         {"name": "Stars", "components": [{"type": "RectTransform"}, {"type": "Image"}],
          "children": [{"name": "Face", "components": [{"type": "RectTransform"}, {"type": "Image"}]}]},
         {"name": "Lock", "components": [{"type": "RectTransform"}, {"type": "Image"}]},
         {"name": "Video", "components": [{"type": "RectTransform"}, {"type": "Image"}]}]}]})");
  auto* level = Find<CButton>(ui, "Level");
  const struct {
    bool active, levelQC;
    const char* back;
    const char* stars;
  } cases[] = {
      {false, true, "button_grey", "star_empty"},
      {true, false, "button_green", "star"},
      {false, false, "button_grey", "star_empty"},
  };
  // One widget goes through all the cases, so each call must also undo the last: the badge shown
  // by the first row is hidden by the second, and the green face of the second turns grey again in
  // the third.
  for (const auto& c : cases) {
    level->SetActiveSprite(c.active, c.levelQC);
    EXPECT_EQ(level->isActive, c.active);
    EXPECT_EQ(Find<Button>(ui, "Level")->interactable, c.active);
    EXPECT_EQ(Find<Image>(ui, "Level/Back/Face")->sprite, FindSprite(c.back));
    EXPECT_EQ(Find<Image>(ui, "Level/Stars/Face")->sprite, FindSprite(c.stars));
    EXPECT_EQ(Find<Image>(ui, "Level/Back")->sprite, nullptr) << "the image itself keeps its look";
    // This holds in the inactive rows too: the lock takes its sprite from activeSprites whatever
    // the state.
    EXPECT_EQ(Find<Image>(ui, "Level/Lock")->sprite, FindSprite("star"))
        << "the lock icon ends on the last active sprite";
    EXPECT_EQ(ui->transform()->Find("Level/Video")->gameObject()->activeSelf(), c.levelQC);
  }

  // Missing pieces are skipped.
  auto* bare =
      Spawn(R"({"components": [{"type": "CButton", "images": [null]}]})")->GetComponent<CButton>();
  // The one image is null, and there are no sprites, button, lock or video badge. The call must
  // pass over them all, even when asked to show the badge, and still store the state.
  bare->SetActiveSprite(false, true);
  EXPECT_FALSE(bare->isActive);
}

// --- Click logger --------------------------------------------------------------------------

TEST(TestClick, LogsEachClickOnItsElement) {
  GameHarness game;
  // The empty second argument leaves the Button out, so TestClick has to receive its clicks
  // without one.
  Spawn(ButtonCanvas(R"({"type": "TestClick"})", ""));
  game.Frame();
  LogCapture log;
  Tap(game, 640, 360);
  Tap(game, 100, 100);
  Tap(game, 650, 370);
  // The tap at 100,100 misses the element, which leaves two of the three to be logged.
  EXPECT_EQ(log.Count("Native---- on click"), 2);
}
