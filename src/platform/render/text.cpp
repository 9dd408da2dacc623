#include "platform/render/text.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/core/log.h"

namespace {
constexpr int kMaxPixelSize = 512;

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
  if (i + extra >= s.size()) {
    ++i;
    return 0xFFFD;
  }
  for (size_t k = 1; k <= extra; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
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

void TextRenderer::FontDeleter::operator()(TTF_Font* font) const {
  TTF_CloseFont(font);
}
void TextRenderer::TextureDeleter::operator()(SDL_Texture* texture) const {
  SDL_DestroyTexture(texture);
}

TextRenderer::TextRenderer(SDL_Renderer* renderer, std::size_t cacheCapacity)
    : m_renderer(renderer), m_capacity(std::max<std::size_t>(cacheCapacity, 1)) {
  if (TTF_Init() != 0) {
    Debug::LogError(std::string("TEXT: cannot start SDL_ttf: ") + TTF_GetError());
    return;
  }
  m_ttfInitialised = true;
  // Open the regular face now so a missing font package shows up at start-up, not mid-game.
  m_ok = true;
  if (!Font(24, false, 0) || !Font(24, true, 0)) m_ok = false;
}

TextRenderer::~TextRenderer() {
  m_index.clear();
  m_entries.clear();
  m_fonts.clear();
  // SDL_ttf counts its users, so this only closes FreeType when we were the last one.
  if (m_ttfInitialised) TTF_Quit();
}

TTF_Font* TextRenderer::Font(int pixelSize, bool bold, int outline, bool fallback) {
  pixelSize = std::clamp(pixelSize, 1, kMaxPixelSize);
  if (fallback && m_fallbackMissing) fallback = false;
  const FontKey key{pixelSize, bold, outline, fallback};
  if (auto it = m_fonts.find(key); it != m_fonts.end()) return it->second.get();
  const char* path = fallback ? kFallbackFontPath : bold ? kBoldFontPath : kRegularFontPath;
  TTF_Font* font = TTF_OpenFont(path, pixelSize);
  if (!font && fallback) {
    Debug::LogWarning(std::string("TEXT: cannot open font ") + path + ": " + TTF_GetError() +
                      "; Chinese, Japanese and Korean text shows as boxes"
                      " (install fonts-droid-fallback)");
    m_fallbackMissing = true;
    return Font(pixelSize, bold, outline, false);
  }
  if (!font) {
    Debug::LogError(std::string("TEXT: cannot open font ") + path + ": " + TTF_GetError() +
                    " (install fonts-dejavu-core)");
    m_ok = false;
    return nullptr;
  }
  if (fallback && bold) TTF_SetFontStyle(font, TTF_STYLE_BOLD);
  if (outline > 0) TTF_SetFontOutline(font, outline);
  m_fonts.emplace(key, std::unique_ptr<TTF_Font, FontDeleter>(font));
  return font;
}

bool TextRenderer::NeedsFallback(std::string_view line) {
  TTF_Font* primary = Font(24, false, 0);
  if (!primary || m_fallbackMissing) return false;
  TTF_Font* fallback = nullptr;
  for (size_t i = 0; i < line.size();) {
    const uint32_t cp = NextCodePoint(line, i);
    if (cp < 0x80 || TTF_GlyphIsProvided32(primary, cp)) continue;
    if (!fallback) fallback = Font(24, false, 0, true);
    if (m_fallbackMissing) return false;
    if (TTF_GlyphIsProvided32(fallback, cp)) return true;
  }
  return false;
}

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

Float2 TextRenderer::Measure(std::string_view utf8, const TextStyle& style) {
  if (!m_ok) return {};
  // Layout is measured at the reference size so it does not shift with the window size.
  TTF_Font* font = Font(static_cast<int>(std::lround(style.size)), style.bold, 0);
  if (!font) return {};
  const auto lines = SplitLines(utf8);
  int widest = 0;
  for (std::string_view line : lines) {
    if (line.empty()) continue;
    TTF_Font* face = NeedsFallback(line)
                         ? Font(static_cast<int>(std::lround(style.size)), style.bold, 0, true)
                         : font;
    int w = 0;
    int h = 0;
    if (face && TTF_SizeUTF8(face, std::string(line).c_str(), &w, &h) == 0)
      widest = std::max(widest, w);
  }
  return {static_cast<float>(widest),
          static_cast<float>(TTF_FontLineSkip(font)) * static_cast<float>(lines.size())};
}

const TextTexture* TextRenderer::Render(std::string_view line, const TextStyle& style) {
  if (!m_ok || !m_renderer || line.empty()) return nullptr;
  const float scale = RasterScale();
  const int pixelSize =
      std::clamp(static_cast<int>(std::lround(style.size * scale)), 1, kMaxPixelSize);
  const int outline =
      style.outline > 0.0f ? std::max(1, static_cast<int>(std::lround(style.outline * scale))) : 0;
  const Rgba c = style.color;
  const Rgba o = style.outlineColor;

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
    m_entries.splice(m_entries.begin(), m_entries, it->second);
    return &m_entries.front().texture;
  }

  const bool fallback = NeedsFallback(line);
  TTF_Font* font = Font(pixelSize, style.bold, 0, fallback);
  if (!font) return nullptr;
  const std::string text(line);
  // Alpha is applied at draw time (texture alpha mod), so a fade does not fill the cache.
  SurfacePtr surface(TTF_RenderUTF8_Blended(font, text.c_str(), SDL_Color{c.r, c.g, c.b, 255}));
  if (surface && outline > 0) {
    TTF_Font* outlineFont = Font(pixelSize, style.bold, outline, fallback);
    SurfacePtr back(outlineFont ? TTF_RenderUTF8_Blended(outlineFont, text.c_str(),
                                                         SDL_Color{o.r, o.g, o.b, o.a})
                                : nullptr);
    if (back) {
      // SDL_ttf's outline font draws the same glyphs grown by `outline` on every side.
      SDL_SetSurfaceBlendMode(surface.get(), SDL_BLENDMODE_BLEND);
      SDL_Rect at{outline, outline, surface->w, surface->h};
      SDL_BlitSurface(surface.get(), nullptr, back.get(), &at);
      surface = std::move(back);
    }
  }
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
  entry.key = key;
  entry.owned.reset(texture);
  entry.texture.texture = texture;
  entry.texture.pixelWidth = surface->w;
  entry.texture.pixelHeight = surface->h;
  entry.texture.size = {surface->w / scale, surface->h / scale};
  entry.texture.outline = outline / scale;
  // Layout uses the reference size (see Measure), whatever size the glyphs were drawn at.
  if (TTF_Font* layout = Font(static_cast<int>(std::lround(style.size)), style.bold, 0, fallback)) {
    int w = 0;
    int h = 0;
    if (TTF_SizeUTF8(layout, text.c_str(), &w, &h) == 0)
      entry.texture.advance = static_cast<float>(w);
  }
  m_entries.push_front(std::move(entry));
  m_index[key] = m_entries.begin();
  while (m_entries.size() > m_capacity) {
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
  float top = anchor.y - VAlignFactor(style.valign) * lineHeight * static_cast<float>(lines.size());
  for (std::string_view line : lines) {
    if (!line.empty()) {
      if (const TextTexture* t = Render(line, style)) {
        const float left = anchor.x - AlignFactor(style.align) * t->advance;
        SDL_SetTextureAlphaMod(t->texture, style.color.a);
        const SDL_FRect dst{left - t->outline, top - t->outline, t->size.x, t->size.y};
        SDL_RenderCopyF(m_renderer, t->texture, nullptr, &dst);
      }
    }
    top += lineHeight;
  }
}

void TextRenderer::ClearCache() {
  m_index.clear();
  m_entries.clear();
}
