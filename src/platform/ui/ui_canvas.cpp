#include "platform/ui/ui_canvas.h"

#include <algorithm>

#include "platform/render/screen.h"
#include "platform/ui/canvas_scaler.h"
#include "platform/ui/event_system.h"

Rect Rect::Intersect(const Rect& a, const Rect& b) {
  const float x0 = std::max(a.xMin(), b.xMin());
  const float y0 = std::max(a.yMin(), b.yMin());
  const float x1 = std::min(a.xMax(), b.xMax());
  const float y1 = std::min(a.yMax(), b.yMax());
  // Touching edges count as no overlap here, although Overlaps accepts them; Canvas::Draw relies
  // on the zero size to skip a masked-out subtree.
  if (x1 <= x0 || y1 <= y0) return {x0, y0, 0, 0};
  return MinMax(x0, y0, x1, y1);
}

namespace {
Float2 F2(Vector2 v) {
  return {v.x, v.y};
}
Vector2 V2(Float2 f) {
  return {f.x, f.y};
}

bool DrawsItself(const GameObject* o) {
  for (const auto& c : o->components())
    if (dynamic_cast<const Graphic*>(c.get())) return true;
  return false;
}

// The rectangle a root canvas's child is anchored in: the safe area, except along an axis where
// the child stretches over the whole canvas.
// `scale`: what the root canvas is drawn at (CanvasScaler), so the safe area in its own space.
// `backdrop`: the child draws something itself (a picture or a dim); a stretched container of
// buttons without a look of its own stays in the safe area.
Rect AnchorSpace(Vector2 anchorMin, Vector2 anchorMax, const Rect& screen, float scale,
                 bool backdrop) {
  const Rect s = Canvas::SafeRect();
  const Rect safe{s.x / scale, s.y / scale, s.width / scale, s.height / scale};
  Rect r = safe;
  if (backdrop && anchorMin.x <= 0 && anchorMax.x >= 1) {
    r.x = screen.x;
    r.width = screen.width;
  }
  if (backdrop && anchorMin.y <= 0 && anchorMax.y >= 1) {
    r.y = screen.y;
    r.height = screen.height;
  }
  return r;
}

// Moves (m, rect) from a parent's space to the child `o`'s (see the top of ui_canvas.h).
// `underRoot`: the parent is a root canvas, whose children are anchored in the safe area.
void LayoutChild(const GameObject* o, Affine2& m, Rect& rect, bool underRoot = false,
                 float rootScale = 1) {
  const RectTransform* rt = o->GetComponent<RectTransform>();
  if (!rt) {
    // A plain grouping node under the root canvas hands its children the safe area.
    if (underRoot) rect = AnchorSpace({0.5f, 0.5f}, {0.5f, 0.5f}, rect, rootScale, false);
    return;
  }
  const Rect space =
      underRoot ? AnchorSpace(rt->anchorMin, rt->anchorMax, rect, rootScale, DrawsItself(o)) : rect;
  const Vector2 pmin = space.min();
  const Vector2 psize = space.size();
  const Vector2 aMin{pmin.x + psize.x * rt->anchorMin.x, pmin.y + psize.y * rt->anchorMin.y};
  const Vector2 aMax{pmin.x + psize.x * rt->anchorMax.x, pmin.y + psize.y * rt->anchorMax.y};
  const Vector2 size{aMax.x - aMin.x + rt->sizeDelta.x, aMax.y - aMin.y + rt->sizeDelta.y};
  const Vector3 offset = o->transform()->localPosition();
  const Vector2 pivotPos{
      aMin.x + (aMax.x - aMin.x) * rt->pivot.x + rt->anchoredPosition.x + offset.x,
      aMin.y + (aMax.y - aMin.y) * rt->pivot.y + rt->anchoredPosition.y + offset.y};
  const Vector3 scale = o->transform()->localScale();
  // Counter-clockwise on a y-down screen is clockwise in Affine2's y-up sense.
  m = m * Affine2::Translate(F2(pivotPos)) * Affine2::Rotate(-o->transform()->localEulerZ()) *
      Affine2::Scale({scale.x, scale.y});
  rect = Rect(-rt->pivot.x * size.x, -rt->pivot.y * size.y, size.x, size.y);
}

PixelRect ToPixelRect(const Rect& r) {
  return {r.x, r.y, r.width, r.height};
}

uint64_t g_nextCanvasOrder = 1;

// A root canvas's own space: the screen, or larger by 1 / scale when a CanvasScaler shrinks it.
Rect RootRect(float scale) {
  const Rect screen = Canvas::ScreenRect();
  return {0, 0, screen.width / scale, screen.height / scale};
}
}  // namespace

Rect ScreenBounds(const Affine2& m, const Rect& r) {
  const Float2 c[4] = {m.Apply({r.xMin(), r.yMin()}), m.Apply({r.xMax(), r.yMin()}),
                       m.Apply({r.xMax(), r.yMax()}), m.Apply({r.xMin(), r.yMax()})};
  // All four corners are needed, since a rotation or negative scale can make any of them the
  // extreme one.
  float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
  for (const Float2& p : c) {
    x0 = std::min(x0, p.x);
    x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y);
    y1 = std::max(y1, p.y);
  }
  return Rect::MinMax(x0, y0, x1, y1);
}

void ResolveElement(const GameObject* obj, Affine2& localToScreen, Rect& rect) {
  // The chain from the object up to the root; the topmost canvas in it is the root canvas.
  std::vector<const GameObject*> chain;
  for (const Transform* t = obj->transform(); t; t = t->parent())
    chain.push_back(t->gameObject());
  int start = static_cast<int>(chain.size()) - 1;
  for (int i = start; i >= 0; --i) {
    if (chain[i]->GetComponent<Canvas>()) {
      start = i - 1;
      break;
    }
  }
  localToScreen = Affine2::Identity();
  rect = Canvas::ScreenRect();
  // Only a chain that starts at a canvas has its first element under a root canvas.
  const bool hasCanvas = start + 1 < static_cast<int>(chain.size());
  float scale = 1;
  if (hasCanvas) {
    scale = CanvasScaler::ScaleOf(chain[static_cast<size_t>(start + 1)]);
    localToScreen = Affine2::Scale({scale, scale});
    rect = RootRect(scale);
  }
  const bool rooted =
      hasCanvas && !chain[static_cast<size_t>(start + 1)]->GetComponent<Canvas>()->ignoreSafeArea;
  for (int i = start; i >= 0; --i)
    LayoutChild(chain[i], localToScreen, rect, rooted && i == start, scale);
}

bool GroupsAllowInteraction(const GameObject* obj) {
  for (const Transform* t = obj->transform(); t; t = t->parent()) {
    const CanvasGroup* g = t->gameObject()->GetComponent<CanvasGroup>();
    if (!g || !g->enabled()) continue;
    // Tested before ignoreParentGroups, so a group that ignores its parents can still lock its own
    // subtree.
    if (!g->interactable) return false;
    if (g->ignoreParentGroups) break;
  }
  return true;
}

// --- RectTransform -------------------------------------------------------------------------

Rect RectTransform::rect() const {
  Affine2 m;
  Rect r;
  ResolveElement(gameObject(), m, r);
  return r;
}

Affine2 RectTransform::LocalToScreen() const {
  Affine2 m;
  Rect r;
  ResolveElement(gameObject(), m, r);
  return m;
}

std::array<Vector2, 4> RectTransform::GetScreenCorners() const {
  Affine2 m;
  Rect r;
  ResolveElement(gameObject(), m, r);
  return {V2(m.Apply({r.xMin(), r.yMin()})), V2(m.Apply({r.xMax(), r.yMin()})),
          V2(m.Apply({r.xMax(), r.yMax()})), V2(m.Apply({r.xMin(), r.yMax()}))};
}

Rect RectTransform::ScreenRect() const {
  Affine2 m;
  Rect r;
  ResolveElement(gameObject(), m, r);
  return ScreenBounds(m, r);
}

Vector2 RectTransform::ScreenPosition() const {
  return V2(LocalToScreen().Apply({0, 0}));
}

bool RectTransform::ContainsScreenPoint(Vector2 screenPoint) const {
  Affine2 m;
  Rect r;
  ResolveElement(gameObject(), m, r);
  // A zero scale collapses the element to a line or point, and the matrix then has no inverse to
  // bring the pointer into element space.
  if (m.Determinant() == 0) return false;
  return r.Contains(V2(m.Inverse().Apply(F2(screenPoint))));
}

void RectTransform::SetSizeWithCurrentAnchors(int axis, float size) {
  Affine2 m;
  Rect parent = Canvas::ScreenRect();
  if (Transform* p = transform()->parent()) {
    ResolveElement(p->gameObject(), m, parent);
    if (const Canvas* c = p->gameObject()->GetComponent<Canvas>(); c && !c->ignoreSafeArea)
      parent = AnchorSpace(anchorMin, anchorMax, parent, CanvasScaler::ScaleOf(p->gameObject()),
                           DrawsItself(gameObject()));
  }
  if (axis == 0)
    sizeDelta.x = size - parent.width * (anchorMax.x - anchorMin.x);
  else
    sizeDelta.y = size - parent.height * (anchorMax.y - anchorMin.y);
}

void RectTransform::Stretch() {
  anchorMin = {0, 0};
  anchorMax = {1, 1};
  sizeDelta = {0, 0};
  anchoredPosition = {0, 0};
}

void RectTransform::Bind(Binder<RectTransform>& b) {
  b.Field("anchorMin", &RectTransform::anchorMin);
  b.Field("anchorMax", &RectTransform::anchorMax);
  b.Field("pivot", &RectTransform::pivot);
  b.Field("anchoredPosition", &RectTransform::anchoredPosition);
  b.Field("sizeDelta", &RectTransform::sizeDelta);
  // "stretch": true fills the parent (anchors at its corners, no size change).
  b.Custom("stretch", [](const Json& j, LoadContext& ctx) -> Applier<RectTransform> {
    if (!j.is_boolean()) ctx.Fail("expected true or false");
    const bool on = j.get<bool>();
    return [on](RectTransform& rt, InstantiateContext&) {
      // False leaves the other fields alone rather than undoing a stretch. True does not reset
      // anchoredPosition, which Stretch() does.
      if (!on) return;
      rt.anchorMin = {0, 0};
      rt.anchorMax = {1, 1};
      rt.sizeDelta = {0, 0};
    };
  });
}
REGISTER_COMPONENT(RectTransform);

void CanvasGroup::Bind(Binder<CanvasGroup>& b) {
  b.Field("alpha", &CanvasGroup::alpha);
  b.Field("interactable", &CanvasGroup::interactable);
  b.Field("blocksRaycasts", &CanvasGroup::blocksRaycasts);
  b.Field("ignoreParentGroups", &CanvasGroup::ignoreParentGroups);
  BindEnabledField(b);
}
REGISTER_COMPONENT(CanvasGroup);

void RectMask2D::Bind(Binder<RectMask2D>& b) {
  BindEnabledField(b);
}
REGISTER_COMPONENT(RectMask2D);

// --- Graphic -------------------------------------------------------------------------------

Color Graphic::DrawColor(float groupAlpha) const {
  Color c = color * m_stateTint;
  c.a *= groupAlpha;
  return c;
}

void Graphic::Bind(Binder<Graphic>& b) {
  b.Field("color", &Graphic::color);
  b.Field("raycastTarget", &Graphic::raycastTarget);
  BindEnabledField(b);
}

// --- Canvas --------------------------------------------------------------------------------

bool Canvas::isRootCanvas() const {
  for (Transform* t = transform()->parent(); t; t = t->parent())
    if (t->gameObject()->GetComponent<Canvas>()) return false;
  return true;
}

void Canvas::OnEnable() {
  Drawable::OnEnable();
  // Assigned once, so disabling and enabling a canvas again keeps its place among canvases of
  // equal sortingOrder.
  if (m_enableOrder == 0) m_enableOrder = g_nextCanvasOrder++;
  EventSystem::current().AddCanvas(this);
}

void Canvas::OnDisable() {
  Drawable::OnDisable();
  if (Engine* e = Engine::Current())
    if (EventSystem* es = e->FindSystem<EventSystem>()) es->RemoveCanvas(this);
}

namespace {
// Passed by value down the recursion, so what one child changes never reaches its siblings.
struct WalkState {
  Affine2 m;
  Rect rect;
  float alpha;
  bool blocks;
  Rect clip;
};

// `depth`: 0 for the root canvas, 1 for its children, which `safe` anchors in the safe area.
void WalkObject(GameObject* o, WalkState s, int depth, bool safe, float rootScale,
                const std::function<bool(const Canvas::Element&)>& visit) {
  if (!o->activeSelf()) return;
  if (depth > 0) LayoutChild(o, s.m, s.rect, safe && depth == 1, rootScale);
  if (const CanvasGroup* g = o->GetComponent<CanvasGroup>(); g && g->enabled()) {
    if (g->ignoreParentGroups) {
      s.alpha = g->alpha;
      s.blocks = g->blocksRaycasts;
    } else {
      s.alpha *= g->alpha;
      s.blocks = s.blocks && g->blocksRaycasts;
    }
  }
  if (const RectMask2D* mask = o->GetComponent<RectMask2D>(); mask && mask->enabled())
    s.clip = Rect::Intersect(s.clip, ScreenBounds(s.m, s.rect));
  if (!visit({o, s.m, s.rect, s.alpha, s.blocks, s.clip})) return;
  Transform* t = o->transform();
  // By index: a visit does not change the tree (drawing only reads), but stay safe if it does.
  for (int i = 0; i < t->childCount(); ++i)
    if (Transform* c = t->GetChild(i))
      WalkObject(c->gameObject(), s, depth + 1, safe, rootScale, visit);
}
}  // namespace

float Canvas::referenceWidth() {
  return static_cast<float>(Screen::referenceWidth());
}

Rect Canvas::ScreenRect() {
  return {0, 0, referenceWidth(), kReferenceHeight};
}

Rect Canvas::SafeRect() {
  const Screen::SafeRect s = Screen::safeArea();
  return {s.x, s.y, s.width, s.height};
}

void Canvas::Walk(const std::function<bool(const Element&)>& visit) const {
  const Rect screen = ScreenRect();
  const float scale = CanvasScaler::ScaleOf(gameObject());
  WalkObject(gameObject(), {Affine2::Scale({scale, scale}), RootRect(scale), 1.0f, true, screen}, 0,
             !ignoreSafeArea, scale, visit);
}

void Canvas::Draw(RenderContext& ctx) {
  if (!isRootCanvas()) return;
  const Rect screen = ScreenRect();
  Rect currentClip = screen;
  bool clipped = false;
  Walk([&](const Element& e) {
    if (e.clip.width <= 0 || e.clip.height <= 0) return false;  // masks only shrink
    if (e.alpha <= 0) return true;  // a group below may ignore this one's alpha
    for (auto& c : e.object->components()) {
      auto* g = dynamic_cast<Graphic*>(c.get());
      if (!g || !g->enabled()) continue;
      if (!ScreenBounds(e.localToScreen, e.rect).Overlaps(e.clip)) continue;
      if (!(e.clip == currentClip)) {
        ctx.Flush();
        currentClip = e.clip;
        clipped = !(currentClip == screen);
        if (clipped)
          ctx.device.SetClipRect(ToPixelRect(currentClip));
        else
          ctx.device.ClearClipRect();
      }
      GraphicContext gc{ctx, e.localToScreen, e.rect, e.alpha, e.clip};
      g->Draw(gc);
    }
    return true;
  });
  if (clipped) {
    ctx.Flush();
    ctx.device.ClearClipRect();
  }
}

void Canvas::Bind(Binder<Canvas>& b) {
  b.Inherit<Drawable>();
  b.Field("modal", &Canvas::modal);
  b.Field("ignoreSafeArea", &Canvas::ignoreSafeArea);
}
REGISTER_COMPONENT(Canvas);
