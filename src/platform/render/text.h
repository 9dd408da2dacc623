#pragma once
// Text drawing through SDL_ttf with the DejaVu Sans fonts (regular and bold).
//
// Sizes and positions are in reference pixels (see render_types.h). Glyphs are rasterised at the
// renderer's real output scale, so text stays sharp in a large window while layout (Measure)
// depends only on the reference size. Rendered lines are cached as textures, keyed by text,
// size, weight, colour and outline, in a bounded least-recently-used cache: drawing the same
// label every frame costs one lookup and one copy.

#include <cstddef>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/render/render_types.h"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;
typedef struct _TTF_Font TTF_Font;

enum class TextAlign { Left, Center, Right };
enum class TextVAlign { Top, Middle, Bottom };

/// How a text is drawn. All lengths in reference pixels.
struct TextStyle {
  /// Font size (the em height); the line height of DejaVu Sans is about 1.16 times this.
  float size = 24.0f;
  /// Alpha fades the whole text (outline included) and does not take a cache entry of its own.
  Rgba color{255, 255, 255, 255};
  bool bold = false;
  /// Which point of the text box the draw position names: its left edge, centre or right edge...
  TextAlign align = TextAlign::Left;
  /// ...and its top, middle or bottom.
  TextVAlign valign = TextVAlign::Top;
  /// Thickness of an outline drawn around the glyphs; 0 draws none. The outline grows outwards
  /// and does not move the glyphs.
  float outline = 0.0f;
  Rgba outlineColor{0, 0, 0, 255};
};

/// One cached line of text. Borrowed from the cache: valid until the next Render, Draw or
/// ClearCache call on the renderer that returned it.
struct TextTexture {
  SDL_Texture* texture = nullptr;
  int pixelWidth = 0;  ///< the texture's size in real pixels (outline included)
  int pixelHeight = 0;
  Float2 size;           ///< the size it is drawn at, in reference pixels (outline included)
  float outline = 0.0f;  ///< outline thickness the texture includes on each side, reference pixels
  float advance = 0.0f;  ///< the line's width for layout (as Measure gives it), reference pixels
};

class TextRenderer {
 public:
  static constexpr const char* kRegularFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  static constexpr const char* kBoldFontPath =
      "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
  /// Draws the characters DejaVu has no glyphs for (Chinese, Japanese, Korean). It has no Latin
  /// letters or digits of its own, so a line is cut into runs, each drawn in the face that has
  /// its glyphs (see Runs). Bold is synthesised. Without it such characters show DejaVu's
  /// missing-glyph boxes.
  static constexpr const char* kFallbackFontPath =
      "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf";
  static constexpr std::size_t kDefaultCacheCapacity = 256;

  /// Borrows `renderer`, which must outlive this object (RenderDevice owns both and keeps the
  /// order). Initialises SDL_ttf; a failure is logged once and leaves an inert renderer that
  /// draws nothing and measures zero.
  explicit TextRenderer(SDL_Renderer* renderer, std::size_t cacheCapacity = kDefaultCacheCapacity);
  ~TextRenderer();
  TextRenderer(const TextRenderer&) = delete;
  TextRenderer& operator=(const TextRenderer&) = delete;

  /// False when SDL_ttf or a font file could not be opened.
  bool Ok() const { return m_ok; }

  /// The size of the text's box in reference pixels: the widest line by the number of lines
  /// (split at '\n') times the line height. The outline is not included. UTF-8 text.
  Float2 Measure(std::string_view utf8, const TextStyle& style);
  /// The distance between the tops of two lines, in reference pixels.
  float LineHeight(const TextStyle& style);

  /// Draws UTF-8 text with its box placed at `anchor` (reference pixels) as `style.align` and
  /// `style.valign` say; each line is aligned on its own. Honours the renderer's clip rect.
  void Draw(std::string_view utf8, Float2 anchor, const TextStyle& style);

  /// The cached texture of one line (no '\n'), rendering it when missing. Null for an empty
  /// line or when rendering fails. Alpha of `style.color` is not baked in: apply it with
  /// SDL_SetTextureAlphaMod when drawing the texture yourself.
  const TextTexture* Render(std::string_view line, const TextStyle& style);

  /// The characters of `utf8` that the face drawing them has no glyph for, so they show as
  /// boxes (line breaks aside). Empty for every text the game ships, in every language.
  std::u32string MissingGlyphs(std::string_view utf8);

  std::size_t CachedTextures() const { return m_entries.size(); }
  /// Textures made since the renderer was made (a steady frame makes none).
  int64_t TexturesMade() const { return m_made; }
  std::size_t CacheCapacity() const { return m_capacity; }
  void ClearCache();

 private:
  struct FontKey {
    int pixelSize;
    bool bold;
    int outline;
    bool fallback;
    auto operator<=>(const FontKey&) const = default;
  };
  struct FontDeleter {
    void operator()(TTF_Font* font) const;
  };
  struct TextureDeleter {
    void operator()(SDL_Texture* texture) const;
  };
  struct Entry {
    std::string key;
    std::unique_ptr<SDL_Texture, TextureDeleter> owned;
    TextTexture texture;
  };

  /// The face for `pixelSize`, opened on first use; the fallback face when `fallback` and its
  /// file opens, else DejaVu.
  TTF_Font* Font(int pixelSize, bool bold, int outline, bool fallback = false);
  /// A piece of a line drawn in one face.
  struct FontRun {
    std::string_view text;
    bool fallback;
  };
  /// `line` (UTF-8) cut where its face changes: a character goes to the fallback face when
  /// DejaVu lacks it and the fallback has it, back to DejaVu when the fallback lacks it, and
  /// otherwise (a space, punctuation both have) stays with the run it is in.
  std::vector<FontRun> Runs(std::string_view line);
  /// The width of `runs` laid out one after the other at `pixelSize`, in pixels.
  int RunsWidth(const std::vector<FontRun>& runs, int pixelSize, bool bold);
  /// The glyphs of `runs` in `color` (or their outlines of `outline` pixels) on one baseline,
  /// each run where the ones before it end. Null when a run does not render.
  SDL_Surface* RenderRuns(const std::vector<FontRun>& runs, int pixelSize, bool bold, int outline,
                          Rgba color);
  float RasterScale() const;

  SDL_Renderer* m_renderer;
  std::size_t m_capacity;
  int64_t m_made = 0;
  bool m_ok = false;
  bool m_ttfInitialised = false;
  bool m_renderErrorLogged = false;
  bool m_fallbackMissing = false;
  std::map<FontKey, std::unique_ptr<TTF_Font, FontDeleter>> m_fonts;
  // Most recently used first; the map finds an entry by key.
  std::list<Entry> m_entries;
  std::unordered_map<std::string, std::list<Entry>::iterator> m_index;
};
