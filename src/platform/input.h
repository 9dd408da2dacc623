#pragma once
// Player input: touches with phases (the mouse acts as the first touch), pointer position, and
// keys, all read once per frame at step 1 (so every component sees the same input all frame).
//
// Sources: SDL events in the window, a recorded input file (--input, the same format --record
// writes), or a test injecting events through InputSystem. Touch and mouse positions are screen
// pixels of the real output (Screen::width x Screen::height), origin bottom left, y up, which is
// what Camera::ScreenToWorldPoint takes. Recorded and injected events use reference pixels
// (1280 x 720, origin top left) so a recording replays the same at any window size.

#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/math.h"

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
  int fingerId = 0;
  /// Screen pixels, origin bottom left, y up (as Camera::ScreenToWorldPoint takes it).
  Vector2 position;
  Vector2 deltaPosition;
  TouchPhase phase = TouchPhase::Began;
};

namespace Input {
int touchCount();
/// Touch `index` of this frame (0 is the first finger, or the mouse).
Touch GetTouch(int index);
/// Mouse/primary pointer in screen pixels, origin bottom left, y up.
Vector3 mousePosition();
/// Button 0 is the primary pointer.
bool GetMouseButtonDown(int button);
bool GetMouseButton(int button);
bool GetMouseButtonUp(int button);
/// True in the frame the key went down (escape also stands for the phone's back key).
bool GetKeyDown(KeyCode key);
bool GetKey(KeyCode key);
}  // namespace Input

/// One raw input event, as recorded and replayed; positions in reference pixels, origin top left.
struct InputEvent {
  enum class Kind { Down, Move, Up, Key, Quit };
  double time = 0;  // game seconds since start (for files); ignored when injected directly
  Kind kind = Kind::Down;
  float x = 0, y = 0;
  KeyCode key = KeyCode::None;
};

/// Parses an input file ("1.5 down 640 360", "2.4 key escape", "9 quit"; '#' starts a comment).
/// False with "INPUT: FILE:LINE: reason" in `error` on a malformed line.
bool ParseInputScript(const std::string& text, const std::string& fileLabel,
                      std::vector<InputEvent>& out, std::string& error);
std::string FormatInputEvent(const InputEvent& e);
