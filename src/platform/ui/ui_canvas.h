#pragma once
// The user interface's layout and drawing core: canvases in screen space, anchored rectangles,
// graphics, group alpha and rectangular masks. (Include platform/ui.h for the whole toolkit.)
//
// Screen space: reference pixels of the virtual screen, 720 high and as wide as the real screen's
// shape makes it (Canvas::ScreenRect(); 1280 on 16:9), origin top left, y down. Anchors, pivots and
// positions follow the same orientation: (0, 0) is the top-left corner and y grows downwards.
//
// Layout (RectTransform). An element's rectangle is resolved against its parent's:
//  - the anchors pick two points of the parent rectangle, as fractions of its size from its
//    top-left corner; the element's size is the distance between them plus sizeDelta;
//  - the pivot (a fraction of the element's own size from its top-left corner) sits at the point
//    between the anchors that the pivot picks, moved by anchoredPosition and by the Transform's
//    local position (its x and y read as reference pixels: an offset that tweens and animation
//    clips may move; templates normally leave it at 0);
//  - the Transform's local scale and z rotation (degrees, counter-clockwise on screen) act about
//    the pivot, and on everything below.
// An object under a canvas without a RectTransform takes its parent's rectangle (a plain
// grouping node). The object carrying a root Canvas always covers the whole reference screen; its
// own Transform is ignored.
//
// Safe area. The children of a root canvas are anchored in the screen's safe area
// (Screen::safeArea(): no notch, rounded corner or banner there), so a button anchored to a corner
// sits in the corner the player can reach. Along an axis where a child stretches over the whole
// canvas (anchors 0 and 1: backdrops, dims, the map's scroll strip) it covers the whole screen.
//
// Drawing. A root Canvas (one with no Canvas above it) is a Drawable of the Screen pass. It walks
// its objects in hierarchy order (parents before children, siblings in order) and every active,
// enabled Graphic adds its triangles or text, so later ones cover earlier ones. Inactive objects
// and disabled graphics draw nothing and take no pointer events. A Canvas below another canvas is
// an ordinary node of its parent's walk. Root canvases draw (and take pointers) in the order of
// their sortingOrder, then the order they were first enabled: the last drawn is the topmost.
// CanvasGroup multiplies the alpha of everything below it (dialogs fade through it) and can make
// its subtree non-interactable or let pointers through. RectMask2D clips its subtree to the
// screen bounds of its rectangle, for drawing and for pointer hits alike.

#include <array>
#include <functional>
#include <vector>

#include "platform/core/assets.h"
#include "platform/core/math.h"
#include "platform/core/scene.h"
#include "platform/render/render_system.h"
#include "platform/render/text_anchor.h"

/// A rectangle in reference pixels (or in an element's own space): top-left corner and size.
struct Rect {
  float x = 0, y = 0, width = 0, height = 0;

  constexpr Rect() = default;
  constexpr Rect(float x_, float y_, float w, float h) : x(x_), y(y_), width(w), height(h) {}
  static constexpr Rect MinMax(float xMin, float yMin, float xMax, float yMax) {
    return {xMin, yMin, xMax - xMin, yMax - yMin};
  }

  constexpr float xMin() const { return x; }
  constexpr float yMin() const { return y; }
  constexpr float xMax() const { return x + width; }
  constexpr float yMax() const { return y + height; }
  constexpr Vector2 min() const { return {x, y}; }
  constexpr Vector2 max() const { return {x + width, y + height}; }
  constexpr Vector2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  constexpr Vector2 size() const { return {width, height}; }
  /// Edges included.
  constexpr bool Contains(Vector2 p) const {
    return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height;
  }
  constexpr bool Overlaps(const Rect& o) const {
    return o.x <= xMax() && o.xMax() >= x && o.y <= yMax() && o.yMax() >= y;
  }
  /// The overlap of two rectangles (zero size when they do not meet).
  static Rect Intersect(const Rect& a, const Rect& b);
  constexpr bool operator==(const Rect&) const = default;
};

/// The rectangle of a user-interface element, anchored in its parent's (see the top of the file).
class RectTransform final : public Component {
 public:
  /// Fractions of the parent's size from its top-left corner; equal anchors (the default, the
  /// parent's centre) give a fixed size of sizeDelta, different ones stretch with the parent.
  Vector2 anchorMin{0.5f, 0.5f};
  Vector2 anchorMax{0.5f, 0.5f};
  /// Fraction of the element's own size from its top-left corner: the point that
  /// anchoredPosition places and that scale and rotation turn about.
  Vector2 pivot{0.5f, 0.5f};
  /// Reference pixels from the anchors' point to the pivot.
  Vector2 anchoredPosition;
  /// Added to the distance between the anchors to give the size, reference pixels.
  Vector2 sizeDelta{100, 100};

  /// The rectangle in the element's own space: the pivot at the origin, reference pixels.
  Rect rect() const;
  /// The element's own space -> screen reference pixels (its whole parent chain applied).
  Affine2 LocalToScreen() const;
  /// Corners on screen, reference pixels: top-left, top-right, bottom-right, bottom-left.
  std::array<Vector2, 4> GetScreenCorners() const;
  /// The axis-aligned screen bounds of the corners.
  Rect ScreenRect() const;
  /// The pivot on screen, reference pixels.
  Vector2 ScreenPosition() const;
  /// True when `screenPoint` (reference pixels) falls inside the rectangle (edges included).
  bool ContainsScreenPoint(Vector2 screenPoint) const;

  /// Sets the size along one axis (0 x, 1 y), keeping the anchors.
  void SetSizeWithCurrentAnchors(int axis, float size);
  /// All four anchors and sizeDelta set to stretch over the whole parent.
  void Stretch();

  static void Bind(Binder<RectTransform>& b);
};

/// Fades and locks a subtree of the interface.
class CanvasGroup final : public Component {
 public:
  /// Multiplies the alpha of every graphic below (nested groups multiply).
  float alpha = 1;
  /// False: buttons and toggles below ignore the pointer (they still draw).
  bool interactable = true;
  /// False: the pointer passes through every graphic below.
  bool blocksRaycasts = true;
  /// True: groups above this one do not apply to its subtree.
  bool ignoreParentGroups = false;

  static void Bind(Binder<CanvasGroup>& b);
};

/// Clips the subtree (itself included) to the screen bounds of its rectangle.
class RectMask2D final : public Component {
 public:
  static void Bind(Binder<RectMask2D>& b);
};

/// Where and how a graphic draws this frame (set up by its canvas's walk).
struct GraphicContext {
  RenderContext& render;
  /// The element's own space -> screen reference pixels.
  Affine2 localToScreen;
  /// The element's rectangle in its own space.
  Rect rect;
  /// CanvasGroup alpha above the element (its own colour's alpha not included).
  float alpha = 1;
  /// The current clip on screen (the whole screen without masks).
  Rect clip;
};

/// A user-interface element that draws: the base of Image and Text.
class Graphic : public Component {
 public:
  /// Multiplies (Image) or is (Text) the element's colour; alpha fades it.
  Color color = Color::white();
  /// Whether the pointer can hit it (EventSystem raycasts). A fully transparent graphic still
  /// takes hits.
  bool raycastTarget = true;

  /// Set by a Button or Toggle for its pressed and disabled looks: multiplies the colour at
  /// draw time without changing `color`.
  void SetStateTint(Color tint) { m_stateTint = tint; }
  Color stateTint() const { return m_stateTint; }
  /// The colour drawn: color x state tint, alpha times `groupAlpha`.
  Color DrawColor(float groupAlpha) const;

  /// Adds the graphic to the frame. Must only read state.
  virtual void Draw(GraphicContext& ctx) = 0;

  /// The element's RectTransform, or null for a graphic taking its parent's rectangle.
  RectTransform* rectTransform() const { return GetComponent<RectTransform>(); }

  static void Bind(Binder<Graphic>& b);

 private:
  Color m_stateTint = Color::white();
};

/// The root of a user interface in screen space (see the top of the file). `sortingOrder`
/// orders canvases; higher draws later, on top.
class Canvas final : public Drawable {
 public:
  static constexpr float kReferenceHeight = 720;
  /// The width of the reference screen (Screen::referenceWidth(): 1280 on a 16:9 screen).
  static float referenceWidth();
  /// The whole reference screen.
  static Rect ScreenRect();
  /// The part of it that the screen's insets and a showing banner leave (see the top).
  static Rect SafeRect();

  /// A modal root canvas (a dialog, a store's sheet) holds the pointer: while it is active no
  /// canvas below it takes a pointer event, wherever the pointer is, even where the modal one
  /// draws nothing. Template field "modal".
  bool modal = false;
  /// True: the children are anchored in the whole screen, not its safe area (what draws the
  /// safe area's own furniture: a banner strip). Template field "ignoreSafeArea".
  bool ignoreSafeArea = false;

  RenderPass Pass() const override { return RenderPass::Screen; }
  void Draw(RenderContext& ctx) override;
  void OnEnable() override;
  void OnDisable() override;

  /// True when no Canvas sits above this one (only root canvases draw and take pointers).
  bool isRootCanvas() const;
  /// Order among root canvases at equal sortingOrder (when it was first enabled).
  uint64_t enableOrder() const { return m_enableOrder; }

  /// One element met by the canvas walk, in drawing order.
  struct Element {
    GameObject* object;
    Affine2 localToScreen;
    Rect rect;
    float alpha;          // CanvasGroup alpha above and at this element
    bool blocksRaycasts;  // no CanvasGroup above says let through
    Rect clip;            // screen clip from RectMask2D above and at this element
  };
  /// Walks the active objects of this canvas in drawing order; `visit` returns false to skip an
  /// object's subtree.
  void Walk(const std::function<bool(const Element&)>& visit) const;

  static void Bind(Binder<Canvas>& b);

 private:
  uint64_t m_enableOrder = 0;
};

/// The element-space -> screen map and rectangle of `obj` as its canvas resolves them (objects
/// outside any canvas resolve against the whole screen).
void ResolveElement(const GameObject* obj, Affine2& localToScreen, Rect& rect);

/// The axis-aligned box around `r` mapped by `m`.
Rect ScreenBounds(const Affine2& m, const Rect& r);

/// True when the object and its CanvasGroups above allow interaction.
bool GroupsAllowInteraction(const GameObject* obj);
