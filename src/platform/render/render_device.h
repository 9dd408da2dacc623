#pragma once
// The drawing device: an SDL renderer that every frame of the game is painted through.
//
// Two kinds, one interface:
//  - a window: a resizable SDL window titled "Grenadier", drawn on the GPU through SDL's
//    accelerated renderer, or on the CPU by the same software path as headless runs, straight into
//    the window's pixels (see WindowRenderer);
//  - headless: SDL's software renderer painting into an RGBA surface in memory. It needs no
//    display and no SDL_Init, so tests, tools, replays and benchmarks draw exactly what the
//    window would.
//
// Callers always draw in reference pixels (1280 x 720, origin top left, y down; see
// render_types.h). The device scales that virtual screen to the real output, keeping the aspect
// ratio (letterbox bars where the window's shape differs).
//
// One frame: BeginFrame(clear colour), any number of DrawBatch / DrawText / SetClipRect calls,
// EndFrame(). Draw calls paint in call order. Everything runs on the main thread.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "platform/render/render_types.h"
#include "platform/render/software_raster.h"
#include "platform/render/sprite_atlas.h"
#include "platform/render/text.h"
#include "platform/render/texture2d.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;

/// A rectangle in reference pixels.
struct PixelRect {
  float x = 0.0f;
  float y = 0.0f;
  float w = 0.0f;
  float h = 0.0f;
};

/// A frame read back from the device: tightly packed 8-bit R, G, B, A per pixel, rows from the
/// top. Real output pixels (1280 x 720 for a default headless device).
struct FrameImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;

  Rgba At(int x, int y) const {
    const uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
  }
};

/// How a window draws its frames.
///  - Gpu: SDL's accelerated renderer (OpenGL, GLES on phones), else any renderer SDL offers.
///  - Software: SDL's software renderer writing into the window's own pixels, which the display
///    server is handed as they are (no GL at all). A machine without a GPU would run GL on a
///    CPU rasteriser anyway (Mesa's llvmpipe), which costs ~60 MB of resident memory for its
///    compiler and a tenth of a second at start, and draws the same frame slower than this path.
///  - Auto: Software where the system plainly has no GPU to draw with, else Gpu.
enum class WindowRenderer { Auto, Gpu, Software };

/// What Auto stands for on this machine. On Linux desktops: Software when there is no DRM render
/// node (/dev/dri/renderD*), the device every GPU driver offers for drawing; Gpu everywhere else.
WindowRenderer ResolveWindowRenderer(WindowRenderer asked);

class RenderDevice {
 public:
  enum class Kind { Window, Headless };

  /// Opens a resizable window of `width` x `height` window pixels, drawn as `renderer` says
  /// (vsync applies to the GPU renderer; a software window is paced by the caller's clock).
  /// Returns null, after one logged line carrying SDL's reason, when there is no display or no
  /// renderer can be made.
  static std::unique_ptr<RenderDevice> OpenWindow(int width = kReferenceWidth,
                                                  int height = kReferenceHeight, bool vsync = true,
                                                  WindowRenderer renderer = WindowRenderer::Auto);
  /// Creates a software device over a `width` x `height` RGBA surface. Needs no display.
  /// Returns null, after one logged line, only when SDL cannot allocate it.
  static std::unique_ptr<RenderDevice> CreateHeadless(int width = kReferenceWidth,
                                                      int height = kReferenceHeight);

  ~RenderDevice();
  RenderDevice(const RenderDevice&) = delete;
  RenderDevice& operator=(const RenderDevice&) = delete;

  Kind GetKind() const { return m_kind; }
  bool IsHeadless() const { return m_kind == Kind::Headless; }
  /// True when frames are drawn by the CPU (headless, a software window, or a window whose GPU
  /// renderer could not be made).
  bool DrawsInSoftware() const { return m_software; }

  /// The real output size in pixels (the window's drawable size, or the surface's size).
  int OutputWidth() const;
  int OutputHeight() const;
  /// True when presenting a frame waits for the display's vertical sync (as the renderer
  /// reports it; some virtual displays report it and do not wait).
  bool PresentWaitsForVsync() const;
  /// The refresh rate of the window's display in Hz; 0 when unknown or headless.
  int DisplayRefreshRate() const;
  /// Real output pixels per reference pixel.
  float OutputScale() const;
  /// A position in window coordinates (mouse and touch events) in reference pixels; points in
  /// the letterbox bars fall outside 0..1280 x 0..720.
  Float2 WindowToReference(Float2 windowPoint) const;

  /// The width of the reference view drawn in, reference pixels (720 high); the view is scaled
  /// to fit the output and centred. kReferenceWidth until set.
  void SetReferenceWidth(int width);
  int referenceWidth() const { return m_referenceWidth; }

  /// Starts a frame: clears the whole output to `clear` and removes any clip rect.
  void BeginFrame(Rgba clear);
  /// Paints the batch's triangles in order, alpha-blended. With `texture` (else the batch's own),
  /// vertex uvs sample it and vertex colours modulate it. The batch is only read during the call.
  void DrawBatch(const TriangleBatch& batch, SDL_Texture* texture = nullptr);
  /// The same for loose arrays: every three `indices` name one triangle of `vertices`.
  void DrawTriangles(std::span<const RenderVertex> vertices, std::span<const int> indices,
                     SDL_Texture* texture = nullptr);
  /// Draws text through the device's TextRenderer (see text.h for anchors and styles).
  void DrawText(std::string_view utf8, Float2 anchor, const TextStyle& style);
  /// Limits later draw calls of this frame to `rect` (reference pixels).
  void SetClipRect(const PixelRect& rect);
  void ClearClipRect();
  /// Finishes the frame and shows it in the window (a no-op present for headless).
  void EndFrame();

  /// A frame that changes nothing need not be drawn. Every frame is summed up as it is asked for
  /// (clear colour, output size, each call's vertices, indices, texture, text and clip, and the
  /// pictures and text textures made so far, whose pixels textures carry), and FrameSignature()
  /// returns the sum of the last frame begun. While a dry run is set, frames are only summed
  /// up: nothing is drawn, and EndFrame presents nothing, so the window keeps the frame before.
  void SetDryRun(bool dry) { m_dryRun = dry; }
  uint64_t FrameSignature() const { return m_signature; }
  /// The window's pixels were lost or changed under the game (it was resized, exposed, shown):
  /// NeedsRedraw() holds until a frame has been drawn and presented.
  void Invalidate() { m_invalid = true; }
  bool NeedsRedraw() const { return m_invalid; }

  /// When set, a window device keeps a copy of each finished frame so ReadFrame and SavePng work
  /// after EndFrame (a read back per frame: only for screenshot runs). Headless devices always can.
  void SetKeepFrames(bool keep) { m_keepFrames = keep; }

  /// Reads the frame being drawn (between BeginFrame and EndFrame) or else the last finished one.
  /// False, with one logged line, when there is none to read.
  bool ReadFrame(FrameImage& out);
  /// Writes what ReadFrame would return to a PNG file at zlib `level` (png_file.h; the fastest
  /// by default: screenshots are taken in the middle of runs). False, logged, on failure.
  bool SavePng(const std::filesystem::path& file, int level = 1);
  /// Writes any RGBA image (a frame, or one made of several) to a PNG file. False, logged, on
  /// failure.
  static bool SavePng(const FrameImage& image, const std::filesystem::path& file, int level = 1);

  /// A texture holding `picture`, for DrawBatch: made on first use and kept while the picture
  /// lives (released at a BeginFrame once its last reference is gone). Null for no picture or
  /// when the renderer cannot make one (logged once).
  SDL_Texture* PictureTexture(const TextureRef& picture);

  TextRenderer& Text() { return *m_text; }
  /// Pictures of meshes drawn as textured quads (sprite_atlas.h); null when switched off.
  SpriteAtlas* Atlas() { return m_atlasOn ? m_atlas.get() : nullptr; }
  /// On by default. Off: every mesh is drawn as its triangles (comparisons, benchmarks).
  void SetAtlasEnabled(bool on) { m_atlasOn = on; }
  /// The SDL renderer, for creating textures that DrawBatch then samples. Owned by the device.
  SDL_Renderer* NativeRenderer() const { return m_renderer.get(); }

 private:
  struct WindowDeleter {
    void operator()(SDL_Window* window) const;
  };
  struct RendererDeleter {
    void operator()(SDL_Renderer* renderer) const;
  };
  struct SurfaceDeleter {
    void operator()(SDL_Surface* surface) const;
  };
  struct TextureDeleter {
    void operator()(SDL_Texture* texture) const;
  };
  // Holds one count on SDL's video subsystem for a window device.
  struct VideoSubsystem {
    bool held = false;
    VideoSubsystem() = default;
    VideoSubsystem(const VideoSubsystem&) = delete;
    VideoSubsystem& operator=(const VideoSubsystem&) = delete;
    ~VideoSubsystem();
  };

  explicit RenderDevice(Kind kind);
  bool Setup();
  bool ReadRenderer(FrameImage& out);
  void Submit(std::span<const RenderVertex> vertices, const int* indices, int count,
              SDL_Texture* texture, bool constantUv = false);
  // The frame in memory that software rendering draws into, with where and at what scale SDL
  // puts the reference screen on it.
  struct SoftwareFrame {
    RasterTarget target;
    Float2 scale{1.0f, 1.0f};
    int originX = 0;
    int originY = 0;
  };
  // False when there is no such frame or its pixel format is not one software_raster.h writes.
  bool SoftwareTarget(SoftwareFrame& out);
  void DrawAtlasQuads(std::span<const RenderVertex> vertices, std::span<const int> indices,
                      SDL_Texture* texture, const uint8_t* page, const SoftwareFrame& frame);
  // The picture behind a texture PictureTexture made; null for any other texture.
  TextureRef PictureOf(const SDL_Texture* texture) const;
  // Textured triangles of a picture drawn straight into the frame, as SDL would draw them.
  void DrawPictureTriangles(std::span<const RenderVertex> vertices, std::span<const int> indices,
                            SDL_Texture* texture, const Texture2D& picture,
                            const SoftwareFrame& frame);
  // The pixels a software renderer paints into: the headless surface or the window's own; null
  // for a GPU renderer.
  SDL_Surface* FrameSurface() const;

  // Destruction runs bottom to top: textures, renderer, surface, window, video subsystem.
  Kind m_kind;
  VideoSubsystem m_video;
  std::unique_ptr<SDL_Window, WindowDeleter> m_window;
  std::unique_ptr<SDL_Surface, SurfaceDeleter> m_surface;
  std::unique_ptr<SDL_Renderer, RendererDeleter> m_renderer;
  // One white texel: software rendering draws translucent triangles through it (see
  // DrawTriangles).
  std::unique_ptr<SDL_Texture, TextureDeleter> m_white;
  std::unique_ptr<TextRenderer> m_text;
  std::unique_ptr<SpriteAtlas> m_atlas;
  bool m_atlasOn = true;
  struct PictureEntry {
    std::weak_ptr<const Texture2D> picture;
    std::unique_ptr<SDL_Texture, TextureDeleter> texture;
  };
  std::map<const Texture2D*, PictureEntry> m_pictures;
  std::map<const SDL_Texture*, std::weak_ptr<const Texture2D>> m_pictureOfTexture;
  void Sum(const void* bytes, size_t size);
  template <typename T>
  void SumValue(const T& value) {
    Sum(&value, sizeof(value));
  }
  bool m_dryRun = false;
  bool m_invalid = true;
  uint64_t m_signature = 0;
  int64_t m_picturesMade = 0;
  bool m_software = false;  // SDL's software rasteriser (always headless; a window's last resort)
  int m_referenceWidth = kReferenceWidth;
  bool m_inFrame = false;
  bool m_keepFrames = false;
  bool m_drawErrorLogged = false;
  FrameImage m_lastFrame;
  // Scratch for the software path of DrawTriangles, kept to avoid allocating per run.
  std::vector<RenderVertex> m_runVertices;
  std::vector<int> m_runIndices;
};
