#pragma once
// Pointer events for the user interface: the EventSystem routes the primary pointer (the mouse or
// the first finger) to the topmost user-interface element under it, and components take the
// events through handler interfaces. (Include platform/ui.h for the whole toolkit.)
//
// Positions are reference pixels (720 high, origin top left, y down; see ui_canvas.h).
//
// Which element: every active root Canvas is searched from the topmost (drawn last) down; within
// a canvas the graphic drawn last wins. The search stops at a modal canvas (a dialog): below it
// nothing is hit, and where the modal canvas has no element the hit is the canvas's own object,
// so the pointer counts as over the interface and clicks nothing. A graphic takes part when it is
// enabled, active, has raycastTarget set, no CanvasGroup above lets pointers through, the point
// lies in its rectangle and inside every RectMask2D above it.
//
// Which component: an event goes to the hit object or, when it has no enabled component taking
// that kind of event, to its nearest ancestor that has one; there every enabled component taking
// it gets it, in component order.
//
// The sequence, as on a phone:
//   down:  PointerEnter on the hit object and its ancestors (exits for those left), PointerDown
//          (the object that takes it is the "press"), InitializePotentialDrag on the drag target
//          (the nearest ancestor taking drags);
//   move:  enter/exit as the pointer crosses elements; while held, once the pointer is
//          `pixelDragThreshold` pixels from where it went down, BeginDrag on the drag target and
//          then Drag at each move. When the drag target is not the press, the press gets its
//          PointerUp at once and can no longer be clicked (a list scrolled by dragging a button
//          does not press that button);
//   up:    PointerUp on the press; PointerClick on the press when the pointer is released over an
//          element whose click target is the press itself; EndDrag when dragging.
// Releasing outside the pressed element therefore never clicks it.
//
// The pointer comes from Input (polled at step 1, after the input system), or from a test feeding
// PointerDown/Move/Up here; fed events are taken in at the next frame's step 1, in order.
// Handlers run on the main loop, before any Update of that frame; they may change the interface
// and destroy objects freely.

#include <cstdint>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/math.h"
#include "platform/core/unity_event.h"

class Canvas;

/// What a pointer handler is told.
struct PointerEventData {
  /// Where the pointer is now, reference pixels.
  Vector2 position;
  /// How far it moved since the last event.
  Vector2 delta;
  /// Where it went down.
  Vector2 pressPosition;
  /// The topmost element under the pointer (null off the interface).
  Ref<GameObject> pointerEnter;
  /// The object that took the PointerDown (or the click target when none did).
  Ref<GameObject> pointerPress;
  /// The element that was hit at the press.
  Ref<GameObject> rawPointerPress;
  /// The object taking drags for this press.
  Ref<GameObject> pointerDrag;
  bool dragging = false;
  /// Cleared once the press can no longer become a click.
  bool eligibleForClick = false;
  /// Game-independent seconds (real time) of the press.
  float clickTime = 0;
  int clickCount = 0;
  /// Set by a handler that consumed the event (informational).
  bool used = false;
  void Use() { used = true; }
};

// Handler interfaces: a component inherits the ones it wants.
struct IPointerEnterHandler {
  virtual ~IPointerEnterHandler() = default;
  virtual void OnPointerEnter(PointerEventData& data) = 0;
};
struct IPointerExitHandler {
  virtual ~IPointerExitHandler() = default;
  virtual void OnPointerExit(PointerEventData& data) = 0;
};
struct IPointerDownHandler {
  virtual ~IPointerDownHandler() = default;
  virtual void OnPointerDown(PointerEventData& data) = 0;
};
struct IPointerUpHandler {
  virtual ~IPointerUpHandler() = default;
  virtual void OnPointerUp(PointerEventData& data) = 0;
};
struct IPointerClickHandler {
  virtual ~IPointerClickHandler() = default;
  virtual void OnPointerClick(PointerEventData& data) = 0;
};
struct IInitializePotentialDragHandler {
  virtual ~IInitializePotentialDragHandler() = default;
  virtual void OnInitializePotentialDrag(PointerEventData& data) = 0;
};
struct IBeginDragHandler {
  virtual ~IBeginDragHandler() = default;
  virtual void OnBeginDrag(PointerEventData& data) = 0;
};
struct IDragHandler {
  virtual ~IDragHandler() = default;
  virtual void OnDrag(PointerEventData& data) = 0;
};
struct IEndDragHandler {
  virtual ~IEndDragHandler() = default;
  virtual void OnEndDrag(PointerEventData& data) = 0;
};

/// One element under a point, topmost first.
struct RaycastResult {
  GameObject* gameObject = nullptr;
  Canvas* canvas = nullptr;
};

class EventSystem final : public EngineSystem {
 public:
  /// The live engine's event system.
  static EventSystem& current();
  /// Is the primary pointer over a user-interface element (a raycast target, as above)? Read at
  /// this frame's step 1 from where the pointer is (held or not); false when the pointer has
  /// never been seen or there is no engine.
  static bool IsPointerOverGameObject();

  /// After the input system, before everything else of step 1.
  int Order() const override { return -500; }
  void BeginFrame() override;
  void OnSceneUnloaded() override;

  /// Reference pixels the pointer must travel from where it went down before a drag begins.
  float pixelDragThreshold = 10;

  /// The elements under `point` (reference pixels), topmost first.
  std::vector<RaycastResult> RaycastAll(Vector2 point) const;
  /// The topmost element under `point`, or null.
  GameObject* Raycast(Vector2 point) const;
  /// The same test as IsPointerOverGameObject, for any point, now.
  bool IsPointOverGameObject(Vector2 point) const { return Raycast(point) != nullptr; }

  // Feeding the pointer directly (tests, tools), reference pixels; taken in at the next step 1.
  void PointerDown(Vector2 point);
  void PointerMove(Vector2 point);
  void PointerUp(Vector2 point);

  /// The pointer's state as the last event left it.
  const PointerEventData& pointer() const { return m_data; }
  bool pointerHeld() const { return m_held; }

  // Used by Canvas.
  void AddCanvas(Canvas* c);
  void RemoveCanvas(Canvas* c);

 private:
  enum class Kind { Down, Move, Up };
  struct Fed {
    Kind kind;
    Vector2 point;
  };

  void PollInput();
  void Process(Kind kind, Vector2 point);
  void Hover(GameObject* hit);

  std::vector<Canvas*> m_canvases;
  std::vector<Fed> m_fed;
  PointerEventData m_data;
  std::vector<Ref<GameObject>> m_hovered;  // the entered object and its ancestors
  bool m_held = false;
  bool m_seen = false;
  bool m_overUi = false;
  bool m_overUiStale = false;  // m_overUi is from an earlier frame
  Vector2 m_lastInputPoint{-1e9f, -1e9f};
};

/// Pointer events handed to callbacks, for objects that have no behaviour of their own (the
/// press animation of a button registers "pointer down" and "pointer click" entries).
enum class EventTriggerType { PointerEnter, PointerExit, PointerDown, PointerUp, PointerClick };
template <>
struct EnumNames<EventTriggerType> {
  static constexpr const char* names[] = {"PointerEnter", "PointerExit", "PointerDown", "PointerUp",
                                          "PointerClick"};
  static constexpr int count = 5;
};

/// Template fields: "triggers": [{"eventID": "PointerDown", "callback": [wired calls]}], "enabled".
class EventTrigger final : public Component,
                           public IPointerEnterHandler,
                           public IPointerExitHandler,
                           public IPointerDownHandler,
                           public IPointerUpHandler,
                           public IPointerClickHandler {
 public:
  struct Entry {
    EventTriggerType eventID = EventTriggerType::PointerClick;
    UnityEvent<PointerEventData&> callback;

    static void Bind(Binder<Entry>& b) {
      b.Field("eventID", &Entry::eventID);
      b.Field("callback", &Entry::callback);
    }
  };
  /// Entries run in order; several may share an event.
  std::vector<Entry> triggers;

  /// Adds an entry for `type` running `fn`.
  void AddListener(EventTriggerType type, std::function<void(PointerEventData&)> fn);

  void OnPointerEnter(PointerEventData& data) override {
    Raise(EventTriggerType::PointerEnter, data);
  }
  void OnPointerExit(PointerEventData& data) override {
    Raise(EventTriggerType::PointerExit, data);
  }
  void OnPointerDown(PointerEventData& data) override {
    Raise(EventTriggerType::PointerDown, data);
  }
  void OnPointerUp(PointerEventData& data) override { Raise(EventTriggerType::PointerUp, data); }
  void OnPointerClick(PointerEventData& data) override {
    Raise(EventTriggerType::PointerClick, data);
  }

  static void Bind(Binder<EventTrigger>& b);

 private:
  void Raise(EventTriggerType type, PointerEventData& data);
};
