#pragma once
// Player input: touches with phases (the mouse acts as the first touch), pointer position, and
// keys, all read once per frame at step 1 (so every component sees the same input all frame).
//
// Sources: SDL events in the window, a recorded input file (--input, the same format --record
// writes), or a test injecting events through InputSystem. Touch and mouse positions are screen
// pixels of the real output (Screen::width x Screen::height), origin bottom left, y up, which is
// what Camera::ScreenToWorldPoint takes (Screen::ScreenToReference turns them into reference
// pixels for the user interface). Recorded and injected events use reference pixels (720 high,
// as wide as the screen's shape: 1280 on 16:9; origin top left) so a recording replays the same
// at any window size of its shape.
//
// Phases of the first touch, frame by frame: Began in the frame the pointer went down; then
// Moved in each frame it moved, Stationary in each frame it did not; Ended in the frame it went
// up (the touch is still counted that frame, then gone); Canceled instead of Ended when the
// window lost focus while it was held. A pointer changes phase at most once per frame: an up
// that arrives in the same frame as its down is held over to the next frame, so a quick tap is
// always seen as Began, then Ended.
//
// Keys: GetKeyDown is true only in the frame the key went down. Escape also stands for the
// phone's back key.

#include <functional>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/math.h"

class RenderDevice;
union SDL_Event;

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

enum class KeyCode {
  None,
  Escape,
  Space,
  Tab,
  H,
  Alpha1,
  Alpha2,
  Alpha3,
  Return,
  Left,
  Right,
  Up,
  Down
};

struct Touch {
  /// 0 for the first finger (or the mouse); further fingers get the lowest free number.
  int fingerId = 0;
  /// Screen pixels, origin bottom left, y up (as Camera::ScreenToWorldPoint takes it).
  Vector2 position;
  /// How far it moved since the last frame, screen pixels.
  Vector2 deltaPosition;
  TouchPhase phase = TouchPhase::Began;
};

namespace Input {
/// Touches of this frame: the held ones plus those that ended this frame.
int touchCount();
/// Touch `index` of this frame (0 is the first finger, or the mouse); a default Touch when out
/// of range.
Touch GetTouch(int index);
/// Mouse/primary pointer in screen pixels, origin bottom left, y up (z is 0). It keeps the last
/// position while the pointer is up.
Vector3 mousePosition();
/// Button 0 is the primary pointer (the left mouse button or the first finger); 1 is the
/// right button, 2 the middle one.
bool GetMouseButtonDown(int button);
bool GetMouseButton(int button);
bool GetMouseButtonUp(int button);
/// True in the frame the key went down (escape also stands for the phone's back key).
bool GetKeyDown(KeyCode key);
/// True while the key is held (a replayed or injected key counts as held for its one frame).
bool GetKey(KeyCode key);
}  // namespace Input

/// One raw input event, as recorded and replayed; positions in reference pixels, origin top left.
struct InputEvent {
  enum class Kind { Down, Move, Up, Cancel, Key, Quit };
  /// Seconds on the input clock since the start (see InputSystem::Now); ignored when injected.
  double time = 0;
  Kind kind = Kind::Down;
  float x = 0, y = 0;
  KeyCode key = KeyCode::None;
};

/// The longest replay: an hour of game time (minutes to run headless).
inline constexpr double kMaxScriptSeconds = 3600;
inline constexpr double kMaxScriptPixels = 100000;

/// Parses an input file, one event per line, `TIME KIND ARGS`:
///   1.5 down 640 360     the pointer goes down at (640, 360) reference pixels
///   1.6 move 600 380     it moves (held or not)
///   1.9 up 600 380       it goes up (the position may be left out: where it is)
///   2.0 cancel           a held pointer is cancelled (the window lost focus)
///   2.4 key escape       a key is pressed: escape (or back), space, tab, h, 1, 2, 3, return,
///                        left, right, up, down
///   9 quit               the run ends
/// '#' starts a comment; blank lines are skipped; times must not go backwards and stay within
/// kMaxScriptSeconds, positions within ±kMaxScriptPixels (a pointer dragged off the window is
/// still recorded, a few screens away at most). False with "INPUT: FILE:LINE: reason" in `error`
/// on a malformed line (and `out` unchanged).
bool ParseInputScript(const std::string& text, const std::string& fileLabel,
                      std::vector<InputEvent>& out, std::string& error);
/// One line of the file format, without the newline; times are written in whole milliseconds,
/// rounded down, so a replayed event lands in the frame it was recorded in or the one before.
std::string FormatInputEvent(const InputEvent& e);
/// "escape", "space", ... as the file format spells them; "" for None.
std::string KeyName(KeyCode key);
/// The key of a name in the file format (also "back" and "enter"); None when unknown.
KeyCode KeyFromName(std::string_view name);

/// The per-engine input state and its sources. Created with the engine's other systems; game
/// code reads it through the Input functions above.
class InputSystem final : public EngineSystem {
 public:
  InputSystem();
  ~InputSystem() override;

  /// Before everything else in step 1.
  int Order() const override { return -1000; }
  /// Step 1: takes in the events queued since the last frame (and the script's due ones) and
  /// works out this frame's touches, buttons and keys.
  void BeginFrame() override;

  /// The clock of input files and screenshot times: seconds since the start on the game's
  /// unscaled clock. It equals game time while the time scale is 1, and keeps running while a
  /// pause holds game time at 0, so a recording can close the dialog that paused the game.
  static double Now();

  /// Queues an event (reference pixels) for the next frame's input step; its time is ignored.
  /// A quit event asks the application to quit.
  void Inject(const InputEvent& e);
  /// Plays `events` at their times from now on (replacing any script). While a script plays, the
  /// window's own pointer and key events are ignored, so a replay is not disturbed.
  void PlayScript(std::vector<InputEvent> events);
  bool scriptPlaying() const;
  /// True once every event of the script has been taken in.
  bool scriptFinished() const;
  /// The time of the script's last event (0 without one).
  double scriptEndTime() const;

  /// Called with every event as the input step takes it in, stamped with Now(); moves are
  /// coalesced to the last one per frame. For --record.
  void SetRecorder(std::function<void(const InputEvent&)> recorder);

  /// Feeds one SDL event of the window: mouse, finger, key and focus events. `device` maps
  /// window coordinates to reference pixels (letterbox bars included).
  void HandleSdlEvent(const SDL_Event& e, const RenderDevice& device);

  // The state of this frame, as the Input functions report it.
  const std::vector<Touch>& touches() const { return m_touches; }
  Vector2 pointerScreen() const;
  /// The primary pointer in reference pixels.
  Vector2 pointerReference() const { return m_pointerRef; }
  bool ButtonDown(int button) const;
  bool ButtonHeld(int button) const;
  bool ButtonUp(int button) const;
  bool KeyDown(KeyCode key) const;
  bool KeyHeld(KeyCode key) const;

  /// What stands in front of the game and is not part of it (a store's purchase sheet, a test
  /// ad) takes the back key first, as a phone's system sheet does: while any is registered, a
  /// press of escape calls the one registered last, and nothing reads that press through
  /// GetKeyDown or GetKey. Called in step 1; the handler may remove itself. Returns an id for
  /// RemoveBackHandler.
  int AddBackHandler(std::function<void()> onBack);
  void RemoveBackHandler(int id);

 private:
  enum class RawKind {
    PointerDown,
    PointerMove,
    PointerUp,
    PointerCancel,
    FingerDown,
    FingerMove,
    FingerUp,
    ButtonDown,
    ButtonUp,
    KeyTap,
    KeyDown,
    KeyUp,
    FocusLost,
    Quit
  };
  struct Raw {
    RawKind kind = RawKind::PointerMove;
    Vector2 ref;  // reference pixels; NaN: where the pointer is
    KeyCode key = KeyCode::None;
    long long finger = 0;  // SDL finger id
    int button = 0;
  };
  struct Pointer {
    bool active = false;  // held, or ended this frame
    bool held = false;
    bool changed = false;  // went down, up or was cancelled this frame
    int fingerId = 0;
    long long sdlFinger = -1;
    Vector2 ref;       // reference pixels
    Vector2 startRef;  // where it was when this frame began
    TouchPhase phase = TouchPhase::Began;
  };

  void Queue(const Raw& r);
  /// False when the event must wait for the next frame (a second change of one pointer).
  bool Apply(const Raw& r);
  bool Press(Pointer& p, Vector2 ref);
  bool Lift(Pointer& p, Vector2 ref, TouchPhase how);
  void Record(InputEvent e);
  Pointer* FindFinger(long long sdlFinger);
  void PressKey(KeyCode key, bool tap);

  std::vector<Raw> m_queue;
  std::vector<InputEvent> m_script;
  size_t m_scriptNext = 0;
  std::function<void(const InputEvent&)> m_recorder;
  bool m_hasPendingMove = false;
  InputEvent m_pendingMove;

  Vector2 m_pointerRef{kReferenceCentreX, kReferenceCentreY};
  Pointer m_primary;               // the mouse's left button or the first finger: fingerId 0
  long long m_primaryFinger = -1;  // the SDL finger queued as the primary pointer, -1 for none
  std::vector<Pointer> m_fingers;  // further SDL fingers
  std::vector<Touch> m_touches;
  bool m_buttonHeld[3] = {false, false, false};
  bool m_buttonDown[3] = {false, false, false};
  bool m_buttonUp[3] = {false, false, false};
  std::vector<KeyCode> m_keysDown;
  std::vector<KeyCode> m_keysHeld;
  std::vector<KeyCode> m_keysTapped;  // held for their one frame only
  std::vector<std::pair<int, std::function<void()>>> m_backHandlers;
  int m_nextBackHandler = 1;

  static constexpr float kReferenceCentreX = 640.0f;
  static constexpr float kReferenceCentreY = 360.0f;
};
