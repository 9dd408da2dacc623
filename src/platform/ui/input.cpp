/*
 * Turns window, scripted and injected events into one queue of raw events, and once per frame
 * turns that queue into the touches, buttons and keys the Input functions report. BeginFrame
 * clears what lasted one frame, adds the script's due events to the queue, then applies the queue
 * in order until an event has to wait. An event waits when its pointer has already gone down or up
 * in this frame, and those behind it wait too. Positions stay in reference pixels until they are
 * reported in screen pixels. The recorder is fed as events are applied, and the text functions
 * read and write the format it is saved in.
 */
#include "platform/ui/input.h"

#include <SDL.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <sstream>

#include "platform/core/application.h"
#include "platform/core/time.h"
#include "platform/render/render_device.h"
#include "platform/render/screen.h"

namespace {
// Stands for "no position given" in an event. NaN is unequal even to itself, so it has to be
// tested with std::isnan, never with ==.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// Events this close before a frame's time are due in it (frame times are sums of floats).
constexpr double kDueTolerance = 1e-6;

// Null while no engine is current or it has no InputSystem; the Input functions then answer with
// neutral values instead of failing.
InputSystem* System() {
  Engine* engine = Engine::Current();
  return engine ? engine->FindSystem<InputSystem>() : nullptr;
}

Vector2 ToScreen(Vector2 ref) {
  return Screen::ReferenceToScreen(ref);
}

bool Contains(const std::vector<KeyCode>& keys, KeyCode k) {
  return std::find(keys.begin(), keys.end(), k) != keys.end();
}

// Erases all copies of the key, not just the first: m_keysTapped can hold a key twice when it is
// tapped twice in one frame.
void Remove(std::vector<KeyCode>& keys, KeyCode k) {
  keys.erase(std::remove(keys.begin(), keys.end(), k), keys.end());
}

struct KeyNameEntry {
  KeyCode key;
  const char* name;
};
// The first name of a key is the one files are written with.
constexpr KeyNameEntry kKeyNames[] = {
    {KeyCode::Escape, "escape"}, {KeyCode::Escape, "back"}, {KeyCode::Space, "space"},
    {KeyCode::Tab, "tab"},       {KeyCode::H, "h"},         {KeyCode::Alpha1, "1"},
    {KeyCode::Alpha2, "2"},      {KeyCode::Alpha3, "3"},    {KeyCode::Return, "return"},
    {KeyCode::Return, "enter"},  {KeyCode::Left, "left"},   {KeyCode::Right, "right"},
    {KeyCode::Up, "up"},         {KeyCode::Down, "down"},
};

// Several SDL codes fold into one KeyCode, so the digits and Enter of the keypad act like the main
// ones. None tells HandleSdlEvent to drop the event.
KeyCode KeyFromSdl(SDL_Keycode k) {
  switch (k) {
    case SDLK_ESCAPE:
    case SDLK_AC_BACK:
      return KeyCode::Escape;
    case SDLK_SPACE:
      return KeyCode::Space;
    case SDLK_TAB:
      return KeyCode::Tab;
    case SDLK_h:
      return KeyCode::H;
    case SDLK_1:
    case SDLK_KP_1:
      return KeyCode::Alpha1;
    case SDLK_2:
    case SDLK_KP_2:
      return KeyCode::Alpha2;
    case SDLK_3:
    case SDLK_KP_3:
      return KeyCode::Alpha3;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return KeyCode::Return;
    case SDLK_LEFT:
      return KeyCode::Left;
    case SDLK_RIGHT:
      return KeyCode::Right;
    case SDLK_UP:
      return KeyCode::Up;
    case SDLK_DOWN:
      return KeyCode::Down;
    default:
      return KeyCode::None;
  }
}

// Without a precision, to_chars writes the shortest digits that read back as the same double, so
// 3600.0 becomes "3600". A value too long for the buffer comes out as "0".
std::string FormatNumber(double v) {
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  if (ec != std::errc()) return "0";
  return std::string(buf, end);
}

// Shortest text that reads back as the same float, in fixed notation.
std::string FormatFloat(float v) {
  char buf[64];
  // The float overload matters here: widened to double first, 0.1f would be written as
  // 0.10000000149011612 instead of 0.1.
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  if (ec != std::errc()) return "0";
  return std::string(buf, end);
}
}  // namespace

// --- Input -------------------------------------------------------------------------------------

namespace Input {
int touchCount() {
  InputSystem* s = System();
  return s ? static_cast<int>(s->touches().size()) : 0;
}

Touch GetTouch(int index) {
  InputSystem* s = System();
  // An index out of range, or no input system, yields a default Touch, whose phase is Began; check
  // touchCount first to tell it from a real one.
  if (!s || index < 0 || index >= static_cast<int>(s->touches().size())) return {};
  return s->touches()[static_cast<size_t>(index)];
}

Vector3 mousePosition() {
  InputSystem* s = System();
  // Without an input system this is the centre of the 1280 x 720 reference screen, the same place
  // m_pointerRef starts at.
  const Vector2 p = s ? s->pointerScreen() : ToScreen({640.0f, 360.0f});
  return {p.x, p.y, 0.0f};
}

bool GetMouseButtonDown(int button) {
  InputSystem* s = System();
  return s && s->ButtonDown(button);
}

bool GetMouseButton(int button) {
  InputSystem* s = System();
  return s && s->ButtonHeld(button);
}

bool GetMouseButtonUp(int button) {
  InputSystem* s = System();
  return s && s->ButtonUp(button);
}

bool GetKeyDown(KeyCode key) {
  InputSystem* s = System();
  return s && s->KeyDown(key);
}

bool GetKey(KeyCode key) {
  InputSystem* s = System();
  return s && s->KeyHeld(key);
}
}  // namespace Input

// --- The file format ---------------------------------------------------------------------------

std::string KeyName(KeyCode key) {
  // The scan stops at the first match, so the order of the table decides the spelling: Escape is
  // written "escape", though "back" is read as well.
  for (const auto& e : kKeyNames)
    if (e.key == key) return e.name;
  return "";
}

KeyCode KeyFromName(std::string_view name) {
  std::string lower(name);
  // The cast to unsigned char is needed because std::tolower is undefined for negative values,
  // which a plain char can hold for non-ASCII bytes.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const auto& e : kKeyNames)
    if (lower == e.name) return e.key;
  return KeyCode::None;
}

// Reads line by line into a local list and hands it to `out` only after the last line has passed,
// so a failure halfway leaves the caller's events as they were.
bool ParseInputScript(const std::string& text, const std::string& fileLabel,
                      std::vector<InputEvent>& out, std::string& error) {
  std::vector<InputEvent> events;
  std::istringstream in(text);
  std::string line;
  int lineNo = 0;
  double last = 0;
  // Returns false so that callers can write `return fail(...)`. lineNo also counts blank and
  // comment lines, so the message matches what an editor shows.
  auto fail = [&](const std::string& why) {
    error = "INPUT: " + fileLabel + ":" + std::to_string(lineNo) + ": " + why;
    return false;
  };
  // The whole word must be a number: "1.5s" fails because parsing stops before the end. The
  // isfinite test is needed because from_chars also accepts "inf" and "nan", and a NaN time would
  // slip through the comparisons below.
  auto number = [](const std::string& s, double& v) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return ec == std::errc() && p == s.data() + s.size() && std::isfinite(v);
  };
  while (std::getline(in, line)) {
    ++lineNo;
    if (size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string word; words >> word;)
      w.push_back(word);
    if (w.empty()) continue;
    InputEvent e;
    if (!number(w[0], e.time) || e.time < 0)
      return fail("expected a time in seconds, not '" + w[0] + "'");
    if (e.time > kMaxScriptSeconds)
      return fail("time " + w[0] + " is past the longest replay, " +
                  FormatNumber(kMaxScriptSeconds) + " s of game time");
    // Equal times are allowed and play in file order; the small margin only forgives rounding.
    if (e.time + 1e-12 < last)
      return fail("time " + w[0] + " is before the previous event's " + FormatNumber(last));
    last = e.time;
    if (w.size() < 2) return fail("expected an event after the time");
    const std::string& kind = w[1];
    // Number of words the event may have, time and kind included. Each kind with arguments raises
    // it, and the check after the branches reports the first word beyond it: "2.0 cancel now"
    // fails on 'now'.
    size_t expected = 2;
    if (kind == "down" || kind == "move" || kind == "up") {
      e.kind = kind == "down"   ? InputEvent::Kind::Down
               : kind == "move" ? InputEvent::Kind::Move
                                : InputEvent::Kind::Up;
      // Only a bare "up" takes the NaN position, which Lift reads as "stay where it is". "up 600"
      // has three words, so it goes on to the position check and is refused there.
      if (kind == "up" && w.size() == 2) {
        e.x = e.y = kNaN;
      } else {
        // Parsed as double and checked against the limit before narrowing, so the cast to float
        // below cannot overflow.
        double x = 0;
        double y = 0;
        if (w.size() < 4) return fail(kind + " needs a position: x y in reference pixels");
        if (!number(w[2], x) || !number(w[3], y) || std::fabs(x) > kMaxScriptPixels ||
            std::fabs(y) > kMaxScriptPixels)
          return fail(kind + " needs a position: x y in reference pixels (within -" +
                      FormatNumber(kMaxScriptPixels) + " to " + FormatNumber(kMaxScriptPixels) +
                      "), not '" + w[2] + " " + w[3] + "'");
        e.x = static_cast<float>(x);
        e.y = static_cast<float>(y);
        expected = 4;
      }
    } else if (kind == "cancel") {
      e.kind = InputEvent::Kind::Cancel;
    } else if (kind == "key") {
      e.kind = InputEvent::Kind::Key;
      if (w.size() < 3) return fail("key needs a key name (escape, space, tab, h, 1, 2, 3, ...)");
      e.key = KeyFromName(w[2]);
      if (e.key == KeyCode::None) return fail("unknown key '" + w[2] + "'");
      expected = 3;
    } else if (kind == "quit") {
      e.kind = InputEvent::Kind::Quit;
    } else {
      return fail("unknown event '" + kind + "' (down, move, up, cancel, key, quit)");
    }
    if (w.size() > expected) return fail("unexpected '" + w[expected] + "' after " + kind);
    events.push_back(e);
  }
  out = std::move(events);
  return true;
}

// Writes a line ParseInputScript reads back. A time of 1.2345 s becomes 1234 ms and is written as
// 1.234. The added 1e-7 keeps a product that lands a hair under a whole number, such as
// 1233.99999999, from losing a full millisecond.
std::string FormatInputEvent(const InputEvent& e) {
  // Rounded down, so the replayed event is due no later than the frame it was taken in.
  const double ms = std::floor(e.time * 1000.0 + 1e-7);
  std::string out = FormatNumber(ms / 1000.0);
  auto position = [&] { out += " " + FormatFloat(e.x) + " " + FormatFloat(e.y); };
  switch (e.kind) {
    case InputEvent::Kind::Down:
      out += " down";
      position();
      break;
    case InputEvent::Kind::Move:
      out += " move";
      position();
      break;
    case InputEvent::Kind::Up:
      out += " up";
      // An up without a position is written bare, which the parser turns back into NaN.
      if (!std::isnan(e.x)) position();
      break;
    case InputEvent::Kind::Cancel:
      out += " cancel";
      break;
    case InputEvent::Kind::Key:
      out += " key " + KeyName(e.key);
      break;
    case InputEvent::Kind::Quit:
      out += " quit";
      break;
  }
  return out;
}

// --- InputSystem -------------------------------------------------------------------------------

InputSystem::InputSystem() = default;
InputSystem::~InputSystem() = default;

double InputSystem::Now() {
  return static_cast<double>(Time::unscaledTime());
}

void InputSystem::Queue(const Raw& r) {
  m_queue.push_back(r);
}

// Only translates and queues; nothing changes until BeginFrame applies the event. A NaN position
// is passed on as it is, and Apply decides what it means for each kind.
void InputSystem::Inject(const InputEvent& e) {
  Raw r;
  r.ref = {e.x, e.y};
  switch (e.kind) {
    case InputEvent::Kind::Down:
      r.kind = RawKind::PointerDown;
      break;
    case InputEvent::Kind::Move:
      r.kind = RawKind::PointerMove;
      break;
    case InputEvent::Kind::Up:
      r.kind = RawKind::PointerUp;
      break;
    case InputEvent::Kind::Cancel:
      r.kind = RawKind::PointerCancel;
      break;
    case InputEvent::Kind::Key:
      r.kind = RawKind::KeyTap;
      r.key = e.key;
      break;
    case InputEvent::Kind::Quit:
      r.kind = RawKind::Quit;
      break;
  }
  Queue(r);
}

// The events must be in order of time, as ParseInputScript ensures: BeginFrame stops at the first
// one not yet due, and scriptEndTime reads the last one. Events already queued from an earlier
// script are still applied.
void InputSystem::PlayScript(std::vector<InputEvent> events) {
  m_script = std::move(events);
  m_scriptNext = 0;
}

bool InputSystem::scriptPlaying() const {
  return m_scriptNext < m_script.size();
}

// Also true when no script was set. It turns true once the last event has joined the queue, where
// that event may still wait a frame to be applied.
bool InputSystem::scriptFinished() const {
  return m_scriptNext >= m_script.size();
}

double InputSystem::scriptEndTime() const {
  return m_script.empty() ? 0.0 : m_script.back().time;
}

void InputSystem::SetRecorder(std::function<void(const InputEvent&)> recorder) {
  m_recorder = std::move(recorder);
}

// Overwrites the event's time, so what reaches the recorder carries the time of the frame that
// applied it, not when it was queued or scripted.
void InputSystem::Record(InputEvent e) {
  if (!m_recorder) return;
  e.time = Now();
  m_recorder(e);
}

// Only classifies and queues, so several SDL events can arrive between two frames without touching
// the reported state. The one thing it changes at once is m_primaryFinger: a motion that follows
// its finger's down before the next frame must already be known as the primary pointer's.
void InputSystem::HandleSdlEvent(const SDL_Event& e, const RenderDevice& device) {
  const bool live = !scriptPlaying();
  auto windowToRef = [&](float x, float y) {
    const Float2 r = device.WindowToReference({x, y});
    return Vector2{r.x, r.y};
  };
  // Finger positions are fractions of the window.
  auto fingerToRef = [&](const SDL_TouchFingerEvent& f) {
    int w = 0;
    int h = 0;
    // The event's own window gives the size; if it has none, the renderer's window does. On a
    // window 800 wide, a finger at 0.5 is at window x 400.
    if (SDL_Window* window = SDL_GetWindowFromID(f.windowID)) SDL_GetWindowSize(window, &w, &h);
    if (w <= 0 || h <= 0)
      if (SDL_Window* window = SDL_RenderGetWindow(device.NativeRenderer()))
        SDL_GetWindowSize(window, &w, &h);
    return windowToRef(f.x * static_cast<float>(w), f.y * static_cast<float>(h));
  };
  Raw r;
  switch (e.type) {
    case SDL_MOUSEMOTION:
      if (!live || e.motion.which == SDL_TOUCH_MOUSEID) return;
      r.kind = RawKind::PointerMove;
      r.ref = windowToRef(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      // Fingers arrive as finger events of their own; SDL's mouse copies of them are dropped.
      if (!live || e.button.which == SDL_TOUCH_MOUSEID) return;
      const bool down = e.type == SDL_MOUSEBUTTONDOWN;
      r.ref = windowToRef(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
      // The left button drives the primary pointer, so it yields touches as a finger does. Right
      // and middle become buttons 1 and 2, and further mouse buttons are ignored.
      if (e.button.button == SDL_BUTTON_LEFT) {
        r.kind = down ? RawKind::PointerDown : RawKind::PointerUp;
      } else if (e.button.button == SDL_BUTTON_RIGHT || e.button.button == SDL_BUTTON_MIDDLE) {
        r.kind = down ? RawKind::ButtonDown : RawKind::ButtonUp;
        r.button = e.button.button == SDL_BUTTON_RIGHT ? 1 : 2;
      } else {
        return;
      }
      break;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      if (!live) return;
      const long long id = static_cast<long long>(e.tfinger.fingerId);
      r.ref = fingerToRef(e.tfinger);
      r.finger = id;
      if (e.type == SDL_FINGERDOWN) {
        // The first finger down drives the primary pointer, as the mouse does.
        if (m_primaryFinger < 0 && !m_primary.held) {
          m_primaryFinger = id;
          r.kind = RawKind::PointerDown;
        } else {
          r.kind = RawKind::FingerDown;
        }
      } else if (e.type == SDL_FINGERMOTION) {
        r.kind = id == m_primaryFinger ? RawKind::PointerMove : RawKind::FingerMove;
      } else {
        if (id == m_primaryFinger) {
          m_primaryFinger = -1;
          r.kind = RawKind::PointerUp;
        } else {
          r.kind = RawKind::FingerUp;
        }
      }
      break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      // Repeats sent while a key is held down are dropped, so holding it counts as one press.
      if (!live || e.key.repeat) return;
      r.key = KeyFromSdl(e.key.keysym.sym);
      if (r.key == KeyCode::None) return;
      r.kind = e.type == SDL_KEYDOWN ? RawKind::KeyDown : RawKind::KeyUp;
      break;
    }
    case SDL_WINDOWEVENT:
      if (e.window.event != SDL_WINDOWEVENT_FOCUS_LOST) return;
      m_primaryFinger = -1;
      r.kind = RawKind::FocusLost;
      break;
    case SDL_APP_WILLENTERBACKGROUND:
      m_primaryFinger = -1;
      r.kind = RawKind::FocusLost;
      break;
    default:
      return;
  }
  Queue(r);
}

// Skips fingers already lifted: their entry stays for the frame they end in, and a new touch may
// arrive with the same SDL id. The pointer returned is good only until m_fingers grows or shrinks.
InputSystem::Pointer* InputSystem::FindFinger(long long sdlFinger) {
  for (Pointer& p : m_fingers)
    if (p.sdlFinger == sdlFinger && p.held) return &p;
  return nullptr;
}

// False means the pointer was lifted in this same frame and the press has to wait. Down, up, down
// queued together are therefore seen as Began, Ended and Began in three successive frames.
bool InputSystem::Press(Pointer& p, Vector2 ref) {
  if (p.held) {
    // A second down without an up in between: the pointer just moved.
    p.ref = ref;
    return true;
  }
  if (p.changed) return false;
  p.active = p.held = p.changed = true;
  p.ref = p.startRef = ref;
  p.phase = TouchPhase::Began;
  return true;
}

// False means the pointer went down in this same frame, so the lift waits and Began is seen first.
// A NaN position leaves the pointer where it was.
bool InputSystem::Lift(Pointer& p, Vector2 ref, TouchPhase how) {
  if (!p.held) return true;  // nothing held: nothing to lift
  if (p.changed) return false;
  p.held = false;
  p.changed = true;
  if (!std::isnan(ref.x)) p.ref = ref;
  p.phase = how;
  return true;
}

// A tap, from a script or an injected event, has no matching up, so it is noted in m_keysTapped
// and BeginFrame releases it a frame later. Tapping a key that is already held still reports it as
// down.
void InputSystem::PressKey(KeyCode key, bool tap) {
  if (!Contains(m_keysHeld, key)) {
    m_keysDown.push_back(key);
    m_keysHeld.push_back(key);
  } else if (tap && !Contains(m_keysDown, key)) {
    m_keysDown.push_back(key);
  }
  if (tap) m_keysTapped.push_back(key);
}

// Takes one event into the state. Where it returns false, it does so before changing or recording
// anything, because BeginFrame offers the same event again next frame.
bool InputSystem::Apply(const Raw& r) {
  auto recordPointer = [&](InputEvent::Kind kind, Vector2 ref) {
    InputEvent e;
    e.kind = kind;
    e.x = ref.x;
    e.y = ref.y;
    // A down, up or cancel replaces a move waiting to be recorded, as it brings the pointer's
    // newest position. A move that comes after it in the same frame is kept and recorded after it.
    m_hasPendingMove = false;
    Record(e);
  };
  // A portrait screen shows only the card asking to turn the phone: nothing behind it is hit.
  if (Screen::isPortrait() && (r.kind == RawKind::PointerDown || r.kind == RawKind::FingerDown))
    return true;
  switch (r.kind) {
    case RawKind::PointerDown: {
      const Vector2 at = std::isnan(r.ref.x) ? m_pointerRef : r.ref;
      // Read before Press, which sets held. A repeated down on a held pointer then only moves it,
      // with no second button press and no second record.
      const bool wasHeld = m_primary.held;
      if (!Press(m_primary, at)) return false;
      m_primary.fingerId = 0;
      m_pointerRef = at;
      if (!wasHeld) {
        m_buttonDown[0] = true;
        recordPointer(InputEvent::Kind::Down, at);
      }
      return true;
    }
    case RawKind::PointerMove: {
      if (std::isnan(r.ref.x)) return true;
      m_pointerRef = r.ref;
      // An ended touch stays where it was let go.
      if (m_primary.held) m_primary.ref = r.ref;
      // Kept back rather than recorded at once: later moves overwrite it, and BeginFrame records
      // the one left at the end.
      m_pendingMove = InputEvent{0, InputEvent::Kind::Move, r.ref.x, r.ref.y, KeyCode::None};
      m_hasPendingMove = m_recorder != nullptr;
      return true;
    }
    case RawKind::PointerUp:
    case RawKind::PointerCancel: {
      const bool cancel = r.kind == RawKind::PointerCancel;
      // Lift clears held, so it is read first. An up with nothing held is used up without
      // reporting a button up or recording anything.
      const bool wasHeld = m_primary.held;
      if (!Lift(m_primary, r.ref, cancel ? TouchPhase::Canceled : TouchPhase::Ended)) return false;
      if (!std::isnan(r.ref.x)) m_pointerRef = r.ref;
      if (wasHeld) {
        m_buttonUp[0] = true;
        if (cancel) {
          recordPointer(InputEvent::Kind::Cancel, m_pointerRef);
        } else {
          recordPointer(InputEvent::Kind::Up, m_pointerRef);
        }
      }
      if (cancel)
        for (Pointer& f : m_fingers)
          Lift(f, {kNaN, kNaN}, TouchPhase::Canceled);
      return true;
    }
    case RawKind::FingerDown: {
      if (FindFinger(r.finger)) return true;
      Pointer p;
      // The lowest number no held finger uses; 0 belongs to the primary pointer.
      int id = 1;
      // A finger that ended in this frame still counts as active, because its touch is still
      // reported. If fingers 1 and 2 are down and 1 has just ended, a new one gets 3; a frame
      // later it would get 1.
      while (std::any_of(m_fingers.begin(), m_fingers.end(),
                         [id](const Pointer& f) { return f.active && f.fingerId == id; }))
        ++id;
      p.fingerId = id;
      p.sdlFinger = r.finger;
      Press(p, r.ref);
      m_fingers.push_back(p);
      return true;
    }
    case RawKind::FingerMove:
      if (Pointer* p = FindFinger(r.finger)) p->ref = r.ref;
      return true;
    case RawKind::FingerUp:
      if (Pointer* p = FindFinger(r.finger)) return Lift(*p, r.ref, TouchPhase::Ended);
      return true;
    case RawKind::ButtonDown:
      // Unlike the primary pointer, these buttons do not wait: pressed and released within one
      // frame, both the down and up flags are set and held is false.
      if (!m_buttonHeld[r.button]) m_buttonDown[r.button] = true;
      m_buttonHeld[r.button] = true;
      return true;
    case RawKind::ButtonUp:
      if (m_buttonHeld[r.button]) m_buttonUp[r.button] = true;
      m_buttonHeld[r.button] = false;
      return true;
    case RawKind::KeyTap:
    case RawKind::KeyDown: {
      const bool tap = r.kind == RawKind::KeyTap;
      if (!tap && Contains(m_keysHeld, r.key)) return true;
      PressKey(r.key, tap);
      InputEvent e;
      e.kind = InputEvent::Kind::Key;
      e.key = r.key;
      Record(e);
      return true;
    }
    case RawKind::KeyUp:
      // A tapped key keeps its full frame even if an up arrives for it; BeginFrame lets it go.
      if (!Contains(m_keysTapped, r.key)) Remove(m_keysHeld, r.key);
      return true;
    case RawKind::FocusLost: {
      // Waits if the pointer went down in this frame. Past this check the cancel below cannot be
      // refused for the primary pointer, so its result is not needed.
      if (m_primary.held && m_primary.changed) return false;
      Raw cancel;
      cancel.kind = RawKind::PointerCancel;
      cancel.ref = {kNaN, kNaN};
      Apply(cancel);
      // Starts at 1 because button 0 was let go with the primary pointer by the cancel above.
      for (int b = 1; b < 3; ++b)
        if (m_buttonHeld[b]) {
          m_buttonHeld[b] = false;
          m_buttonUp[b] = true;
        }
      // Keys let go while another window had the focus never send their up.
      m_keysHeld = m_keysTapped;
      return true;
    }
    case RawKind::Quit: {
      InputEvent e;
      e.kind = InputEvent::Kind::Quit;
      Record(e);
      Application::Quit();
      return true;
    }
  }
  return true;
}

// The order matters: old one-frame state must go before new events are applied, and touches are
// worked out last, from the final positions.
void InputSystem::BeginFrame() {
  // What lasted one frame is over.
  m_keysDown.clear();
  for (KeyCode k : m_keysTapped)
    Remove(m_keysHeld, k);
  m_keysTapped.clear();
  for (int b = 0; b < 3; ++b)
    m_buttonDown[b] = m_buttonUp[b] = false;
  // Moves a pointer into the new frame. One that ended last frame stops being active, and startRef
  // takes the current position, so later movement is measured from here.
  auto settle = [](Pointer& p) {
    if (!p.held) p.active = false;
    p.changed = false;
    p.startRef = p.ref;
  };
  settle(m_primary);
  for (Pointer& f : m_fingers)
    settle(f);
  m_fingers.erase(std::remove_if(m_fingers.begin(), m_fingers.end(),
                                 [](const Pointer& f) { return !f.active; }),
                  m_fingers.end());

  // Scripted events that are due join the queue after anything injected before them.
  const double now = Now();
  while (m_scriptNext < m_script.size() && m_script[m_scriptNext].time <= now + kDueTolerance)
    Inject(m_script[m_scriptNext++]);

  size_t used = 0;
  // Stops at the first event that has to wait and keeps it at the head of the queue. Those behind
  // it wait as well, even for other pointers or keys, so events are never taken out of order.
  while (used < m_queue.size() && Apply(m_queue[used]))
    ++used;
  m_queue.erase(m_queue.begin(), m_queue.begin() + static_cast<std::ptrdiff_t>(used));
  if (m_hasPendingMove) {
    m_hasPendingMove = false;
    Record(m_pendingMove);
  }
  if (!m_backHandlers.empty() && Contains(m_keysDown, KeyCode::Escape)) {
    // Taken out of all three lists, so neither KeyDown nor KeyHeld reports this press. The
    // recorder has already received it in Apply, so a replay brings it back.
    Remove(m_keysDown, KeyCode::Escape);
    Remove(m_keysHeld, KeyCode::Escape);
    Remove(m_keysTapped, KeyCode::Escape);
    // Copied before the call because the handler may remove itself, which would destroy the
    // function while it runs. During the call touches() still holds the previous frame's touches.
    const std::function<void()> onBack = m_backHandlers.back().second;
    if (onBack) onBack();
  }

  // This frame's touches: the primary pointer first, then further fingers by number.
  m_buttonHeld[0] = m_primary.held;
  m_touches.clear();
  // A pointer that went down or up keeps the phase Press or Lift gave it; the others are Moved or
  // Stationary depending on whether they left startRef. Both points are converted before
  // subtracting, so the delta has screen direction: going from y 380 to 360 in reference pixels is
  // upwards, hence positive.
  auto publish = [this](Pointer& p) {
    if (!p.active) return;
    if (!p.changed) p.phase = p.ref == p.startRef ? TouchPhase::Stationary : TouchPhase::Moved;
    Touch t;
    t.fingerId = p.fingerId;
    t.position = ToScreen(p.ref);
    t.deltaPosition = p.phase == TouchPhase::Began ? Vector2{} : t.position - ToScreen(p.startRef);
    t.phase = p.phase;
    m_touches.push_back(t);
  };
  publish(m_primary);
  // Sorted through pointers, leaving m_fingers in order of arrival. The two orders differ once a
  // number is reused: with finger 2 still held, a new finger 1 is stored behind it.
  std::vector<Pointer*> fingers;
  for (Pointer& f : m_fingers)
    fingers.push_back(&f);
  std::sort(fingers.begin(), fingers.end(),
            [](const Pointer* a, const Pointer* b) { return a->fingerId < b->fingerId; });
  for (Pointer* f : fingers)
    publish(*f);
}

// Ids count up and are not reused, so removing with an old id cannot hit a later handler. The
// newest handler is at the back of the list, where BeginFrame looks for it.
int InputSystem::AddBackHandler(std::function<void()> onBack) {
  const int id = m_nextBackHandler++;
  m_backHandlers.emplace_back(id, std::move(onBack));
  return id;
}

// An id that is not registered, or was already removed, changes nothing.
void InputSystem::RemoveBackHandler(int id) {
  std::erase_if(m_backHandlers, [id](const auto& h) { return h.first == id; });
}

Vector2 InputSystem::pointerScreen() const {
  return ToScreen(m_pointerRef);
}

// Numbers outside 0 to 2 answer false instead of reading past the array; ButtonHeld and ButtonUp
// do the same.
bool InputSystem::ButtonDown(int button) const {
  return button >= 0 && button < 3 && m_buttonDown[button];
}

bool InputSystem::ButtonHeld(int button) const {
  return button >= 0 && button < 3 && m_buttonHeld[button];
}

bool InputSystem::ButtonUp(int button) const {
  return button >= 0 && button < 3 && m_buttonUp[button];
}

bool InputSystem::KeyDown(KeyCode key) const {
  return Contains(m_keysDown, key);
}

bool InputSystem::KeyHeld(KeyCode key) const {
  return Contains(m_keysHeld, key);
}
