#pragma once
// The user interface's controls: buttons, toggles and scroll views. (Include platform/ui.h for the
// whole toolkit.) They take the pointer through the EventSystem (event_system.h) and show their
// state by tinting a graphic.

#include "platform/core/unity_event.h"
#include "platform/ui/event_system.h"
#include "platform/ui/ui_canvas.h"

/// Colours multiplied into a control's target graphic in each state.
struct ColorBlock {
  Color normalColor{1, 1, 1, 1};
  Color highlightedColor{0.96f, 0.96f, 0.96f, 1};
  Color pressedColor{0.78f, 0.78f, 0.78f, 1};
  Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

  static void Bind(Binder<ColorBlock>& b);
};

/// The base of controls: interactable flag, pressed and hovered tracking, state tint.
/// The tint follows the state from LateUpdate on (so a change made in Update shows that frame).
class Selectable : public Component,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler {
 public:
  /// False: the control ignores the pointer and shows `colors.disabledColor`.
  bool interactable = true;
  /// The graphic tinted by state; when not set, the Graphic on the control's own object.
  Ref<Graphic> targetGraphic;
  ColorBlock colors;

  /// `interactable`, and no CanvasGroup above forbids interaction.
  bool IsInteractable() const;
  /// Held down by the pointer and the pointer still over it.
  bool IsPressed() const { return m_down && m_inside; }

  void Awake() override;
  void OnDisable() override;
  void LateUpdate() override;

  void OnPointerDown(PointerEventData& data) override;
  void OnPointerUp(PointerEventData& data) override;
  void OnPointerEnter(PointerEventData& data) override;
  void OnPointerExit(PointerEventData& data) override;

  static void Bind(Binder<Selectable>& b);

 protected:
  /// Applies the tint of the current state now.
  void UpdateTint();

 private:
  bool m_down = false;
  bool m_inside = false;
};

/// A button: raises `onClick` when pressed and released over it while interactable.
/// Template fields: "interactable", "targetGraphic", "colors", "onClick" (wired calls),
/// "pressedScale", "enabled".
class Button final : public Selectable, public IPointerClickHandler {
 public:
  UnityEvent<> onClick;
  /// Local scale factor while held (1: none); eased in and out in real time.
  float pressedScale = 1;

  void OnPointerClick(PointerEventData& data) override;
  void OnPointerDown(PointerEventData& data) override;
  void OnPointerUp(PointerEventData& data) override;

  static void Bind(Binder<Button>& b);

 private:
  Vector3 m_restScale = Vector3::one();
  bool m_scaled = false;
};

/// An on/off switch: a click flips `isOn` and raises `onValueChanged(isOn)`; `graphic` (a check
/// mark) is enabled exactly while on.
/// Template fields: "isOn", "graphic", "onValueChanged" (wired calls get 1 or 0),
/// "interactable", "targetGraphic", "colors", "enabled".
class Toggle final : public Selectable, public IPointerClickHandler {
 public:
  /// Read it freely; change it with SetIsOn so listeners hear of it.
  bool isOn = true;
  Ref<Graphic> graphic;
  UnityEvent<bool> onValueChanged;

  /// Sets `isOn`; raises onValueChanged when it changed.
  void SetIsOn(bool on);
  void SetIsOnWithoutNotify(bool on);

  void Start() override;
  void LateUpdate() override;
  void OnPointerClick(PointerEventData& data) override;

  static void Bind(Binder<Toggle>& b);

 private:
  void ShowGraphic();
};

/// A scroll view: dragging anywhere over it (its own object needs a raycast-target graphic, and
/// everything in its content counts too) moves `content` inside `viewport`. Edges are hard: the
/// content stops at the viewport's edges, no elastic overshoot. After a release the content
/// glides on and slows down (`inertia`, `decelerationRate`). All timing is real time, so a list
/// scrolls while the game is paused.
///
/// The value: `normalizedPosition`, per axis 0..1 — horizontally 0 shows the content's left end
/// and 1 its right end; vertically 0 shows its bottom and 1 its top. `onValueChanged` is raised
/// (with normalizedPosition) from LateUpdate in each frame the content moved, whatever moved it.
/// Drag notifications: `onBeginDrag` and `onEndDrag`, and the IBeginDragHandler/IEndDragHandler
/// components on the scroll view's object get the pointer events as well.
///
/// Template fields: "content", "viewport" (a RectTransform each; no viewport: the scroll view's
/// own), "horizontal", "vertical", "inertia", "decelerationRate", "onValueChanged",
/// "onBeginDrag", "onEndDrag", "enabled".
class ScrollRect final : public Component,
                         public IInitializePotentialDragHandler,
                         public IBeginDragHandler,
                         public IDragHandler,
                         public IEndDragHandler {
 public:
  Ref<RectTransform> content;
  Ref<RectTransform> viewport;
  bool horizontal = true;
  bool vertical = false;
  bool inertia = true;
  /// The share of its speed the content keeps after one second of gliding.
  float decelerationRate = 0.135f;
  UnityEvent<Vector2> onValueChanged;
  UnityEvent<> onBeginDrag;
  UnityEvent<> onEndDrag;

  Vector2 normalizedPosition() const;
  void SetNormalizedPosition(Vector2 value);
  float horizontalNormalizedPosition() const { return normalizedPosition().x; }
  void SetHorizontalNormalizedPosition(float value);
  float verticalNormalizedPosition() const { return normalizedPosition().y; }
  void SetVerticalNormalizedPosition(float value);
  /// Content speed while gliding, reference pixels per second (in the content's parent space).
  Vector2 velocity() const { return m_velocity; }
  void StopMovement() { m_velocity = {}; }
  bool isDragging() const { return m_dragging; }

  void LateUpdate() override;
  void OnDisable() override;

  void OnInitializePotentialDrag(PointerEventData& data) override;
  void OnBeginDrag(PointerEventData& data) override;
  void OnDrag(PointerEventData& data) override;
  void OnEndDrag(PointerEventData& data) override;

  static void Bind(Binder<ScrollRect>& b);

 private:
  RectTransform* View() const;
  /// The content's and the view's bounds in the view's own space.
  bool Bounds(Rect& view, Rect& contentBounds) const;
  /// A view-space vector in the content's parent space.
  Vector2 ViewToContentParent(Vector2 v) const;
  Vector2 PointerInView(Vector2 screen) const;

  bool m_dragging = false;
  Vector2 m_pointerStart;  // view space
  Vector2 m_contentStart;  // anchored position
  Vector2 m_velocity;
  Vector2 m_prevPosition;  // anchored position at the last LateUpdate
  Rect m_prevBounds;
  bool m_hasPrev = false;
};
