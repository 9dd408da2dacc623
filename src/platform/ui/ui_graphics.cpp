/*
 * Turns images, textured pictures and text into draws, given each element's map to the screen,
 * rectangle and group alpha. Whole sprites go straight to the renderer as meshes, while solid
 * boxes and part-filled images are appended as screen-space triangles, cut by half-planes when the
 * fill is below 1. Pictures and text bypass that triangle batch, so they flush it first to keep
 * hierarchy order on screen. Text is measured, shrunk, wrapped or cut to its box before drawing,
 * and the fitted result is cached in the element for later frames.
 */
#include "platform/ui/ui_graphics.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <sstream>

#include "platform/render/render_device.h"
#include "platform/render/render_system.h"
#include "platform/render/sprites.h"
#include "platform/render/tessellate.h"

namespace {
// A line in screen space; points with a*x + b*y + c >= 0 are kept.
struct HalfPlane {
  float a = 0, b = 0, c = 0;
  // Positive inside, negative outside. The normal is not unit length, so this is no pixel
  // distance; the clipper needs only its sign and the ratio of two values.
  float At(Float2 p) const { return a * p.x + b * p.y + c; }
};

// The screen half-plane of the element-space one n.p + d >= 0 (element space = inv(screen)).
HalfPlane ToScreen(const Affine2& inv, float nx, float ny, float d) {
  // Substitutes element point = inv(screen point) into n.p + d and collects the factors of screen
  // x, screen y and the constant. Planes are moved to the screen because the triangles to be cut
  // are already there.
  return {nx * inv.a + ny * inv.b, nx * inv.c + ny * inv.d, nx * inv.tx + ny * inv.ty + d};
}

// Blends position, colour and uv alike at `t` from `p` to `q`, so a cut edge keeps its shading.
// Colour channels are rounded, since truncation would darken them slightly.
RenderVertex LerpVertex(const RenderVertex& p, const RenderVertex& q, float t) {
  auto ch = [t](uint8_t x, uint8_t y) {
    return static_cast<uint8_t>(std::lround(x + (static_cast<float>(y) - x) * t));
  };
  return {{p.position.x + (q.position.x - p.position.x) * t,
           p.position.y + (q.position.y - p.position.y) * t},
          {ch(p.color.r, q.color.r), ch(p.color.g, q.color.g), ch(p.color.b, q.color.b),
           ch(p.color.a, q.color.a)},
          {p.uv.x + (q.uv.x - p.uv.x) * t, p.uv.y + (q.uv.y - p.uv.y) * t}};
}

// Each plane adds at most one vertex to a convex polygon: a triangle cut by two has at most 5.
using Poly = std::array<RenderVertex, 8>;

// Walks the edges of a convex polygon, keeping inside corners and adding a point wherever an edge
// crosses the line. Returns the new corner count, 0 when everything is outside. `in` and `out`
// must be different arrays, as corners are still read while others are written.
int ClipPolygon(const Poly& in, int n, const HalfPlane& h, Poly& out) {
  int m = 0;
  for (int i = 0; i < n; ++i) {
    const RenderVertex& p = in[i];
    const RenderVertex& q = in[(i + 1) % n];
    const float dp = h.At(p.position);
    const float dq = h.At(q.position);
    // A corner exactly on the line counts as inside. It may then be emitted twice, which only
    // yields triangles without area.
    if (dp >= 0) out[m++] = p;
    // The signs differ here, so dp - dq cannot be 0. With dp = 3 and dq = -1, t is 3 / 4: the
    // crossing lies three quarters of the way to q.
    if ((dp >= 0) != (dq >= 0)) out[m++] = LerpVertex(p, q, dp / (dp - dq));
  }
  return m;
}

// Appends the part of every triangle of `in` inside all `planes`.
void ClipBatch(const TriangleBatch& in, const HalfPlane* planes, int planeCount,
               TriangleBatch& out) {
  for (size_t t = 0; t + 2 < in.indices.size(); t += 3) {
    Poly a, b;
    a[0] = in.vertices[in.indices[t]];
    a[1] = in.vertices[in.indices[t + 1]];
    a[2] = in.vertices[in.indices[t + 2]];
    int n = 3;
    // Each pass feeds the polygon left by the last plane to the next one, and stops early once
    // fewer than three corners remain.
    for (int k = 0; k < planeCount && n >= 3; ++k) {
      n = ClipPolygon(a, n, planes[k], b);
      a = b;
    }
    if (n < 3) continue;
    // `out` may already hold other geometry, so the new indices count from its current end.
    const int base = static_cast<int>(out.vertices.size());
    for (int i = 0; i < n; ++i)
      out.vertices.push_back(a[i]);
    // A fan from corner 0 covers the polygon because it stays convex: five corners give triangles
    // 0-1-2, 0-2-3 and 0-3-4.
    for (int i = 1; i + 1 < n; ++i) {
      out.indices.push_back(base);
      out.indices.push_back(base + i);
      out.indices.push_back(base + i + 1);
    }
  }
}

// The unit direction of a radial fill at `degrees` from its origin, in the square's space (y
// down): turning by positive degrees is clockwise on screen.
Float2 RadialDirection(int origin, float degrees) {
  // Start directions for origins 0 bottom, 1 right, 2 top, 3 left. From the bottom (0, 1), a turn
  // of 90 degrees gives (-1, 0), the left side, which is clockwise on screen.
  static constexpr Float2 kStarts[4] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};
  const Float2 s = kStarts[std::clamp(origin, 0, 3)];
  const float r = degrees * Mathf::Deg2Rad;
  const float c = std::cos(r), sn = std::sin(r);
  return {s.x * c - s.y * sn, s.x * sn + s.y * c};
}
}  // namespace

// --- Image ---------------------------------------------------------------------------------

void Image::Draw(GraphicContext& ctx) {
  // A whole sprite image can come from the atlas; a part-filled one is cut from its triangles.
  const Rect& rect = ctx.rect;
  if (sprite && (type != ImageType::Filled || fillAmount >= 1) && rect.width > 0 &&
      rect.height > 0) {
    ctx.render.DrawMesh(sprite->mesh, ctx.localToScreen * SpriteToRect(rect),
                        ToRgba(DrawColor(ctx.alpha)));
    return;
  }
  AppendGeometry(ctx.localToScreen, ctx.rect, ctx.alpha, ctx.render.Triangles());
}

// Maps the sprite's own space into `rect` by moving the centre of its box to the origin, scaling
// with a y flip, then moving it to the centre of the rectangle. The caller must have checked that
// `sprite` is set.
Affine2 Image::SpriteToRect(const Rect& rect) const {
  float sx = rect.width / sprite->size.x;
  float sy = rect.height / sprite->size.y;
  // The smaller factor fits both axes: a 200 x 100 sprite in a 100 x 100 rectangle gets 0.5 and
  // covers 100 x 50, centred.
  if (preserveAspect) sx = sy = std::min(sx, sy);
  const Vector2 centre = rect.center();
  // The sprite's origin is its pivot, so the centre of its box lies off it: a pivot of (0.5, 0)
  // with a height of 80 puts the centre at (0, 40).
  const Float2 boxCentre{(0.5f - sprite->pivot.x) * sprite->size.x,
                         (0.5f - sprite->pivot.y) * sprite->size.y};
  // Sprite recipes run y up; the interface runs y down.
  return Affine2::Translate({centre.x, centre.y}) * Affine2::Scale({sx, -sy}) *
         Affine2::Translate({-boxCentre.x, -boxCentre.y});
}

// Appends the image in screen space to `out`. A full image goes there directly; a part-filled one
// is built whole in a scratch batch and only the kept part is copied over.
void Image::AppendGeometry(const Affine2& localToScreen, const Rect& rect, float groupAlpha,
                           TriangleBatch& out) const {
  const Rgba tint = ToRgba(DrawColor(groupAlpha));
  if (tint.a == 0 || rect.width <= 0 || rect.height <= 0) return;
  // `fillAmount` counts only for the Filled type. It is clamped here because code can set the
  // field without passing the range check in Bind.
  const float fill = type == ImageType::Filled ? Mathf::Clamp01(fillAmount) : 1.0f;
  if (fill <= 0) return;

  // Where the whole image goes; a fill then keeps part of it.
  static thread_local TriangleBatch whole;
  TriangleBatch& target = fill < 1 ? whole : out;
  // The scratch batch outlives the call so that its storage is reused; without this clear, the
  // previous image's triangles would be cut and drawn again.
  if (fill < 1) whole.Clear();
  const Vector2 centre = rect.center();
  if (sprite) {
    AppendMesh(sprite->mesh, localToScreen * SpriteToRect(rect), tint, target);
  } else {
    const float radius = std::max(0.0f, cornerRadius);
    // The box mesh is rebuilt only when its size or radius changes. Tint and position stay out of
    // the test because they are applied when the mesh is appended.
    if (!(m_solidSize == Float2{rect.width, rect.height}) || m_solidRadius != radius) {
      MeshBuilder builder;
      // Corners cannot exceed half the shorter side: a radius of 50 on a 60 x 40 box becomes 20.
      // Segments then follow the radius, here 10.
      const float r = std::min({radius, rect.width * 0.5f, rect.height * 0.5f});
      const int segments = std::clamp(static_cast<int>(r / 2.0f), 2, 12);
      auto points = RoundedBoxPoints({0, 0}, {rect.width, rect.height}, r, 0, segments);
      builder.FillPolygon(points, Paint::Solid(Rgba{}));
      m_solid = builder.Take();
      m_solidSize = {rect.width, rect.height};
      // Stores the requested radius, not the limited `r`; otherwise an oversized radius would
      // never match and the mesh would be rebuilt on each call.
      m_solidRadius = radius;
    }
    AppendMesh(m_solid, localToScreen * Affine2::Translate({centre.x, centre.y}), tint, target);
  }
  if (fill >= 1) return;

  // A map that squashes the element to a line or point has no inverse, and nothing has reached
  // `out` yet.
  if (localToScreen.Determinant() == 0) return;
  const Affine2 inv = localToScreen.Inverse();
  if (fillMethod == FillMethod::Horizontal || fillMethod == FillMethod::Vertical) {
    // One line in element space does the cut. For x from 0 to 200 and a fill of 0.25, origin 0
    // keeps x <= 50 and origin 1 keeps x >= 150. Vertically, origin 1 keeps the top, the small y
    // values. Origins other than 1 act as 0.
    HalfPlane h;
    if (fillMethod == FillMethod::Horizontal) {
      h = fillOrigin == 1 ? ToScreen(inv, 1, 0, -(rect.xMax() - fill * rect.width))
                          : ToScreen(inv, -1, 0, rect.xMin() + fill * rect.width);
    } else {
      h = fillOrigin == 1 ? ToScreen(inv, 0, -1, rect.yMin() + fill * rect.height)
                          : ToScreen(inv, 0, 1, -(rect.yMax() - fill * rect.height));
    }
    ClipBatch(whole, &h, 1, out);
    return;
  }

  // Radial: in the square space u = (x - cx) / (w / 2), v = (y - cy) / (h / 2), a sector of up to
  // 180 degrees is the meeting of two half-planes through the centre; a larger one is two such.
  const float sweep = fill * 360.0f;
  const float sign = fillClockwise ? 1.0f : -1.0f;
  // Scaling each axis by half the size makes angles relative to the rectangle's shape, so a fill
  // of 0.125 from the bottom ends at a corner even when the rectangle is not square.
  const float ku = 2.0f / rect.width, kv = 2.0f / rect.height;
  auto sector = [&](float from, float to) {
    // Counter-clockwise sectors run from `to` to `from` in the positive sense.
    if (sign < 0) std::swap(from, to);
    const Float2 a = RadialDirection(fillOrigin, from * sign);
    const Float2 b = RadialDirection(fillOrigin, to * sign);
    // cross(a, p) >= 0 and cross(p, b) >= 0, with p in square space.
    const float n1x = -a.y * ku, n1y = a.x * kv;
    const float n2x = b.y * ku, n2y = -b.x * kv;
    const HalfPlane planes[2] = {ToScreen(inv, n1x, n1y, -(n1x * centre.x + n1y * centre.y)),
                                 ToScreen(inv, n2x, n2y, -(n2x * centre.x + n2y * centre.y))};
    ClipBatch(whole, planes, 2, out);
  };
  // Two half-planes can only describe up to 180 degrees, so a fill of 0.75 is cut as 0 to 180 and
  // then 180 to 270, both from the same scratch batch.
  sector(0, std::min(sweep, 180.0f));
  if (sweep > 180.0f) sector(180.0f, sweep);
}

void Image::Bind(Binder<Image>& b) {
  b.Inherit<Graphic>();
  b.Field("sprite", &Image::sprite);
  b.Field("imageType", &Image::type);
  b.Field("fillMethod", &Image::fillMethod);
  // The value is checked when the template is loaded; the returned applier only copies the number
  // into an Image.
  b.Custom("fillOrigin", [](const Json& j, LoadContext& ctx) -> Applier<Image> {
    if (!j.is_number_integer() || j.get<int>() < 0 || j.get<int>() > 3)
      ctx.Fail(
          "expected an integer 0..3 (Horizontal: 0 left, 1 right; Vertical: 0 bottom, 1 top; "
          "Radial360: 0 bottom, 1 right, 2 top, 3 left)");
    const int v = j.get<int>();
    return [v](Image& img, InstantiateContext&) { img.fillOrigin = v; };
  });
  b.Custom("fillAmount", [](const Json& j, LoadContext& ctx) -> Applier<Image> {
    const float v = detail::JsonFloat(j, ctx);
    if (v < 0 || v > 1) ctx.Fail("expected a number within 0..1");
    return [v](Image& img, InstantiateContext&) { img.fillAmount = v; };
  });
  b.Field("fillClockwise", &Image::fillClockwise);
  b.Field("preserveAspect", &Image::preserveAspect);
  b.Field("cornerRadius", &Image::cornerRadius);
}
REGISTER_COMPONENT(Image);

void RawImage::Draw(GraphicContext& ctx) {
  const Rect& r = ctx.rect;
  if (!texture || r.width <= 0 || r.height <= 0) return;
  const Rgba tint = ToRgba(DrawColor(ctx.alpha));
  if (tint.a == 0) return;
  // No texture means nothing to draw. All these tests come before the flush, so a skipped picture
  // does not split the batch.
  SDL_Texture* sdlTexture = ctx.render.device.PictureTexture(texture);
  if (!sdlTexture) return;
  // Pictures run rows from the top, like the interface.
  const RenderVertex quad[4] = {
      {ctx.localToScreen.Apply({r.xMin(), r.yMin()}), tint, {0, 0}},
      {ctx.localToScreen.Apply({r.xMax(), r.yMin()}), tint, {1, 0}},
      {ctx.localToScreen.Apply({r.xMax(), r.yMax()}), tint, {1, 1}},
      {ctx.localToScreen.Apply({r.xMin(), r.yMax()}), tint, {0, 1}},
  };
  static constexpr int kIndices[6] = {0, 1, 2, 0, 2, 3};
  // The quad goes straight to the device, so triangles already batched must be drawn first or they
  // would land on top of it.
  ctx.render.Flush();
  ctx.render.device.DrawTriangles(quad, kIndices, sdlTexture);
}

void RawImage::Bind(Binder<RawImage>& b) {
  // `texture` is not a template field; it has to be set from code.
  b.Inherit<Graphic>();
}

REGISTER_COMPONENT(RawImage);

// --- Text ----------------------------------------------------------------------------------

void AnchorAlignment(TextAnchor anchor, TextAlign& align, TextVAlign& valign) {
  // Relies on the anchors being numbered row by row, three to a row from the top left: 5 gives
  // column 2, right, and row 1, middle.
  const int i = static_cast<int>(anchor);
  static constexpr TextAlign kAligns[3] = {TextAlign::Left, TextAlign::Center, TextAlign::Right};
  static constexpr TextVAlign kVAligns[3] = {TextVAlign::Top, TextVAlign::Middle,
                                             TextVAlign::Bottom};
  align = kAligns[i % 3];
  valign = kVAligns[i / 3];
}

TextStyle Text::StyleFor(const Affine2& localToScreen, float groupAlpha) const {
  // The square root of the area factor is the uniform scale, unaffected by rotation or mirroring.
  // An uneven scale of 2 by 0.5 averages out to 1.
  const float scale = std::sqrt(std::abs(localToScreen.Determinant()));
  TextStyle style;
  style.size = static_cast<float>(fontSize) * scale;
  style.color = ToRgba(DrawColor(groupAlpha));
  style.bold = bold;
  style.outline = outlineWidth * scale;
  Color oc = outlineColor;
  // The outline fades with the text: its own alpha of 0.5 under text at 0.5 gives 0.25.
  oc.a *= DrawColor(groupAlpha).a;
  style.outlineColor = ToRgba(oc);
  AnchorAlignment(alignment, style.align, style.valign);
  return style;
}

// Picks the point of the rectangle that matches the style's alignment, then maps it to the screen.
// It must use the same AnchorAlignment as StyleFor, or the text would hang off the wrong side.
Float2 Text::AnchorFor(const Affine2& localToScreen, const Rect& rect) const {
  TextAlign align;
  TextVAlign valign;
  AnchorAlignment(alignment, align, valign);
  const float x = align == TextAlign::Left     ? rect.xMin()
                  : align == TextAlign::Center ? rect.center().x
                                               : rect.xMax();
  const float y = valign == TextVAlign::Top      ? rect.yMin()
                  : valign == TextVAlign::Middle ? rect.center().y
                                                 : rect.yMax();
  return localToScreen.Apply({x, y});
}

namespace {
// The byte length of `s` without its last UTF-8 character.
size_t DropLastCharacter(const std::string& s) {
  // Steps back over continuation bytes (10xxxxxx) to the lead byte, so a cut never leaves half a
  // character. For the bytes 61 C3 A9 the result is 1.
  size_t n = s.size();
  if (n == 0) return 0;
  --n;
  while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80)
    --n;
  return n;
}

constexpr const char* kEllipsis = "\xE2\x80\xA6";  // U+2026
}  // namespace

// Returns the string to show and lowers `style.size` as needed. Sizes and box are all in screen
// pixels. Wrapped text is judged by its height alone, single-line text by its width.
std::string Text::FitInto(TextRenderer& renderer, TextStyle& style, float boxWidth, float boxHeight,
                          float minSize) const {
  auto layout = [&](const TextStyle& st) {
    return wrap ? WrapText(renderer, text, st, boxWidth) : text;
  };
  auto fits = [&](const std::string& shown, const TextStyle& st) {
    const Float2 size = renderer.Measure(shown, st);
    // A little slack: the measure rounds to whole pixels at the output's scale.
    return wrap ? size.y <= boxHeight + 0.5f : size.x <= boxWidth + 0.5f;
  };
  std::string shown = layout(style);
  if (!fitToBox || boxWidth <= 0 || fits(shown, style)) return shown;
  const float full = style.size;
  minSize = std::min(minSize, full);
  if (!wrap) {
    // Width is near enough proportional to the size: one guess, then small steps to be sure.
    const float width = renderer.Measure(shown, style).x;
    // Rounded down to half a pixel: size 30 in a box of 100 with a measured width of 160 gives
    // 18.75, so 18.5. The floor of 1 on the width avoids dividing by zero.
    style.size = std::max(minSize, std::floor(full * boxWidth / std::max(width, 1.0f) * 2) / 2);
  }
  // Each step takes off 5 percent but at least half a pixel, so the loop ends, landing exactly on
  // `minSize` if nothing larger fits.
  while (style.size > minSize && !fits(shown = layout(style), style))
    style.size = std::max(minSize, style.size - std::max(0.5f, style.size * 0.05f));
  // Needed when the last step reached `minSize`: the loop then stops before laying the text out at
  // that size.
  shown = layout(style);
  if (wrap || fits(shown, style)) return shown;
  // At the smallest size and still too wide: as much as fits, and an ellipsis.
  std::string cut = text;
  while (!cut.empty()) {
    cut.resize(DropLastCharacter(cut));
    // Trailing spaces go too, so the ellipsis sits right against the last word. If nothing fits,
    // the ellipsis alone is returned.
    while (!cut.empty() && cut.back() == ' ')
      cut.pop_back();
    if (fits(cut + kEllipsis, style)) break;
  }
  return cut + kEllipsis;
}

void Text::Draw(GraphicContext& ctx) {
  if (text.empty()) return;
  TextStyle style = StyleFor(ctx.localToScreen, ctx.alpha);
  if (style.color.a == 0 || style.size < 1) return;
  const Float2 anchor = AnchorFor(ctx.localToScreen, ctx.rect);
  ctx.render.Flush();  // text paints over the triangles before it
  const float scale = std::sqrt(std::abs(ctx.localToScreen.Determinant()));
  const float width = ctx.rect.width * scale;
  const float height = ctx.rect.height * scale;
  // Without a `minFontSize` the text may shrink to 60 percent: from 30 down to 18, before scaling.
  const float minSize =
      (minFontSize > 0 ? static_cast<float>(minFontSize) : fontSize * 0.6f) * scale;
  Fitted& f = m_fitted;
  // Fitting measures the text many times, so its result is reused while these values stay the
  // same. Colour and alpha are left out because they do not affect the layout and come fresh from
  // `style`.
  if (f.text != text || f.size != style.size || f.width != width || f.height != height ||
      f.minSize != minSize || f.bold != bold || f.wrap != wrap || f.shown.empty()) {
    // FitInto shrinks this copy, so `f.size` below records the size asked for. Storing the
    // shrunken one would miss the cache on the next draw.
    TextStyle fitted = style;
    f.shown = FitInto(ctx.render.device.Text(), fitted, width, height, minSize);
    f.shownSize = fitted.size;
    f.text = text;
    f.size = style.size;
    f.width = width;
    f.height = height;
    f.minSize = minSize;
    f.bold = bold;
    f.wrap = wrap;
  }
  style.size = f.shownSize;
  ctx.render.device.DrawText(f.shown, anchor, style);
}

void Text::Bind(Binder<Text>& b) {
  b.Inherit<Graphic>();
  b.Field("text", &Text::text);
  b.Field("fontSize", &Text::fontSize);
  b.Field("alignment", &Text::alignment);
  b.Field("bold", &Text::bold);
  b.Field("outlineWidth", &Text::outlineWidth);
  b.Field("outlineColor", &Text::outlineColor);
  b.Field("wrap", &Text::wrap);
  b.Field("fitToBox", &Text::fitToBox);
  b.Field("minFontSize", &Text::minFontSize);
}
REGISTER_COMPONENT(Text);

// Fills lines greedily, paragraph by paragraph. Existing line breaks are kept, including blank
// lines between paragraphs, but runs of spaces collapse to one and a final line break is dropped.
std::string WrapText(TextRenderer& renderer, const std::string& text, const TextStyle& style,
                     float maxWidth) {
  std::string out;
  std::istringstream paragraphs(text);
  std::string paragraph;
  bool firstParagraph = true;
  while (std::getline(paragraphs, paragraph)) {
    if (!firstParagraph) out += '\n';
    firstParagraph = false;
    std::istringstream words(paragraph);
    std::string word, line;
    while (words >> word) {
      std::string candidate = line.empty() ? word : line + " " + word;
      // The check for an empty line lets a word wider than `maxWidth` stand whole on its own line;
      // it is never split.
      if (!line.empty() && renderer.Measure(candidate, style).x > maxWidth) {
        out += line + '\n';
        line = word;
      } else {
        line = std::move(candidate);
      }
    }
    out += line;
  }
  return out;
}
