#include "platform/render/text_mesh.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

REGISTER_COMPONENT(TextMesh);

namespace {
// Glyphs are rasterised at the size they show at; past this a title would cost a huge texture
// for no visible gain.
constexpr float kMaxPixelSize = 400.0f;
constexpr float kMinPixelSize = 1.0f;

std::vector<std::string_view> Lines(std::string_view s) {
  std::vector<std::string_view> out;
  size_t start = 0;
  while (true) {
    const size_t nl = s.find('\n', start);
    out.push_back(
        s.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start));
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  return out;
}
}  // namespace

void TextMesh::Draw(RenderContext& ctx) {
  if (text.empty() || color.a <= 0.0f) return;
  const Affine2 toScreen = ctx.worldToScreen * LocalToWorld(*transform());
  // Reference pixels per object-local unit: text is laid out in pixels at the size it shows at,
  // then mapped back through the object's pose so it turns and stretches with it.
  const float k = std::sqrt(std::abs(toScreen.Determinant()));
  const float pixelSize = emHeight() * k;
  if (!(pixelSize >= kMinPixelSize)) return;
  TextStyle style;
  style.size = std::min(pixelSize, kMaxPixelSize);
  const float fit = style.size / pixelSize;  // < 1 only when clamped
  style.color = ToRgba(color).WithAlpha(255);
  style.bold = bold;
  style.outline = outlineWidth * k * fit;
  style.outlineColor = ToRgba(outlineColor);

  TextRenderer& renderer = ctx.device.Text();
  const auto lines = Lines(text);
  std::vector<float> widths;
  float boxWidth = 0.0f;
  for (std::string_view line : lines) {
    widths.push_back(renderer.Measure(line, style).x);
    boxWidth = std::max(boxWidth, widths.back());
  }
  const float lineHeight = renderer.LineHeight(style);
  const float boxHeight = lineHeight * static_cast<float>(lines.size());
  const int a = static_cast<int>(anchor);
  const float left = -boxWidth * 0.5f * static_cast<float>(a % 3);
  const float top = -boxHeight * 0.5f * static_cast<float>(a / 3);
  const float alignFactor = alignment == TextAlignment::Left     ? 0.0f
                            : alignment == TextAlignment::Center ? 0.5f
                                                                 : 1.0f;
  // Text pixels (y down) -> object-local units (y up) -> reference pixels. Glyphs and layout
  // come at whole pixel sizes; stretching to the exact size keeps a growing text smooth.
  const float stretch = style.size / std::max(1.0f, std::round(style.size));
  const float unit = stretch / (k * fit);
  const Affine2 textToScreen = toScreen * Affine2::Scale({unit, -unit});
  const uint8_t alpha = ToRgba(color).a;

  ctx.Flush();
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].empty()) continue;
    const TextTexture* t = renderer.Render(lines[i], style);
    if (!t || !t->texture) continue;
    // The cache shares textures with screen labels, which fade them through the alpha mod;
    // this text fades through its vertex colours instead.
    SDL_SetTextureAlphaMod(t->texture, 255);
    const float x0 = left + (boxWidth - widths[i]) * alignFactor - t->outline;
    const float y0 = top + lineHeight * static_cast<float>(i) - t->outline;
    const Float2 corners[4] = {
        {x0, y0}, {x0 + t->size.x, y0}, {x0 + t->size.x, y0 + t->size.y}, {x0, y0 + t->size.y}};
    const Float2 uvs[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    RenderVertex quad[4];
    for (int c = 0; c < 4; ++c)
      quad[c] = {textToScreen.Apply(corners[c]), Rgba{255, 255, 255, alpha}, uvs[c]};
    const int indices[6] = {0, 1, 2, 0, 2, 3};
    ctx.device.DrawTriangles(quad, indices, t->texture);
  }
}

void TextMesh::Bind(Binder<TextMesh>& b) {
  b.Inherit<Drawable>();
  b.Field("text", &TextMesh::text);
  b.Field("fontSize", &TextMesh::fontSize);
  b.Field("characterSize", &TextMesh::characterSize);
  b.Field("color", &TextMesh::color);
  b.Field("bold", &TextMesh::bold);
  b.Field("anchor", &TextMesh::anchor);
  b.Field("alignment", &TextMesh::alignment);
  b.Field("outlineWidth", &TextMesh::outlineWidth);
  b.Field("outlineColor", &TextMesh::outlineColor);
}
