/*
 * Turns pointer events into control state, and that state into tints, scales, clicks and
 * scrolling. Selectable keeps two flags, pointer down and pointer inside, and UpdateTint picks one
 * colour from them at each event and again in LateUpdate; Button and Toggle add their reaction to
 * a click. ScrollRect measures in the view's own space but moves the content in its parent's
 * space, with ViewToContentParent between the two. While dragging, OnDrag places the content and
 * LateUpdate only measures its speed; after the release LateUpdate glides, clamps and then reports
 * any movement.
 */
#include "platform/ui/ui_widgets.h"

#include <cmath>

#include "platform/core/tween.h"

// --- Selectable ----------------------------------------------------------------------------

void ColorBlock::Bind(Binder<ColorBlock>& b) {
  b.Field("normalColor", &ColorBlock::normalColor);
  b.Field("highlightedColor", &ColorBlock::highlightedColor);
  b.Field("pressedColor", &ColorBlock::pressedColor);
  b.Field("disabledColor", &ColorBlock::disabledColor);
}

bool Selectable::IsInteractable() const {
  return interactable && GroupsAllowInteraction(gameObject());
}

void Selectable::Awake() {
  if (!targetGraphic) targetGraphic = GetComponent<Graphic>();
  UpdateTint();
}

void Selectable::OnDisable() {
  // A release or exit that goes unheard while disabled would otherwise leave the control looking
  // held when it comes back. White is the neutral tint, since tints multiply.
  m_down = m_inside = false;
  if (Graphic* g = targetGraphic.get()) g->SetStateTint(Color::white());
}

void Selectable::LateUpdate() {
  UpdateTint();
}

void Selectable::UpdateTint() {
  Graphic* g = targetGraphic.get();
  if (!g) return;
  // The order is the priority: disabled beats pressed, pressed beats hovered. A press that slides
  // off the control shows the normal colour, and sliding back shows the pressed one again because
  // m_down survives the exit.
  if (!IsInteractable())
    g->SetStateTint(colors.disabledColor);
  else if (IsPressed())
    g->SetStateTint(colors.pressedColor);
  else if (m_inside)
    g->SetStateTint(colors.highlightedColor);
  else
    g->SetStateTint(colors.normalColor);
}

void Selectable::OnPointerDown(PointerEventData&) {
  if (!IsInteractable()) return;
  m_down = true;
  UpdateTint();
}

void Selectable::OnPointerUp(PointerEventData&) {
  // Cleared without asking IsInteractable, so a control disabled in mid-press does not stay down.
  m_down = false;
  UpdateTint();
}

void Selectable::OnPointerEnter(PointerEventData&) {
  m_inside = true;
  UpdateTint();
}

void Selectable::OnPointerExit(PointerEventData&) {
  m_inside = false;
  UpdateTint();
}

void Selectable::Bind(Binder<Selectable>& b) {
  b.Field("interactable", &Selectable::interactable);
  b.Field("targetGraphic", &Selectable::targetGraphic);
  b.Field("colors", &Selectable::colors);
  BindEnabledField(b);
}

// --- Button --------------------------------------------------------------------------------

void Button::OnPointerClick(PointerEventData&) {
  // Asked again here because the button may have been disabled between the press and the click.
  if (!isActiveAndEnabled() || !IsInteractable()) return;
  onClick.Invoke();
}

void Button::OnPointerDown(PointerEventData& data) {
  Selectable::OnPointerDown(data);
  if (pressedScale == 1 || !IsInteractable()) return;
  // The resting scale is read only when no press is in effect. With a rest of 1 and pressedScale
  // 0.9, a second press before the release still aims at 0.9, not 0.81.
  if (!m_scaled) m_restScale = transform()->localScale();
  m_scaled = true;
  Tween::ScaleTo(gameObject(), m_restScale * pressedScale, 0.06f,
                 {.ease = EaseType::EaseOutQuad, .ignoreTimeScale = true});
}

void Button::OnPointerUp(PointerEventData& data) {
  Selectable::OnPointerUp(data);
  // Tests m_scaled rather than interactability, so a button disabled while held still returns to
  // its resting size.
  if (!m_scaled) return;
  m_scaled = false;
  Tween::ScaleTo(gameObject(), m_restScale, 0.1f,
                 {.ease = EaseType::EaseOutBack, .ignoreTimeScale = true});
}

void Button::Bind(Binder<Button>& b) {
  b.Inherit<Selectable>();
  b.Field("onClick", &Button::onClick);
  b.Field("pressedScale", &Button::pressedScale);
}
REGISTER_COMPONENT(Button);

// --- Toggle --------------------------------------------------------------------------------

void Toggle::SetIsOn(bool on) {
  if (on == isOn) return;
  // State and graphic change before the listeners run, so a listener reads the new value, and one
  // that sets the same value again returns at once instead of recursing.
  isOn = on;
  ShowGraphic();
  onValueChanged.Invoke(on);
}

void Toggle::SetIsOnWithoutNotify(bool on) {
  isOn = on;
  ShowGraphic();
}

void Toggle::ShowGraphic() {
  if (Graphic* g = graphic.get()) g->SetEnabled(isOn);
}

void Toggle::Start() {
  ShowGraphic();
}

void Toggle::LateUpdate() {
  Selectable::LateUpdate();
  // Repeated every frame so that a direct write to isOn shows too, though without an event.
  ShowGraphic();
}

void Toggle::OnPointerClick(PointerEventData&) {
  if (!isActiveAndEnabled() || !IsInteractable()) return;
  SetIsOn(!isOn);
}

void Toggle::Bind(Binder<Toggle>& b) {
  b.Inherit<Selectable>();
  b.Field("isOn", &Toggle::isOn);
  b.Field("graphic", &Toggle::graphic);
  b.Field("onValueChanged", &Toggle::onValueChanged);
}
REGISTER_COMPONENT(Toggle);

// --- ScrollRect ----------------------------------------------------------------------------

namespace {
// Slack in view units, so that rounding is not taken for an overflow or a gap at an edge.
constexpr float kEdge = 0.001f;

// The view-space shift that brings content at least as large as the view back inside its edges
// (0 on an axis where it is inside, smaller than the view, or not scrolled).
Vector2 ClampOffset(const Rect& view, const Rect& c, bool horizontal, bool vertical) {
  Vector2 off;
  // With a view of 0..100, content at 20..320 gets -20 and content at -250..50 gets +50. Content
  // wider than the view can leave a gap on one side only, so testing the second edge in an else is
  // enough.
  if (horizontal && c.width > view.width + kEdge) {
    if (c.xMin() > view.xMin() + kEdge)
      off.x = view.xMin() - c.xMin();
    else if (c.xMax() < view.xMax() - kEdge)
      off.x = view.xMax() - c.xMax();
  }
  if (vertical && c.height > view.height + kEdge) {
    if (c.yMin() > view.yMin() + kEdge)
      off.y = view.yMin() - c.yMin();
    else if (c.yMax() < view.yMax() - kEdge)
      off.y = view.yMax() - c.yMax();
  }
  return off;
}
}  // namespace

RectTransform* ScrollRect::View() const {
  if (RectTransform* v = viewport.get()) return v;
  return GetComponent<RectTransform>();
}

bool ScrollRect::Bounds(Rect& view, Rect& contentBounds) const {
  RectTransform* v = View();
  RectTransform* c = content.get();
  if (!v || !c) return false;
  Affine2 mv, mc;
  Rect rc;
  ResolveElement(v->gameObject(), mv, view);
  ResolveElement(c->gameObject(), mc, rc);
  // A view scaled to nothing has no inverse; callers then leave the content where it is.
  if (mv.Determinant() == 0) return false;
  // Content space goes to the screen through mc, then back into the view through the inverse of
  // mv.
  contentBounds = ScreenBounds(mv.Inverse() * mc, rc);
  return true;
}

Vector2 ScrollRect::ViewToContentParent(Vector2 v) const {
  // Needs both a view and content; callers check before coming here. Only directions are
  // converted, so translation plays no part: a shift of 10 in a view at scale 2 is 20 on screen,
  // which is 20 in a parent at scale 1 and 10 in one at scale 2.
  RectTransform* view = View();
  Affine2 mv, mp;
  Rect r;
  ResolveElement(view->gameObject(), mv, r);
  if (Transform* parent = content->transform()->parent())
    ResolveElement(parent->gameObject(), mp, r);
  const Float2 screen = mv.ApplyVector({v.x, v.y});
  if (mp.Determinant() == 0) return {};
  const Float2 local = mp.Inverse().ApplyVector(screen);
  return {local.x, local.y};
}

Vector2 ScrollRect::PointerInView(Vector2 screen) const {
  Affine2 mv;
  Rect r;
  ResolveElement(View()->gameObject(), mv, r);
  if (mv.Determinant() == 0) return {};
  const Float2 p = mv.Inverse().Apply({screen.x, screen.y});
  return {p.x, p.y};
}

Vector2 ScrollRect::normalizedPosition() const {
  Rect view, c;
  if (!Bounds(view, c)) return {};
  Vector2 n;
  // With a view of 0..100 and content at -50..250, x is 50 / 200 = 0.25. Content that fits has no
  // range to divide by, so it reports just 0 or 1.
  if (c.width > view.width + kEdge)
    n.x = (view.xMin() - c.xMin()) / (c.width - view.width);
  else
    n.x = view.xMin() > c.xMin() + kEdge ? 1.0f : 0.0f;
  if (c.height > view.height + kEdge)
    n.y = (c.yMax() - view.yMax()) / (c.height - view.height);
  else
    n.y = view.yMax() < c.yMax() - kEdge ? 1.0f : 0.0f;
  return n;
}

void ScrollRect::SetNormalizedPosition(Vector2 value) {
  Rect view, c;
  if (!Bounds(view, c)) return;
  Vector2 delta;
  // The inverse of normalizedPosition: 0.25 of a 200 overhang puts the left edge at -50. An axis
  // that fits keeps a zero delta. Listeners are not called here; LateUpdate notices the move.
  if (c.width > view.width + kEdge)
    delta.x = view.xMin() - Mathf::Clamp01(value.x) * (c.width - view.width) - c.xMin();
  if (c.height > view.height + kEdge)
    delta.y = view.yMax() + Mathf::Clamp01(value.y) * (c.height - view.height) - c.yMax();
  content->anchoredPosition += ViewToContentParent(delta);
}

void ScrollRect::SetHorizontalNormalizedPosition(float value) {
  SetNormalizedPosition({value, normalizedPosition().y});
}

void ScrollRect::SetVerticalNormalizedPosition(float value) {
  SetNormalizedPosition({normalizedPosition().x, value});
}

void ScrollRect::OnInitializePotentialDrag(PointerEventData&) {
  // Ends a running glide before any drag has begun, so a press alone holds the content still.
  m_velocity = {};
}

void ScrollRect::OnBeginDrag(PointerEventData& data) {
  if (!content || !View()) return;
  m_dragging = true;
  m_pointerStart = PointerInView(data.position);
  m_contentStart = content->anchoredPosition;
  onBeginDrag.Invoke();
}

void ScrollRect::OnDrag(PointerEventData& data) {
  if (!m_dragging || !content || !View()) return;
  const Vector2 delta = PointerInView(data.position) - m_pointerStart;
  // From where the drag began, so rounding does not creep; then back inside the edges.
  const Vector2 target = m_contentStart + ViewToContentParent(delta);
  const Vector2 now = content->anchoredPosition;
  // Taken against the current position, so an axis that does not scroll keeps whatever place it
  // has.
  Vector2 step = target - now;
  if (!horizontal) step.x = 0;
  if (!vertical) step.y = 0;
  content->anchoredPosition = now + step;
  // Read after the move, since the clamp needs the new bounds. The start points stay untouched: a
  // pointer pulled 30 past an edge has to come back 30 before the content leaves that edge.
  Rect view, c;
  if (Bounds(view, c))
    content->anchoredPosition += ViewToContentParent(ClampOffset(view, c, horizontal, vertical));
}

void ScrollRect::OnEndDrag(PointerEventData&) {
  if (!m_dragging) return;
  m_dragging = false;
  onEndDrag.Invoke();
}

void ScrollRect::OnDisable() {
  // A drag cut short here raises no onEndDrag; a later OnEndDrag finds the flag down and returns.
  m_dragging = false;
  m_velocity = {};
}

void ScrollRect::LateUpdate() {
  if (!content || !View()) return;
  const float dt = Time::unscaledDeltaTime();
  // Raising the rate to dt makes the decay independent of the frame rate: at 0.135 a speed of 1000
  // is 135 after one second, in however many frames.
  if (!m_dragging && dt > 0 && (m_velocity.x != 0 || m_velocity.y != 0)) {
    // Glide: the speed falls to decelerationRate of itself per second.
    for (float* v : {&m_velocity.x, &m_velocity.y}) {
      *v *= std::pow(decelerationRate, dt);
      // A decaying power never reaches zero by itself, so the glide is ended below one unit per
      // second.
      if (std::abs(*v) < 1) *v = 0;
    }
    if (!horizontal) m_velocity.x = 0;
    if (!vertical) m_velocity.y = 0;
    content->anchoredPosition += m_velocity * dt;
  }
  // Runs without a glide as well, to catch content that was resized or moved from elsewhere. An
  // axis that meets its edge loses its speed while the other glides on.
  if (!m_dragging) {
    Rect view, c;
    if (Bounds(view, c)) {
      const Vector2 off = ClampOffset(view, c, horizontal, vertical);
      if (off.x != 0) m_velocity.x = 0;
      if (off.y != 0) m_velocity.y = 0;
      if (off.x != 0 || off.y != 0) content->anchoredPosition += ViewToContentParent(off);
    }
  }
  if (m_dragging && dt > 0) {
    const Vector2 now = (content->anchoredPosition - m_prevPosition) / dt;
    // Blends the measured speed in by dt * 10: a 0.02 s frame counts for a fifth, one of 0.1 s or
    // longer replaces the old value. One jerky frame thus does not decide the glide, and holding
    // still before the release lets the speed fade.
    const float t = std::min(1.0f, dt * 10);
    m_velocity = m_velocity + (now - m_velocity) * t;
  }
  if (!inertia) m_velocity = {};

  Rect view, c;
  if (!Bounds(view, c)) return;
  // Bounds are compared in view space, so a resized content or a moved viewport counts as movement
  // too. The first frame has nothing to compare with and raises no event.
  const bool moved = m_hasPrev && !(c == m_prevBounds);
  m_prevBounds = c;
  m_prevPosition = content->anchoredPosition;
  m_hasPrev = true;
  if (moved) onValueChanged.Invoke(normalizedPosition());
}

void ScrollRect::Bind(Binder<ScrollRect>& b) {
  b.Field("content", &ScrollRect::content);
  b.Field("viewport", &ScrollRect::viewport);
  b.Field("horizontal", &ScrollRect::horizontal);
  b.Field("vertical", &ScrollRect::vertical);
  b.Field("inertia", &ScrollRect::inertia);
  b.Field("decelerationRate", &ScrollRect::decelerationRate);
  b.Field("onValueChanged", &ScrollRect::onValueChanged);
  b.Field("onBeginDrag", &ScrollRect::onBeginDrag);
  b.Field("onEndDrag", &ScrollRect::onEndDrag);
  BindEnabledField(b);
}
REGISTER_COMPONENT(ScrollRect);
