/*
 * Draws UTF-8 text through SDL by rasterising a line at a time into a texture and keeping recent
 * textures for reuse. Draw splits the text and asks Render for the lines; on a cache miss Render
 * cuts the line into runs by font face, rasterises them, lays them over the outline and uploads
 * the result. Measuring uses the same split and runs at the unscaled size. Faces come from Font,
 * which opens them on demand and keeps them until destruction. m_entries and m_index must change
 * together, and once m_ok is false Draw, Render, Measure and LineHeight do nothing.
 */
#include "platform/render/text.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/core/log.h"

namespace {
// Applied in both Render and Font, so the size in a cache key is the size of the face really
// opened.
constexpr int kMaxPixelSize = 512;

// Returns at least one line: "" gives one empty line and "a\n" gives "a" and "", so a trailing
// break adds to the height. The views point into `text`, which must outlive them.
std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (true) {
    const size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      lines.push_back(text.substr(start));
      return lines;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
}

// The share of a line's width that lies left of the anchor; Draw subtracts it.
float AlignFactor(TextAlign align) {
  switch (align) {
    case TextAlign::Center:
      return 0.5f;
    case TextAlign::Right:
      return 1.0f;
    default:
      return 0.0f;
  }
}

// The share of the whole block's height that lies above the anchor, not of a single line's.
float VAlignFactor(TextVAlign align) {
  switch (align) {
    case TextVAlign::Middle:
      return 0.5f;
    case TextVAlign::Bottom:
      return 1.0f;
    default:
      return 0.0f;
  }
}

// The code point starting at byte `i` of UTF-8 text, moving `i` past it. Malformed or cut-off
// sequences read as U+FFFD, one byte at a time.
uint32_t NextCodePoint(std::string_view s, size_t& i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  size_t extra = 0;
  uint32_t cp = 0;
  if (b0 < 0x80) {
    ++i;
    return b0;
  } else if ((b0 & 0xE0) == 0xC0) {
    extra = 1;
    cp = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    extra = 2;
    cp = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    extra = 3;
    cp = b0 & 0x07;
  } else {
    ++i;
    return 0xFFFD;
  }
  // The last byte needed is at i + extra. A three-byte lead at 0 in a two-byte string gives 0 + 2
  // >= 2, so it is cut off.
  if (i + extra >= s.size()) {
    ++i;
    return 0xFFFD;
  }
  for (size_t k = 1; k <= extra; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    // Only the lead byte is skipped, so the byte that broke the sequence is read again as a
    // possible start of its own.
    if ((b & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    // Each continuation byte adds six bits: E4 B8 AD goes 0x4, 0x138, 0x4E2D.
    cp = (cp << 6) | (b & 0x3F);
  }
  i += extra + 1;
  return cp;
}

struct SurfaceDeleter {
  void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;
}  // namespace

// Must run before TTF_Quit, which is why the destructor empties m_fonts itself.
void TextRenderer::FontDeleter::operator()(TTF_Font* font) const {
  TTF_CloseFont(font);
}
void TextRenderer::TextureDeleter::operator()(SDL_Texture* texture) const {
  SDL_DestroyTexture(texture);
}

// The capacity is at least 1 because Render returns the front entry after evicting; with 0 it
// would evict the entry it had just made.
TextRenderer::TextRenderer(SDL_Renderer* renderer, std::size_t cacheCapacity)
    : m_renderer(renderer), m_capacity(std::max<std::size_t>(cacheCapacity, 1)) {
  if (TTF_Init() != 0) {
    Debug::LogError(std::string("TEXT: cannot start SDL_ttf: ") + TTF_GetError());
    return;
  }
  m_ttfInitialised = true;
  // Open the regular face now so a missing font package shows up at start-up, not mid-game.
  m_ok = true;
  // m_ok is set before these calls because Font itself clears it on failure.
  if (!Font(24, false, 0) || !Font(24, true, 0)) m_ok = false;
}

TextRenderer::~TextRenderer() {
  // Members would otherwise be destroyed after this body, closing fonts when SDL_ttf may already
  // have shut down.
  m_index.clear();
  m_entries.clear();
  m_fonts.clear();
  // SDL_ttf counts its users, so this only closes FreeType when we were the last one.
  if (m_ttfInitialised) TTF_Quit();
}

// Looks the face up by its clamped size, weight, outline and fallback flag, and opens it on a
// miss. m_fonts owns the result, so callers must not close it. Null means a DejaVu file failed to
// open.
TTF_Font* TextRenderer::Font(int pixelSize, bool bold, int outline, bool fallback) {
  pixelSize = std::clamp(pixelSize, 1, kMaxPixelSize);
  // Once the fallback file has failed, requests for it become DejaVu requests before the key is
  // built, so the file is not tried again.
  if (fallback && m_fallbackMissing) fallback = false;
  const FontKey key{pixelSize, bold, outline, fallback};
  if (auto it = m_fonts.find(key); it != m_fonts.end()) return it->second.get();
  const char* path = fallback ? kFallbackFontPath : bold ? kBoldFontPath : kRegularFontPath;
  TTF_Font* font = TTF_OpenFont(path, pixelSize);
  if (!font && fallback) {
    Debug::LogWarning(std::string("TEXT: cannot open font ") + path + ": " + TTF_GetError() +
                      "; Chinese, Japanese and Korean text shows as boxes"
                      " (install fonts-droid-fallback)");
    // Set before the retry, which asks for DejaVu and so cannot come back here.
    m_fallbackMissing = true;
    return Font(pixelSize, bold, outline, false);
  }
  if (!font) {
    Debug::LogError(std::string("TEXT: cannot open font ") + path + ": " + TTF_GetError() +
                    " (install fonts-dejavu-core)");
    // This holds for failures after start-up too: one size that cannot be opened turns off all
    // later drawing and measuring.
    m_ok = false;
    return nullptr;
  }
  if (fallback && bold) TTF_SetFontStyle(font, TTF_STYLE_BOLD);
  if (outline > 0) TTF_SetFontOutline(font, outline);
  m_fonts.emplace(key, std::unique_ptr<TTF_Font, FontDeleter>(font));
  return font;
}

// Coverage is tested on the regular faces at size 24 whatever the style, so measuring and drawing
// cut a line at the same places. If both faces have the space, "Hi 中文 ok" becomes "Hi ", "中文 " and
// "ok". The runs are views into `line`.
std::vector<TextRenderer::FontRun> TextRenderer::Runs(std::string_view line) {
  std::vector<FontRun> runs;
  TTF_Font* primary = Font(24, false, 0);
  TTF_Font* fallback = nullptr;
  size_t start = 0;
  bool current = false;
  for (size_t i = 0; i < line.size();) {
    const size_t at = i;
    const uint32_t cp = NextCodePoint(line, i);
    bool face = current;
    if (primary && !m_fallbackMissing) {
      const bool inPrimary = cp < 0x80 || TTF_GlyphIsProvided32(primary, cp);
      bool inFallback = false;
      if (current || !inPrimary) {
        // The fallback is opened only when a character first needs it. That call may set
        // m_fallbackMissing, so the flag is tested again afterwards.
        if (!fallback) fallback = Font(24, false, 0, true);
        inFallback = !m_fallbackMissing && TTF_GlyphIsProvided32(fallback, cp);
      }
      // A switch needs the current face to lack the character and the other to have it. A
      // character that neither has stays in its run and does not split it.
      if (current ? inPrimary && !inFallback : !inPrimary && inFallback) face = !current;
    }
    // A line that begins with a fallback character changes face at `start`, so no empty run is
    // pushed.
    if (face != current && at > start) {
      runs.push_back({line.substr(start, at - start), current});
      start = at;
    }
    current = face;
  }
  if (start < line.size()) runs.push_back({line.substr(start), current});
  return runs;
}

// Walks the same runs that drawing uses and keeps text order and repeats. If a face cannot be
// opened, all characters of its runs are reported.
std::u32string TextRenderer::MissingGlyphs(std::string_view utf8) {
  std::u32string missing;
  for (std::string_view line : SplitLines(utf8)) {
    for (const FontRun& run : Runs(line)) {
      TTF_Font* face = Font(24, false, 0, run.fallback);
      for (size_t i = 0; i < run.text.size();) {
        const uint32_t cp = NextCodePoint(run.text, i);
        if (!face || !TTF_GlyphIsProvided32(face, cp)) missing += static_cast<char32_t>(cp);
      }
    }
  }
  return missing;
}

// Uses faces without an outline, so an outline never changes layout. A run that cannot be measured
// adds no width.
int TextRenderer::RunsWidth(const std::vector<FontRun>& runs, int pixelSize, bool bold) {
  int width = 0;
  for (const FontRun& run : runs) {
    int w = 0;
    int h = 0;
    TTF_Font* face = Font(pixelSize, bold, 0, run.fallback);
    if (face && TTF_SizeUTF8(face, std::string(run.text).c_str(), &w, &h) == 0) width += w;
  }
  return width;
}

namespace {
// Copies the pixels of `src` into `dst` at (x, y) wherever they cover more than what is there.
// Every pixel SDL_ttf renders has the text's colour, with the glyph's coverage in alpha, so
// keeping the greater coverage joins neighbouring runs whose outlines overlap without the
// darkened edges that blending onto a transparent surface gives.
void MergeCoverage(SDL_Surface* src, SDL_Surface* dst, int x, int y) {
  SDL_LockSurface(src);
  SDL_LockSurface(dst);
  for (int row = 0; row < src->h; ++row) {
    const int to = y + row;
    // Rows and columns that fall outside `dst` are dropped, so a piece may overhang the line.
    if (to < 0 || to >= dst->h) continue;
    const auto* from = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(src->pixels) +
                                                         static_cast<ptrdiff_t>(row) * src->pitch);
    auto* into = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(dst->pixels) +
                                             static_cast<ptrdiff_t>(to) * dst->pitch);
    for (int col = 0; col < src->w; ++col) {
      const int at = x + col;
      if (at < 0 || at >= dst->w) continue;
      // The top byte is alpha only in ARGB8888, so both surfaces must have that format. Coverage
      // 200 replaces 120; a tie keeps what is there.
      if ((from[col] >> 24) > (into[at] >> 24)) into[at] = from[col];
    }
  }
  SDL_UnlockSurface(dst);
  SDL_UnlockSurface(src);
}
}  // namespace

// The caller owns the returned surface. Pieces are placed using the plain face's width and ascent
// even when outlines are rendered, so the text and outline versions line up with one constant
// offset.
SDL_Surface* TextRenderer::RenderRuns(const std::vector<FontRun>& runs, int pixelSize, bool bold,
                                      int outline, Rgba color) {
  struct Piece {
    SurfacePtr surface;
    int x, ascent;
  };
  std::vector<Piece> pieces;
  int pen = 0;
  int ascent = 0;
  for (const FontRun& run : runs) {
    TTF_Font* face = Font(pixelSize, bold, 0, run.fallback);
    TTF_Font* ink = outline > 0 ? Font(pixelSize, bold, outline, run.fallback) : face;
    if (!face || !ink) return nullptr;
    const std::string text(run.text);
    SurfacePtr surface(
        TTF_RenderUTF8_Blended(ink, text.c_str(), SDL_Color{color.r, color.g, color.b, color.a}));
    if (!surface) return nullptr;
    // MergeCoverage reads raw 32-bit pixels, so other formats are converted first.
    if (surface->format->format != SDL_PIXELFORMAT_ARGB8888) {
      surface.reset(SDL_ConvertSurfaceFormat(surface.get(), SDL_PIXELFORMAT_ARGB8888, 0));
      if (!surface) return nullptr;
    }
    int w = 0;
    int h = 0;
    if (TTF_SizeUTF8(face, text.c_str(), &w, &h) != 0) return nullptr;
    pieces.push_back({std::move(surface), pen, TTF_FontAscent(face)});
    ascent = std::max(ascent, TTF_FontAscent(face));
    pen += w;
  }
  int width = 0;
  int height = 0;
  for (const Piece& p : pieces) {
    // A piece can be wider than the distance the pen moves, for instance with an outline, so the
    // surface is sized from the pieces and not from `pen`.
    width = std::max(width, p.x + p.surface->w);
    height = std::max(height, ascent - p.ascent + p.surface->h);
  }
  SDL_Surface* line = SDL_CreateRGBSurfaceWithFormat(0, std::max(width, 1), std::max(height, 1), 32,
                                                     SDL_PIXELFORMAT_ARGB8888);
  if (!line) return nullptr;
  // Uncovered pixels keep the colour too, so a filtered draw fades edges to it, not to black.
  SDL_FillRect(line, nullptr, (uint32_t{color.r} << 16) | (uint32_t{color.g} << 8) | color.b);
  // The fill left alpha at 0, so any covered pixel wins over it. With ascents 22 and 19 the second
  // piece goes 3 pixels down, putting both on one baseline.
  for (const Piece& p : pieces)
    MergeCoverage(p.surface.get(), line, p.x, ascent - p.ascent);
  return line;
}

// Only the vertical scale counts. The result is always positive, so Render can divide by it.
float TextRenderer::RasterScale() const {
  float sx = 1.0f;
  float sy = 1.0f;
  if (m_renderer) SDL_RenderGetScale(m_renderer, &sx, &sy);
  return sy > 0.0f ? sy : 1.0f;
}

float TextRenderer::LineHeight(const TextStyle& style) {
  if (!m_ok) return 0.0f;
  TTF_Font* font = Font(static_cast<int>(std::lround(style.size)), style.bold, 0);
  return font ? static_cast<float>(TTF_FontLineSkip(font)) : 0.0f;
}

// Empty lines add height but no width: with a line skip of 28, "ab\n\ncd" is 84 high.
Float2 TextRenderer::Measure(std::string_view utf8, const TextStyle& style) {
  if (!m_ok) return {};
  // Layout is measured at the reference size so it does not shift with the window size.
  TTF_Font* font = Font(static_cast<int>(std::lround(style.size)), style.bold, 0);
  if (!font) return {};
  const auto lines = SplitLines(utf8);
  int widest = 0;
  for (std::string_view line : lines) {
    if (line.empty()) continue;
    widest = std::max(widest,
                      RunsWidth(Runs(line), static_cast<int>(std::lround(style.size)), style.bold));
  }
  return {static_cast<float>(widest),
          static_cast<float>(TTF_FontLineSkip(font)) * static_cast<float>(lines.size())};
}

// At scale 1.5, size 24 is rasterised at 36 pixels and an outline of 2 at 3 pixels. A positive
// outline is at least one pixel thick, however small the scale.
const TextTexture* TextRenderer::Render(std::string_view line, const TextStyle& style) {
  if (!m_ok || !m_renderer || line.empty()) return nullptr;
  const float scale = RasterScale();
  const int pixelSize =
      std::clamp(static_cast<int>(std::lround(style.size * scale)), 1, kMaxPixelSize);
  const int outline =
      style.outline > 0.0f ? std::max(1, static_cast<int>(std::lround(style.outline * scale))) : 0;
  const Rgba c = style.color;
  const Rgba o = style.outlineColor;

  // Text alpha is left out because Draw applies it later; the outline's alpha is baked into the
  // pixels, so it is included. The first '|' ends the style part, so text cannot be mistaken for
  // it.
  std::string key;
  key.reserve(line.size() + 40);
  key += std::to_string(pixelSize);
  key += style.bold ? "b" : "r";
  key += std::to_string((c.r << 16) | (c.g << 8) | c.b);
  if (outline > 0) {
    key += "o" + std::to_string(outline) + ":" +
           std::to_string((o.r << 24) | (o.g << 16) | (o.b << 8) | o.a);
  }
  key += '|';
  key += line;

  if (auto it = m_index.find(key); it != m_index.end()) {
    // splice moves the node without invalidating its iterator, so m_index needs no update.
    m_entries.splice(m_entries.begin(), m_entries, it->second);
    return &m_entries.front().texture;
  }

  const std::vector<FontRun> runs = Runs(line);
  // A line in one face is drawn by SDL_ttf in one go; one of several faces run by run.
  const bool oneFace = runs.size() == 1;
  const bool fallback = oneFace && runs.front().fallback;
  TTF_Font* font = Font(pixelSize, style.bold, 0, fallback);
  if (!font) return nullptr;
  const std::string text(line);
  // Alpha is applied at draw time (texture alpha mod), so a fade does not fill the cache.
  SurfacePtr surface(oneFace
                         ? TTF_RenderUTF8_Blended(font, text.c_str(), SDL_Color{c.r, c.g, c.b, 255})
                         : RenderRuns(runs, pixelSize, style.bold, 0, {c.r, c.g, c.b, 255}));
  if (surface && outline > 0) {
    TTF_Font* outlineFont = Font(pixelSize, style.bold, outline, fallback);
    SurfacePtr back(
        !outlineFont ? nullptr
        : oneFace ? TTF_RenderUTF8_Blended(outlineFont, text.c_str(), SDL_Color{o.r, o.g, o.b, o.a})
                  : RenderRuns(runs, pixelSize, style.bold, outline, o));
    if (back) {
      // SDL_ttf's outline font draws the same glyphs grown by `outline` on every side.
      SDL_SetSurfaceBlendMode(surface.get(), SDL_BLENDMODE_BLEND);
      // Shifts the text in by the outline's thickness so that the outline shows evenly on all
      // sides.
      SDL_Rect at{outline, outline, surface->w, surface->h};
      SDL_BlitSurface(surface.get(), nullptr, back.get(), &at);
      surface = std::move(back);
    }
  }
  // Nothing is cached on failure, so the next call tries again; the flag, shared with the texture
  // failure below, keeps that from logging every frame.
  if (!surface) {
    if (!m_renderErrorLogged) {
      Debug::LogError(std::string("TEXT: cannot render text: ") + TTF_GetError());
      m_renderErrorLogged = true;
    }
    return nullptr;
  }
  SDL_Texture* texture = SDL_CreateTextureFromSurface(m_renderer, surface.get());
  if (!texture) {
    if (!m_renderErrorLogged) {
      Debug::LogError(std::string("TEXT: cannot create a text texture: ") + SDL_GetError());
      m_renderErrorLogged = true;
    }
    return nullptr;
  }
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
  ++m_made;

  Entry entry;
  // The entry keeps its own key so that eviction can find its place in m_index.
  entry.key = key;
  entry.owned.reset(texture);
  entry.texture.texture = texture;
  entry.texture.pixelWidth = surface->w;
  entry.texture.pixelHeight = surface->h;
  // Back to reference units: 90 pixels at scale 1.5 are drawn 60 wide.
  entry.texture.size = {surface->w / scale, surface->h / scale};
  entry.texture.outline = outline / scale;
  // Layout uses the reference size (see Measure), whatever size the glyphs were drawn at.
  entry.texture.advance =
      static_cast<float>(RunsWidth(runs, static_cast<int>(std::lround(style.size)), style.bold));
  m_entries.push_front(std::move(entry));
  m_index[key] = m_entries.begin();
  while (m_entries.size() > m_capacity) {
    // The index goes first because the key is read from the entry that pop_back destroys.
    m_index.erase(m_entries.back().key);
    m_entries.pop_back();
  }
  return &m_entries.front().texture;
}

void TextRenderer::Draw(std::string_view utf8, Float2 anchor, const TextStyle& style) {
  if (!m_ok || !m_renderer || style.color.a == 0) return;
  TTF_Font* font = Font(static_cast<int>(std::lround(style.size)), style.bold, 0);
  if (!font) return;
  const auto lines = SplitLines(utf8);
  const float lineHeight = static_cast<float>(TTF_FontLineSkip(font));
  // Places the whole block at once: anchor 100, Middle and three lines of 28 start at 100 - 0.5 *
  // 84 = 58.
  float top = anchor.y - VAlignFactor(style.valign) * lineHeight * static_cast<float>(lines.size());
  for (std::string_view line : lines) {
    if (!line.empty()) {
      if (const TextTexture* t = Render(line, style)) {
        // Aligns by the advance, without the outline. Centred on 100 with advance 60, the glyphs
        // start at 70, and an outline of 2 makes the rectangle start at 68.
        const float left = anchor.x - AlignFactor(style.align) * t->advance;
        // Texts that differ only in alpha share a texture, so the alpha must be set before each
        // copy.
        SDL_SetTextureAlphaMod(t->texture, style.color.a);
        const SDL_FRect dst{left - t->outline, top - t->outline, t->size.x, t->size.y};
        SDL_RenderCopyF(m_renderer, t->texture, nullptr, &dst);
      }
    }
    top += lineHeight;
  }
}

// Pointers from Render dangle after this. Open fonts and the m_made count are kept.
void TextRenderer::ClearCache() {
  m_index.clear();
  m_entries.clear();
}
