#pragma once
// The user interface's graphics: images (a sprite or a plain rounded rectangle, optionally
// partly filled) and text labels. (Include platform/ui.h for the whole toolkit.)
//
// Both draw inside their element's rectangle (ui_canvas.h), in reference pixels, and honour the
// element's scale; text does not turn with the element's rotation.

#include <string>

#include "platform/render/text.h"
#include "platform/render/texture2d.h"
#include "platform/ui/ui_canvas.h"

struct Sprite;

enum class ImageType { Simple, Filled };
template <>
struct EnumNames<ImageType> {
  static constexpr const char* names[] = {"Simple", "Filled"};
  static constexpr int count = 2;
};

/// How a Filled image shows its fillAmount.
enum class FillMethod { Horizontal, Vertical, Radial360 };
template <>
struct EnumNames<FillMethod> {
  static constexpr const char* names[] = {"Horizontal", "Vertical", "Radial360"};
  static constexpr int count = 3;
};

/// An image: `sprite` stretched over the element's rectangle and tinted by `color`, or, with no
/// sprite, a plain rectangle of `color` with corners rounded by `cornerRadius`.
///
/// Filled images (`type` Filled) show only `fillAmount` (0..1) of themselves:
///  - Horizontal: a band from the left edge (fillOrigin 0) or the right edge (1);
///  - Vertical: from the bottom edge (fillOrigin 0) or the top edge (1);
///  - Radial360: a sector about the centre starting at the bottom (fillOrigin 0), right (1),
///    top (2) or left (3), sweeping clockwise on screen (or counter-clockwise without
///    fillClockwise). Angles are measured as if the rectangle were square, so a quarter fill of
///    any rectangle covers exactly one quarter of it.
/// Template fields: "sprite", "color", "raycastTarget", "enabled", "imageType", "fillMethod",
/// "fillOrigin", "fillAmount", "fillClockwise", "preserveAspect", "cornerRadius".
class Image final : public Graphic {
 public:
  /// Null: the plain rectangle.
  const Sprite* sprite = nullptr;
  ImageType type = ImageType::Simple;
  FillMethod fillMethod = FillMethod::Radial360;
  int fillOrigin = 0;
  /// 0..1 (values outside are clamped when drawn); only Filled images use it.
  float fillAmount = 1;
  bool fillClockwise = true;
  /// Keeps the sprite's shape, centred in the rectangle, instead of stretching it.
  bool preserveAspect = false;
  /// Corner radius of the plain rectangle, reference pixels.
  float cornerRadius = 0;

  void Draw(GraphicContext& ctx) override;
  /// Appends the image's triangles for an element placed by `localToScreen` with rectangle
  /// `rect` (its own space) under groups of alpha `groupAlpha`: what Draw paints (a whole
  /// sprite image may come from the device's sprite atlas instead, looking the same).
  void AppendGeometry(const Affine2& localToScreen, const Rect& rect, float groupAlpha,
                      TriangleBatch& out) const;

  static void Bind(Binder<Image>& b);

 private:
  // Sprite-local units to the element's space: the sprite stretched (or fitted) into `rect`.
  Affine2 SpriteToRect(const Rect& rect) const;

  // The plain rectangle's mesh, rebuilt when its size or corners change.
  mutable Mesh m_solid;
  mutable Float2 m_solidSize{-1, -1};
  mutable float m_solidRadius = -1;
};

/// A picture made at run time (a downloaded or an ad network's picture), stretched over the
/// element's rectangle and tinted by `color`. Draws nothing without a texture.
/// Template fields: "color", "raycastTarget", "enabled".
class RawImage final : public Graphic {
 public:
  TextureRef texture;

  void Draw(GraphicContext& ctx) override;
  static void Bind(Binder<RawImage>& b);
};

/// A text label. Alignment names the point of the rectangle the text is placed against
/// (UpperLeft: its top-left corner; MiddleCenter: its centre). With `wrap`, lines break at
/// spaces to fit the rectangle's width; '\n' always breaks.
/// Template fields: "text", "fontSize", "color", "alignment", "bold", "outlineWidth",
/// "outlineColor", "wrap", "raycastTarget" (false by default: labels let the pointer through to
/// what lies below), "enabled".
class Text final : public Graphic {
 public:
  Text() { raycastTarget = false; }

  std::string text;
  /// Reference pixels (the em height), before the element's scale.
  int fontSize = 24;
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool bold = false;
  /// Thickness of an outline around the glyphs, reference pixels; 0 draws none.
  float outlineWidth = 0;
  Color outlineColor = Color::black();
  bool wrap = false;
  /// Text too wide for its box (a balance of millions, a long translation) is drawn smaller,
  /// down to `minFontSize`, and past that cut with an ellipsis, so it never runs out of its box
  /// over whatever sits beside it. Wrapped text shrinks until its lines fit the box's height.
  /// Text that fits is drawn as it is.
  bool fitToBox = true;
  /// The smallest size fitting may draw at, reference pixels; 0: 60 % of fontSize.
  int minFontSize = 0;

  void Draw(GraphicContext& ctx) override;
  /// What Draw draws in a box of `boxWidth` x `boxHeight` pixels of `style`: the text (wrapped
  /// when `wrap`), and `style.size` lowered when it had to shrink.
  std::string FitInto(TextRenderer& renderer, TextStyle& style, float boxWidth, float boxHeight,
                      float minSize) const;
  /// The style and screen anchor Draw uses for an element placed by `localToScreen` with
  /// rectangle `rect` under groups of alpha `groupAlpha`.
  TextStyle StyleFor(const Affine2& localToScreen, float groupAlpha) const;
  Float2 AnchorFor(const Affine2& localToScreen, const Rect& rect) const;

  static void Bind(Binder<Text>& b);

 private:
  // The last fit, kept while nothing it depends on changes (measuring costs a glyph walk).
  struct Fitted {
    std::string text;
    float size = 0, width = 0, height = 0, minSize = 0;
    bool bold = false, wrap = false;
    std::string shown;
    float shownSize = 0;
  };
  mutable Fitted m_fitted;
};

/// Breaks `text` at spaces so that no line is wider than `maxWidth` reference pixels in `style`
/// (a single word wider than that keeps a line of its own).
std::string WrapText(TextRenderer& renderer, const std::string& text, const TextStyle& style,
                     float maxWidth);
/// The text-box point and alignment of a TextAnchor.
void AnchorAlignment(TextAnchor anchor, TextAlign& align, TextVAlign& valign);
