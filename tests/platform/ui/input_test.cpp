/*
 * Checks pointer, key and script input from the event queue up to what a component reads through
 * Input. A probe component samples Input in its Update, so each recorded entry is one frame as
 * game code sees it, and the tests compare those entries with expected phases, positions and key
 * states. Events come from the harness's gesture helpers, from direct injection or from a parsed
 * text script, and they carry reference pixels while Input reports screen pixels. A probe is added
 * before the events a test wants recorded. The script tests at the end call the parser and
 * formatter directly, without a game.
 */
#include "platform/ui/input.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "platform/core/application.h"
#include "platform/render/camera.h"
#include "platform/render/screen.h"
#include "support/harness.h"

namespace {
// What a component saw of the first touch and the keys in each Update.
struct Seen {
  int touches = 0;
  // The phase and the two vectors keep these defaults in a frame without a touch, so two such
  // frames compare equal.
  TouchPhase phase = TouchPhase::Began;
  Vector2 position;
  Vector2 delta;
  bool buttonDown = false, button = false, buttonUp = false;
  bool escapeDown = false, escape = false;
  // Compares floats exactly, with no tolerance. The replay test relies on this to demand identical
  // frames.
  bool operator==(const Seen&) const = default;
};

// Copies the input state into a new entry on every Update. Sampling inside the frame matters
// because a down or up flag holds for one frame only.
class InputProbe final : public Component {
 public:
  std::vector<Seen> frames;
  void Update() override {
    Seen s;
    s.touches = Input::touchCount();
    if (s.touches > 0) {
      const Touch t = Input::GetTouch(0);
      s.phase = t.phase;
      s.position = t.position;
      s.delta = t.deltaPosition;
    }
    s.buttonDown = Input::GetMouseButtonDown(0);
    s.button = Input::GetMouseButton(0);
    s.buttonUp = Input::GetMouseButtonUp(0);
    s.escapeDown = Input::GetKeyDown(KeyCode::Escape);
    s.escape = Input::GetKey(KeyCode::Escape);
    frames.push_back(s);
  }
};

// Creates the probe and uses up its starting frame, so that frames[0] is the first frame the test
// itself runs. The list is empty on return.
InputProbe* AddProbe(GameHarness& game) {
  InputProbe* probe = GameObject::Create("Probe")->AddComponent<InputProbe>();
  game.Frame();  // Start runs; the probe records from the next frame on
  probe->frames.clear();
  return probe;
}

const char* PhaseName(TouchPhase p) {
  switch (p) {
    case TouchPhase::Began:
      return "Began";
    case TouchPhase::Moved:
      return "Moved";
    case TouchPhase::Stationary:
      return "Stationary";
    case TouchPhase::Ended:
      return "Ended";
    case TouchPhase::Canceled:
      return "Canceled";
  }
  // Reached only by a value outside the enumerators, as the switch returns for each one listed.
  return "?";
}

// "Began Moved -" : the first touch's phase in each frame, "-" for no touch.
std::string Phases(const std::vector<Seen>& frames) {
  std::string out;
  for (const Seen& s : frames) {
    if (!out.empty()) out += " ";
    out += s.touches ? PhaseName(s.phase) : "-";
  }
  return out;
}

// Parses a script that is meant to be valid. A parse error is reported as a test failure but does
// not stop the test, and the caller then gets an empty list.
std::vector<InputEvent> Script(const std::string& text) {
  std::vector<InputEvent> events;
  std::string error;
  EXPECT_TRUE(ParseInputScript(text, "test.txt", events, error)) << error;
  return events;
}
}  // namespace

// Press, Move and Release each run a frame of their own, so with the two Frame calls the probe
// holds five entries, one for each expected phase.
TEST(Input, MouseDragGoesThroughEveryTouchPhaseInScreenPixels) {
  GameHarness game;
  InputProbe* probe = AddProbe(game);
  game.Press(100, 200);
  game.Move(130, 180);
  game.Frame();
  game.Release(130, 180);
  game.Frame();

  EXPECT_EQ(Phases(probe->frames), "Began Moved Stationary Ended -");
  const auto& f = probe->frames;
  // Reference pixels (top left origin) become screen pixels (bottom left origin, y up).
  EXPECT_EQ(f[0].position, (Vector2{100, 520}));
  EXPECT_EQ(f[0].delta, (Vector2{}));
  EXPECT_EQ(f[1].position, (Vector2{130, 540}));
  // From (100, 520) to (130, 540). The pointer went from y 200 to y 180 in reference pixels, which
  // is up the screen, so the delta is +20.
  EXPECT_EQ(f[1].delta, (Vector2{30, 20}));
  EXPECT_EQ(f[2].delta, (Vector2{}));
  EXPECT_EQ(f[3].position, (Vector2{130, 540}));
  // Mouse button 0 follows the first touch.
  EXPECT_TRUE(f[0].buttonDown && f[0].button && !f[0].buttonUp);
  EXPECT_TRUE(!f[1].buttonDown && f[1].button && !f[1].buttonUp);
  // In the Ended frame the button already reads as not held, although the touch is still listed.
  EXPECT_TRUE(!f[3].buttonDown && !f[3].button && f[3].buttonUp);
  EXPECT_TRUE(!f[4].buttonDown && !f[4].button && !f[4].buttonUp);
  // The position stays at the release point after the touch has gone.
  EXPECT_EQ(Input::mousePosition(), (Vector3{130, 540, 0}));
}

// Events that arrive together are spread over frames so that no phase is lost. For down, up, down
// the first frame takes the down, the second the up and the third the new down. A move queued
// behind a down is absorbed instead, and no Moved frame follows.
TEST(Input, OnePointerChangeAFrame) {
  struct Case {
    const char* name;
    std::vector<InputEvent> events;  // injected before one frame
    const char* phases;              // over four frames
  };
  const InputEvent down{0, InputEvent::Kind::Down, 10, 10, KeyCode::None};
  const InputEvent move{0, InputEvent::Kind::Move, 20, 10, KeyCode::None};
  const InputEvent up{0, InputEvent::Kind::Up, 20, 10, KeyCode::None};
  const InputEvent cancel{0, InputEvent::Kind::Cancel, 0, 0, KeyCode::None};
  const Case cases[] = {
      {"a tap inside one frame", {down, up}, "Began Ended - -"},
      {"a move after the down stays in the Began frame",
       {down, move},
       "Began Stationary Stationary Stationary"},
      {"down, up, down again", {down, up, down}, "Began Ended Began Stationary"},
      {"cancel instead of up", {down, cancel}, "Began Canceled - -"},
      {"an up with nothing held", {up}, "- - - -"},
  };
  for (const Case& c : cases) {
    // A fresh game for each case, since some cases end with the pointer still held.
    GameHarness game;
    InputProbe* probe = AddProbe(game);
    for (const InputEvent& e : c.events)
      game.Inject(e);
    game.Frames(4);
    EXPECT_EQ(Phases(probe->frames), c.phases) << c.name;
  }
}

// A key event has no matching release: both GetKeyDown and GetKey are true for one frame and false
// in the next.
TEST(Input, KeysAreDownOnlyInTheirFrame) {
  GameHarness game;
  InputProbe* probe = AddProbe(game);
  game.Key(KeyCode::Escape);
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::Escape));
  EXPECT_FALSE(Input::GetKeyDown(KeyCode::Space));
  game.Frame();
  EXPECT_FALSE(Input::GetKeyDown(KeyCode::Escape));
  ASSERT_EQ(probe->frames.size(), 2u);
  EXPECT_TRUE(probe->frames[0].escapeDown && probe->frames[0].escape);
  EXPECT_FALSE(probe->frames[1].escapeDown || probe->frames[1].escape);

  // Every presentation key arrives by name from a script, and "back" is escape.
  const std::pair<const char*, KeyCode> keys[] = {
      {"escape", KeyCode::Escape}, {"back", KeyCode::Escape}, {"space", KeyCode::Space},
      {"tab", KeyCode::Tab},       {"h", KeyCode::H},         {"1", KeyCode::Alpha1},
      {"2", KeyCode::Alpha2},      {"3", KeyCode::Alpha3},
  };
  for (auto [name, key] : keys) {
    // Time 0 is already due, so the key arrives in the very next frame.
    game.input().PlayScript(Script("0 key " + std::string(name)));
    game.Frame();
    EXPECT_TRUE(Input::GetKeyDown(key)) << name;
  }
}

TEST(Input, ScriptEventsLandInTheFrameOfTheirTime) {
  GameHarness game;
  InputProbe* probe = AddProbe(game);
  const double start = InputSystem::Now();
  std::vector<InputEvent> events = Script("0.5 down 640 360\n0.75 up\n");
  // Script times are compared with InputSystem::Now(), which has moved on while the probe was
  // added, so the events are shifted to count from here.
  for (InputEvent& e : events)
    e.time += start;
  game.input().PlayScript(events);
  std::vector<double> began, ended;
  // Runs until the script is used up and the touch has gone. The order of the test matters: the
  // script is unfinished at first, so back() is not called on the empty list.
  while (!game.input().scriptFinished() || probe->frames.back().touches) {
    game.Frame();
    const Seen& s = probe->frames.back();
    if (s.touches && s.phase == TouchPhase::Began) began.push_back(InputSystem::Now() - start);
    if (s.touches && s.phase == TouchPhase::Ended) ended.push_back(InputSystem::Now() - start);
  }
  ASSERT_EQ(began.size(), 1u);
  ASSERT_EQ(ended.size(), 1u);
  // An event may land up to one 60 Hz frame after its time but not before it. The 1e-6 absorbs
  // rounding in the summed clock.
  EXPECT_NEAR(began[0], 0.5, 1.0 / 60 + 1e-6);
  EXPECT_GE(began[0], 0.5 - 1e-6);
  EXPECT_GE(ended[0], 0.75 - 1e-6);
  EXPECT_LT(ended[0], 0.75 + 1.0 / 60);
  // "up" without a position lets go where the pointer is.
  EXPECT_EQ(probe->frames.back().touches, 0);
  EXPECT_EQ(Input::mousePosition(), (Vector3{640, 360, 0}));
}

TEST(Input, ARecordingReplaysToTheSameFrames) {
  // Record a session with a gesture and keys spread over frames, then replay it in a fresh
  // run: every frame must see the same input.
  std::vector<std::string> lines;
  // Declared outside the block, because the recording game must be destroyed before the replaying
  // one is made.
  std::vector<Seen> live;
  {
    GameHarness game;
    InputProbe* probe = AddProbe(game);
    // Set after AddProbe, so the recording covers just the frames that the probe keeps.
    game.input().SetRecorder([&](const InputEvent& e) { lines.push_back(FormatInputEvent(e)); });
    game.Frames(3);
    game.Drag(300, 300, 420, 250, 0.2);
    game.Frames(2);
    game.Key(KeyCode::Escape);
    game.Move(500, 500);
    // A down and an up in the same frame must be spread over frames in the replay exactly as they
    // were live.
    game.Inject({0, InputEvent::Kind::Down, 1, 2, KeyCode::None});
    game.Inject({0, InputEvent::Kind::Up, 1, 2, KeyCode::None});
    game.Frames(3);
    live = probe->frames;
  }
  std::string text;
  for (const std::string& l : lines)
    text += l + "\n";
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(text.find(" down 300 300\n"), std::string::npos) << text;
  EXPECT_NE(text.find(" key escape\n"), std::string::npos) << text;

  GameHarness replay;
  InputProbe* probe = AddProbe(replay);
  // The times are not shifted here. This works only if both games reach this point at the same
  // clock time, so the setup before it must run the same number of frames in each.
  replay.input().PlayScript(Script(text));
  replay.Frames(static_cast<int>(live.size()));
  ASSERT_EQ(probe->frames.size(), live.size());
  for (size_t i = 0; i < live.size(); ++i)
    EXPECT_EQ(probe->frames[i], live[i]) << "frame " << i << "\n" << text;
}

TEST(Input, ReferencePixelsMeanTheSameWorldPointAtAnyScreenSize) {
  const std::pair<int, int> sizes[] = {{1280, 720}, {2400, 1080}, {1000, 1000}, {2048, 1536}};
  for (auto [w, h] : sizes) {
    GameHarness game;
    Camera* cam = GameObject::Create("Cam")->AddComponent<Camera>();
    cam->gameObject()->tag = "MainCamera";
    cam->transform()->SetPosition({3, 1, -10});
    Screen::SetResolution(w, h, true);
    // One unit right of the view's centre, two up: 60 reference pixels a unit from 16:9 up; a
    // narrower screen keeps the 16:9 width of world, so its units are smaller.
    const float unit = 60.0f * std::min(1.0f, Screen::referenceWidth() / 1280.0f);
    // Reference y grows downward, so two units up is subtracted from the middle row, 360.
    game.Press(Screen::referenceWidth() / 2.0f + unit, 360 - 2 * unit);
    const Touch t = Input::GetTouch(0);
    // Depth 0 lies in the camera's own plane, hence the expected z of -10. The camera at (3, 1)
    // plus one right and two up gives (4, 3).
    const Vector3 world = Camera::main()->ScreenToWorldPoint({t.position.x, t.position.y, 0});
    EXPECT_NEAR(world.x, 4, 1e-4) << w << "x" << h;
    EXPECT_NEAR(world.y, 3, 1e-4) << w << "x" << h;
    EXPECT_NEAR(world.z, -10, 1e-6);
  }
}

TEST(Input, APortraitScreenTakesNoTouchesButStillTheBackKey) {
  GameHarness game;
  Screen::SetResolution(1080, 2400, true);
  EXPECT_TRUE(Screen::isPortrait());
  game.Press(480, 360);
  EXPECT_EQ(Input::touchCount(), 0);
  game.input().Inject({0, InputEvent::Kind::Key, 0, 0, KeyCode::Escape});
  game.Frame();
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::Escape));
  // Turned to landscape, it plays again.
  Screen::SetResolution(2400, 1080, true);
  // Lets go of the press made in portrait first, so that the next Press is a new touch.
  game.Release(480, 360);
  game.Press(480, 360);
  EXPECT_EQ(Input::touchCount(), 1);
}

TEST(Input, AHandlerInFrontTakesTheBackKeyFirst) {
  GameHarness game;
  int calls = 0;
  // While the handler is registered it uses up the key, so game code does not see it. The returned
  // id is what removes it again.
  const int id = game.input().AddBackHandler([&] { ++calls; });
  game.input().Inject({0, InputEvent::Kind::Key, 0, 0, KeyCode::Escape});
  game.Frame();
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(Input::GetKeyDown(KeyCode::Escape));
  game.input().RemoveBackHandler(id);
  game.input().Inject({0, InputEvent::Kind::Key, 0, 0, KeyCode::Escape});
  game.Frame();
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::Escape));
}

TEST(Input, QuitEventAsksTheApplicationToQuit) {
  GameHarness game;
  game.input().PlayScript(Script("0 quit"));
  game.Frame();
  EXPECT_TRUE(Application::isQuitting());
  // The quit flag is static and outlives this game, so it is cleared for the tests that follow.
  Application::ResetQuit();
}

TEST(InputScript, ReadsEveryKindAndWritesItBack) {
  const std::string text =
      "# a comment line\n"
      "1.5 down 640 360\n"
      "\n"
      "1.6 move 600.5 380   # trailing comment\n"
      "1.9 up 600 380\n"
      "2 up\n"
      "2.1 cancel\n"
      "2.4 key escape\n"
      "2.4 key BACK\n"
      "9 quit\n";
  std::vector<InputEvent> events = Script(text);
  // The comment and the blank line yield no event, which leaves eight. The fixed indexes below and
  // the written array depend on that count.
  ASSERT_EQ(events.size(), 8u);
  EXPECT_EQ(events[0].kind, InputEvent::Kind::Down);
  EXPECT_EQ(events[0].time, 1.5);
  EXPECT_EQ(events[1].x, 600.5f);
  // Key names ignore case, and "back" is stored as escape, so it is also written back as "escape".
  EXPECT_EQ(events[6].key, KeyCode::Escape);
  const char* written[] = {"1.5 down 640 360", "1.6 move 600.5 380", "1.9 up 600 380", "2 up",
                           "2.1 cancel",       "2.4 key escape",     "2.4 key escape", "9 quit"};
  for (size_t i = 0; i < events.size(); ++i)
    EXPECT_EQ(FormatInputEvent(events[i]), written[i]);
  // Times are written in whole milliseconds, rounded down: never later than the frame.
  InputEvent late{1.5166666, InputEvent::Kind::Quit, 0, 0, KeyCode::None};
  // Rounding to the nearest millisecond would give 1.517, which is after the frame at 1.51667, and
  // a replay would deliver the event one frame late.
  EXPECT_EQ(FormatInputEvent(late), "1.516 quit");
}

TEST(InputScript, ErrorsNameTheFileAndLine) {
  struct Case {
    const char* text;
    const char* error;
  };
  // Comment lines count toward the line number, as the second case shows. Times may repeat but not
  // go backwards.
  const Case cases[] = {
      {"soon down 1 2", "INPUT: demo.txt:1: expected a time in seconds, not 'soon'"},
      {"# c\n1 down 1", "INPUT: demo.txt:2: down needs a position"},
      {"1 move 1 x", "INPUT: demo.txt:1: move needs a position"},
      {"1 jump", "INPUT: demo.txt:1: unknown event 'jump'"},
      {"1 key f", "INPUT: demo.txt:1: unknown key 'f'"},
      {"1 key", "INPUT: demo.txt:1: key needs a key name"},
      {"2 quit\n1 quit", "INPUT: demo.txt:2: time 1 is before the previous event's 2"},
      {"1 quit now", "INPUT: demo.txt:1: unexpected 'now' after quit"},
      {"-1 quit", "INPUT: demo.txt:1: expected a time in seconds, not '-1'"},
      {"1", "INPUT: demo.txt:1: expected an event after the time"},
  };
  for (const Case& c : cases) {
    // Starts with one event, so that a list left alone can be told from one that was cleared or
    // added to. In the "2 quit, 1 quit" case even the valid first line must not be added.
    std::vector<InputEvent> events{InputEvent{}};
    std::string error;
    EXPECT_FALSE(ParseInputScript(c.text, "demo.txt", events, error)) << c.text;
    // rfind with position 0 tests for a prefix, so a message may say more after the expected text.
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    EXPECT_EQ(events.size(), 1u) << "a failed parse leaves the list alone";
  }
}
