#include "platform/render/render_device.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/core/log.h"
#include "platform/render/png_file.h"
#include "platform/render/software_raster.h"

static_assert(sizeof(Rgba) == sizeof(SDL_Color), "Rgba must match SDL_Color");
static_assert(sizeof(Float2) == 2 * sizeof(float), "Float2 must be two packed floats");

namespace {
void LogSdlError(std::string_view what) {
  Debug::LogError("RENDER: " + std::string(what) + ": " + SDL_GetError());
}

// How a 32-bit surface keeps its channels in memory, for the quads drawn straight into it.
enum class ByteOrder { Rgba, Bgra, Other };

ByteOrder ByteOrderOf(Uint32 format) {
  if (format == SDL_PIXELFORMAT_RGBA32) return ByteOrder::Rgba;
  if (format == SDL_PIXELFORMAT_BGRA32) return ByteOrder::Bgra;
#if SDL_BYTEORDER == SDL_LIL_ENDIAN
  // The padded layouts X11 windows use: the unused byte sits where alpha would.
  if (format == SDL_PIXELFORMAT_BGR888) return ByteOrder::Rgba;
  if (format == SDL_PIXELFORMAT_RGB888) return ByteOrder::Bgra;
#endif
  return ByteOrder::Other;
}
}  // namespace

void RenderDevice::WindowDeleter::operator()(SDL_Window* window) const {
  SDL_DestroyWindow(window);
}
void RenderDevice::RendererDeleter::operator()(SDL_Renderer* renderer) const {
  SDL_DestroyRenderer(renderer);
}
void RenderDevice::SurfaceDeleter::operator()(SDL_Surface* surface) const {
  SDL_FreeSurface(surface);
}
void RenderDevice::TextureDeleter::operator()(SDL_Texture* texture) const {
  SDL_DestroyTexture(texture);
}
RenderDevice::VideoSubsystem::~VideoSubsystem() {
  if (held) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

WindowRenderer ResolveWindowRenderer(WindowRenderer asked) {
  if (asked != WindowRenderer::Auto) return asked;
#if defined(__linux__) && !defined(__ANDROID__)
  // Every DRM driver that can draw offers a render node; without one, GL would be Mesa's CPU
  // rasteriser (a virtual display, a container, a server).
  std::error_code ec;
  for (std::filesystem::directory_iterator it("/dev/dri", ec), end; !ec && it != end;
       it.increment(ec)) {
    if (it->path().filename().string().starts_with("renderD")) return WindowRenderer::Gpu;
  }
  return WindowRenderer::Software;
#else
  return WindowRenderer::Gpu;
#endif
}

RenderDevice::RenderDevice(Kind kind) : m_kind(kind) {}
RenderDevice::~RenderDevice() = default;

std::unique_ptr<RenderDevice> RenderDevice::OpenWindow(int width, int height, bool vsync,
                                                       WindowRenderer choice) {
  std::unique_ptr<RenderDevice> device(new RenderDevice(Kind::Window));
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    LogSdlError("cannot open a window (no display?)");
    return nullptr;
  }
  device->m_video.held = true;
  // Text textures are drawn at the output scale already; linear filtering only smooths the
  // rare texture a caller stretches.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
  device->m_window.reset(SDL_CreateWindow(
      "Grenadier", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, std::max(width, 1),
      std::max(height, 1), SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI));
  if (!device->m_window) {
    LogSdlError("cannot open a window");
    return nullptr;
  }
  SDL_Renderer* renderer = nullptr;
  if (ResolveWindowRenderer(choice) == WindowRenderer::Software) {
    // The window's pixels go to the display server as they are. Left to itself SDL would show
    // them through a GL texture, loading the very driver this path is chosen to avoid.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    renderer = SDL_CreateRenderer(device->m_window.get(), -1, SDL_RENDERER_SOFTWARE);
  } else {
    const Uint32 sync = vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
    renderer = SDL_CreateRenderer(device->m_window.get(), -1, SDL_RENDERER_ACCELERATED | sync);
    if (!renderer) renderer = SDL_CreateRenderer(device->m_window.get(), -1, sync);
  }
  if (!renderer) renderer = SDL_CreateRenderer(device->m_window.get(), -1, SDL_RENDERER_SOFTWARE);
  if (!renderer) {
    LogSdlError("cannot create a renderer for the window");
    return nullptr;
  }
  device->m_renderer.reset(renderer);
  if (!device->Setup()) return nullptr;
  // A window shows every frame: new pictures are painted a few a frame, never all in one.
  if (device->m_atlas) device->m_atlas->SetPaintBudget(SpriteAtlas::kWindowPaintBudget);
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer, &info) == 0) {
    std::string pixels;
    if (device->m_software) {
      if (SDL_Surface* surface = SDL_GetWindowSurface(device->m_window.get()))
        pixels = std::string(", pixels ") + SDL_GetPixelFormatName(surface->format->format);
    }
    Debug::Log(std::string("RENDER: window renderer '") + info.name + "', output " +
               std::to_string(device->OutputWidth()) + "x" +
               std::to_string(device->OutputHeight()) + pixels);
  }
  return device;
}

std::unique_ptr<RenderDevice> RenderDevice::CreateHeadless(int width, int height) {
  std::unique_ptr<RenderDevice> device(new RenderDevice(Kind::Headless));
  device->m_surface.reset(SDL_CreateRGBSurfaceWithFormat(0, std::max(width, 1), std::max(height, 1),
                                                         32, SDL_PIXELFORMAT_RGBA32));
  if (!device->m_surface) {
    LogSdlError("cannot allocate the headless frame");
    return nullptr;
  }
  device->m_renderer.reset(SDL_CreateSoftwareRenderer(device->m_surface.get()));
  if (!device->m_renderer) {
    LogSdlError("cannot create the software renderer");
    return nullptr;
  }
  if (!device->Setup()) return nullptr;
  return device;
}

bool RenderDevice::Setup() {
  SDL_Renderer* renderer = m_renderer.get();
  if (SDL_RenderSetLogicalSize(renderer, m_referenceWidth, kReferenceHeight) != 0) {
    LogSdlError("cannot set the reference resolution");
    return false;
  }
  SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
  SDL_RendererInfo info;
  m_software = IsHeadless() || (SDL_GetRendererInfo(renderer, &info) == 0 &&
                                (info.flags & SDL_RENDERER_SOFTWARE) != 0);
  if (m_software) {
    m_white.reset(
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, 1, 1));
    const uint32_t white = 0xffffffffu;
    if (!m_white || SDL_UpdateTexture(m_white.get(), nullptr, &white, 4) != 0) {
      LogSdlError("cannot create the blending texel");
      return false;
    }
    SDL_SetTextureBlendMode(m_white.get(), SDL_BLENDMODE_BLEND);
  }
  m_text = std::make_unique<TextRenderer>(renderer);
  // A software device draws the atlas's quads itself (see DrawAtlasQuads), from the pages' pixels.
  m_atlas = std::make_unique<SpriteAtlas>(renderer, m_software, m_software ? -0.5f : 0.0f);
  return true;
}

int RenderDevice::OutputWidth() const {
  int w = 0;
  int h = 0;
  SDL_GetRendererOutputSize(m_renderer.get(), &w, &h);
  return w;
}

int RenderDevice::OutputHeight() const {
  int w = 0;
  int h = 0;
  SDL_GetRendererOutputSize(m_renderer.get(), &w, &h);
  return h;
}

bool RenderDevice::PresentWaitsForVsync() const {
  // SDL's software renderer may claim vsync, but handing the display server a window's pixels
  // waits for no refresh: frames a little faster than half a period would run unpaced.
  if (m_software) return false;
  SDL_RendererInfo info;
  return m_window && SDL_GetRendererInfo(m_renderer.get(), &info) == 0 &&
         (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
}

int RenderDevice::DisplayRefreshRate() const {
  SDL_DisplayMode mode;
  if (!m_window || SDL_GetWindowDisplayMode(m_window.get(), &mode) != 0) return 0;
  return mode.refresh_rate;
}

float RenderDevice::OutputScale() const {
  float sx = 1.0f;
  float sy = 1.0f;
  SDL_RenderGetScale(m_renderer.get(), &sx, &sy);
  return sy;
}

Float2 RenderDevice::WindowToReference(Float2 windowPoint) const {
  float x = windowPoint.x;
  float y = windowPoint.y;
  if (m_window) {
    SDL_RenderWindowToLogical(m_renderer.get(), static_cast<int>(windowPoint.x),
                              static_cast<int>(windowPoint.y), &x, &y);
  }
  return {x, y};
}

SDL_Texture* RenderDevice::PictureTexture(const TextureRef& picture) {
  if (!picture || picture->width <= 0 || picture->height <= 0 ||
      picture->rgba.size() < static_cast<size_t>(picture->width) * picture->height * 4)
    return nullptr;
  auto it = m_pictures.find(picture.get());
  // A new picture may reuse the address of one that is gone.
  if (it != m_pictures.end() && it->second.picture.lock() == picture) {
    return it->second.texture.get();
  }
  std::unique_ptr<SDL_Texture, TextureDeleter> texture(
      SDL_CreateTexture(m_renderer.get(), SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                        picture->width, picture->height));
  if (!texture ||
      SDL_UpdateTexture(texture.get(), nullptr, picture->rgba.data(), picture->width * 4) != 0) {
    if (!m_drawErrorLogged) {
      LogSdlError("cannot make a texture of a picture");
      m_drawErrorLogged = true;
    }
    return nullptr;
  }
  SDL_SetTextureBlendMode(texture.get(), SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(texture.get(), SDL_ScaleModeLinear);
  SDL_Texture* raw = texture.get();
  if (it != m_pictures.end()) m_pictureOfTexture.erase(it->second.texture.get());
  ++m_picturesMade;
  m_pictureOfTexture[raw] = picture;
  m_pictures[picture.get()] = PictureEntry{picture, std::move(texture)};
  return raw;
}

void RenderDevice::SetReferenceWidth(int width) {
  if (width < 1 || width == m_referenceWidth) return;
  m_referenceWidth = width;
  if (m_renderer) SDL_RenderSetLogicalSize(m_renderer.get(), m_referenceWidth, kReferenceHeight);
}

void RenderDevice::Sum(const void* bytes, size_t size) {
  // Eight bytes a step, each step mixed through a multiply (the constants of a 64-bit
  // multiplicative hash): a frame's few hundred kilobytes of vertices take a small share of it.
  constexpr uint64_t kMul = 0x9E3779B97F4A7C15ull;
  const auto* p = static_cast<const uint8_t*>(bytes);
  uint64_t h = m_signature ^ (size * kMul);
  for (; size >= 8; size -= 8, p += 8) {
    uint64_t word;
    std::memcpy(&word, p, 8);
    h = (h ^ word) * kMul;
    h ^= h >> 29;
  }
  uint64_t tail = 0;
  std::memcpy(&tail, p, size);
  h = (h ^ tail) * kMul;
  m_signature = h ^ (h >> 32);
}

void RenderDevice::BeginFrame(Rgba clear) {
  m_signature = 0;
  SumValue(clear);
  SumValue(OutputWidth());
  SumValue(OutputHeight());
  if (m_dryRun) {
    // Pictures the frame shows are still placed (and painted) as the frame is summed up.
    if (m_atlas) m_atlas->BeginFrame(OutputScale());
    m_inFrame = true;
    return;
  }
  std::erase_if(m_pictures, [this](const auto& entry) {
    if (!entry.second.picture.expired()) return false;
    m_pictureOfTexture.erase(entry.second.texture.get());
    return true;
  });
  SDL_Renderer* renderer = m_renderer.get();
  SDL_RenderSetClipRect(renderer, nullptr);
  SDL_SetRenderDrawColor(renderer, clear.r, clear.g, clear.b, clear.a);
  SDL_RenderClear(renderer);
  if (m_atlas) m_atlas->BeginFrame(OutputScale());
  m_inFrame = true;
}

void RenderDevice::Submit(std::span<const RenderVertex> vertices, const int* indices, int count,
                          SDL_Texture* texture, bool constantUv) {
  static const float kZeroUv[2] = {0.0f, 0.0f};
  const RenderVertex* v = vertices.data();
  const float* uv = texture ? (constantUv ? kZeroUv : &v->uv.x) : nullptr;
  const int rc =
      SDL_RenderGeometryRaw(m_renderer.get(), texture, &v->position.x, sizeof(RenderVertex),
                            reinterpret_cast<const SDL_Color*>(&v->color), sizeof(RenderVertex), uv,
                            constantUv ? 0 : static_cast<int>(sizeof(RenderVertex)),
                            static_cast<int>(vertices.size()), indices, count, sizeof(int));
  if (rc != 0 && !m_drawErrorLogged) {
    LogSdlError("cannot draw triangles");
    m_drawErrorLogged = true;
  }
}

bool RenderDevice::SoftwareTarget(SoftwareFrame& out) {
  SDL_Surface* surface = FrameSurface();
  if (!surface || SDL_MUSTLOCK(surface) || !surface->pixels) return false;
  RasterTarget& target = out.target;
  // A window's pixels may keep blue in the first byte (X11's usual layout).
  target.bgra = ByteOrderOf(surface->format->format) == ByteOrder::Bgra;
  target.pixels = static_cast<uint8_t*>(surface->pixels);
  target.pitch = surface->pitch;
  target.width = surface->w;
  target.height = surface->h;
  // The viewport and clip rect in real pixels, cut to whole ones as SDL's software renderer
  // uses them: read at a scale of one, then the scale is put back.
  SDL_Renderer* renderer = m_renderer.get();
  SDL_RenderGetScale(renderer, &out.scale.x, &out.scale.y);
  SDL_RenderSetScale(renderer, 1.0f, 1.0f);
  SDL_Rect area;
  SDL_RenderGetViewport(renderer, &area);
  SDL_Rect clip{};
  const bool clipped = SDL_RenderIsClipEnabled(renderer) == SDL_TRUE;
  if (clipped) SDL_RenderGetClipRect(renderer, &clip);
  SDL_RenderSetScale(renderer, out.scale.x, out.scale.y);
  out.originX = area.x;
  out.originY = area.y;
  if (clipped) {
    const SDL_Rect inside{area.x + clip.x, area.y + clip.y, clip.w, clip.h};
    if (!SDL_IntersectRect(&area, &inside, &area)) area = {0, 0, 0, 0};
  }
  target.clipX0 = std::clamp(area.x, 0, surface->w);
  target.clipY0 = std::clamp(area.y, 0, surface->h);
  target.clipX1 = std::clamp(area.x + area.w, target.clipX0, surface->w);
  target.clipY1 = std::clamp(area.y + area.h, target.clipY0, surface->h);
  return true;
}

void RenderDevice::DrawTriangles(std::span<const RenderVertex> vertices,
                                 std::span<const int> indices, SDL_Texture* texture) {
  const int count = static_cast<int>(indices.size() / 3 * 3);
  if (count == 0 || vertices.empty()) return;
  SumValue(texture);
  Sum(vertices.data(), vertices.size_bytes());
  Sum(indices.data(), static_cast<size_t>(count) * sizeof(int));
  if (m_dryRun) return;
  SoftwareFrame frame;
  const bool direct = m_software && SoftwareTarget(frame);
  if (texture && direct && m_atlas) {
    if (const uint8_t* page = m_atlas->PagePixels(texture)) {
      DrawAtlasQuads(vertices, indices.first(static_cast<size_t>(count)), texture, page, frame);
      return;
    }
  }
  if (texture && direct) {
    if (const TextureRef picture = PictureOf(texture)) {
      DrawPictureTriangles(vertices, indices.first(static_cast<size_t>(count)), texture, *picture,
                           frame);
      return;
    }
  }
  if (texture || !m_software) {
    Submit(vertices, indices.data(), count, texture);
    return;
  }
  // Opaque runs are filled straight into the frame, covering the pixels SDL would and with its
  // colours (software_raster.h): SDL's own rasteriser spends several times the pixels on them.
  // What SDL draws of a run has to follow these: the two things about SDL's rasteriser below
  // shape it:
  //  - it blends an untextured triangle through a temporary surface of its own, which costs far
  //    more than the pixels, while textured triangles blend in place. So translucent runs
  //    (mostly anti-aliasing fringes) go through one white texel, and opaque runs (when they are
  //    not filled here) are drawn without blending (the same pixels, a fraction of the time);
  //  - it redraws two consecutive triangles that share two indices and make an axis-aligned
  //    rectangle as a filled rect, whose edges round differently from the triangles around it
  //    and leave one-pixel seams. Giving every triangle vertices of its own rules that out.
  // Order between runs is kept.
  SDL_Renderer* renderer = m_renderer.get();
  auto opaque = [&](int t) {
    return vertices[indices[t]].color.a == 255 && vertices[indices[t + 1]].color.a == 255 &&
           vertices[indices[t + 2]].color.a == 255;
  };
  if (m_runIndices.size() < static_cast<size_t>(count)) {
    const size_t from = m_runIndices.size();
    m_runIndices.resize(static_cast<size_t>(count));
    for (size_t i = from; i < m_runIndices.size(); ++i)
      m_runIndices[i] = static_cast<int>(i);
  }
  SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
  int start = 0;
  while (start < count) {
    const bool runOpaque = opaque(start);
    int end = start + 3;
    while (end < count && opaque(end) == runOpaque)
      end += 3;
    if (direct) {
      // Translucent runs are blended as SDL blends them through its white texel.
      SDL_RenderFlush(renderer);
      if (runOpaque) {
        FillTriangles(frame.target, vertices, indices.data() + start, end - start, frame.scale,
                      frame.originX, frame.originY);
      } else {
        BlendTriangles(frame.target, nullptr, vertices, indices.data() + start, end - start,
                       frame.scale, frame.originX, frame.originY);
      }
    } else {
      m_runVertices.clear();
      for (int i = start; i < end; ++i)
        m_runVertices.push_back(vertices[indices[i]]);
      Submit(m_runVertices, m_runIndices.data(), end - start, runOpaque ? nullptr : m_white.get(),
             !runOpaque);
    }
    start = end;
  }
  SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
}

void RenderDevice::DrawAtlasQuads(std::span<const RenderVertex> vertices,
                                  std::span<const int> indices, SDL_Texture* texture,
                                  const uint8_t* page, const SoftwareFrame& frame) {
  // SDL's software renderer would sample a turned quad nearest-texel, through a generic blitter
  // that costs several times the pixels; these quads are drawn straight into the frame instead
  // (software_raster.h). SDL's own queue is painted first, so the order of draw calls holds.
  SDL_Renderer* renderer = m_renderer.get();
  SDL_RenderFlush(renderer);
  const TexelPage texels{page, SpriteAtlas::kPixelStride};
  constexpr float kPage = static_cast<float>(SpriteAtlas::kPageSize);
  for (size_t k = 0; k + 5 < indices.size(); k += 6) {
    const int* q = &indices[k];
    if (q[3] != q[0] || q[4] != q[2]) {
      // Not one of the atlas's quads: SDL draws it.
      Submit(vertices, q, 6, texture);
      SDL_RenderFlush(renderer);
      continue;
    }
    const RenderVertex* c[4] = {&vertices[q[0]], &vertices[q[1]], &vertices[q[2]], &vertices[q[5]]};
    Float2 p[4];
    Float2 t[4];
    for (int i = 0; i < 4; ++i) {
      p[i] = {static_cast<float>(frame.originX) + c[i]->position.x * frame.scale.x,
              static_cast<float>(frame.originY) + c[i]->position.y * frame.scale.y};
      t[i] = c[i]->uv * kPage;
    }
    const PictureOutline* outline =
        m_atlas->OutlineAt(texture, static_cast<int>(std::min({t[0].x, t[1].x, t[2].x, t[3].x})),
                           static_cast<int>(std::min({t[0].y, t[1].y, t[2].y, t[3].y})));
    DrawPictureQuad(frame.target, texels, p, t, c[0]->color, outline);
  }
}

TextureRef RenderDevice::PictureOf(const SDL_Texture* texture) const {
  auto it = m_pictureOfTexture.find(texture);
  return it == m_pictureOfTexture.end() ? nullptr : it->second.lock();
}

namespace {
// Whether SDL's software renderer draws the triangle `next`, following `prev`, together with it
// as one rectangle (a copy of the texture's rectangle, or a filled rect) instead of as two
// triangles: the two share exactly two indices, make an axis-aligned rectangle and have one
// colour. The same comparisons as SDL makes, on the same floats.
bool SdlDrawsAsRect(std::span<const RenderVertex> v, const int* prev, const int* next) {
  int shared = 0;
  for (int j = 0; j < 3; ++j)
    shared += (prev[j] == next[0] || prev[j] == next[1] || prev[j] == next[2]) ? 1 : 0;
  if (shared != 2) return false;
  const int k0 = next[0], k1 = next[1], k2 = next[2];
  const auto x = [&](int k) { return v[static_cast<size_t>(k)].position.x; };
  const auto y = [&](int k) { return v[static_cast<size_t>(k)].position.y; };
  int a, b;
  if (x(k0) <= x(k1) && y(k0) <= y(k1)) {
    a = (x(k0) <= x(k2) && y(k0) <= y(k2)) ? k0 : k2;
  } else {
    a = (x(k1) <= x(k2) && y(k1) <= y(k2)) ? k1 : k2;
  }
  if (x(k0) >= x(k1) && y(k0) >= y(k1)) {
    b = (x(k0) >= x(k2) && y(k0) >= y(k2)) ? k0 : k2;
  } else {
    b = (x(k1) >= x(k2) && y(k1) >= y(k2)) ? k1 : k2;
  }
  const int c = (k0 != a && k0 != b) ? k0 : (k1 != a && k1 != b) ? k1 : k2;
  const int c2 = (prev[0] != a && prev[0] != b)   ? prev[0]
                 : (prev[1] != a && prev[1] != b) ? prev[1]
                                                  : prev[2];
  auto rectangle = [&](int third) {
    return (x(a) == x(third) && y(b) == y(third)) || (y(a) == y(third) && x(b) == x(third));
  };
  if (!rectangle(c) || !rectangle(c2)) return false;
  const auto colour = [&](int k) { return v[static_cast<size_t>(k)].color; };
  return colour(a) == colour(b) && colour(a) == colour(c) && colour(a) == colour(c2);
}
}  // namespace

void RenderDevice::DrawPictureTriangles(std::span<const RenderVertex> vertices,
                                        std::span<const int> indices, SDL_Texture* texture,
                                        const Texture2D& picture, const SoftwareFrame& frame) {
  // SDL refuses the whole call when a uv or an index is out of range; let it say so.
  const bool valid =
      std::all_of(vertices.begin(), vertices.end(),
                  [](const RenderVertex& v) {
                    return !(v.uv.x < 0.0f || v.uv.y < 0.0f || v.uv.x > 1.0f || v.uv.y > 1.0f);
                  }) &&
      std::all_of(indices.begin(), indices.end(),
                  [&](int i) { return i >= 0 && static_cast<size_t>(i) < vertices.size(); });
  if (!valid || vertices.size() < 3) {
    Submit(vertices, indices.data(), static_cast<int>(indices.size()), texture);
    return;
  }
  SDL_Renderer* renderer = m_renderer.get();
  SDL_RenderFlush(renderer);
  const TexelImage image{picture.rgba.data(), picture.width, picture.height, picture.width * 4};
  auto blend = [&](const int* triangle) {
    BlendTriangles(frame.target, &image, vertices, triangle, 3, frame.scale, frame.originX,
                   frame.originY);
  };
  // Triangles pair up as SDL pairs them: those it would copy as a rectangle (scaled by its own
  // filter) it still draws; the rest are blended here.
  const int* prev = nullptr;
  for (size_t t = 0; t + 2 < indices.size(); t += 3) {
    const int* next = &indices[t];
    if (!prev) {
      prev = next;
      continue;
    }
    if (SdlDrawsAsRect(vertices, prev, next)) {
      Submit(vertices, prev, 6, texture);
      SDL_RenderFlush(renderer);
      prev = nullptr;
    } else {
      blend(prev);
      prev = next;
    }
  }
  if (prev) blend(prev);
}

SDL_Surface* RenderDevice::FrameSurface() const {
  if (m_surface) return m_surface.get();
  if (!m_software || !m_window) return nullptr;
  // The surface SDL's software renderer paints into (made anew after a resize). The quads are
  // written as bytes of R, G, B, A or B, G, R, A; a window in another layout has SDL draw them.
  SDL_Surface* surface = SDL_GetWindowSurface(m_window.get());
  return surface && ByteOrderOf(surface->format->format) != ByteOrder::Other ? surface : nullptr;
}

void RenderDevice::DrawBatch(const TriangleBatch& batch, SDL_Texture* texture) {
  DrawTriangles(batch.vertices, batch.indices, texture ? texture : batch.texture);
}

void RenderDevice::DrawText(std::string_view utf8, Float2 anchor, const TextStyle& style) {
  Sum(utf8.data(), utf8.size());
  SumValue(anchor);
  SumValue(style.size);
  SumValue(style.color);
  SumValue(style.bold);
  SumValue(style.align);
  SumValue(style.valign);
  SumValue(style.outline);
  SumValue(style.outlineColor);
  if (m_dryRun) return;
  m_text->Draw(utf8, anchor, style);
}

void RenderDevice::SetClipRect(const PixelRect& rect) {
  // SDL clips in whole logical pixels; round outwards so nothing inside the rect is lost.
  const int x0 = static_cast<int>(std::floor(rect.x));
  const int y0 = static_cast<int>(std::floor(rect.y));
  const int x1 = static_cast<int>(std::ceil(rect.x + rect.w));
  const int y1 = static_cast<int>(std::ceil(rect.y + rect.h));
  const SDL_Rect r{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
  SumValue(r);
  if (m_dryRun) return;
  SDL_RenderSetClipRect(m_renderer.get(), &r);
}

void RenderDevice::ClearClipRect() {
  SumValue(-1);
  if (m_dryRun) return;
  SDL_RenderSetClipRect(m_renderer.get(), nullptr);
}

void RenderDevice::EndFrame() {
  if (!m_inFrame) return;
  // What textures hold is summed up by how many were made: a frame that makes none shows what
  // the last one showed through the same textures.
  SumValue(m_atlas ? m_atlas->PaintedCount() : 0);
  SumValue(m_text->TexturesMade());
  SumValue(m_picturesMade);
  if (m_dryRun) {
    m_inFrame = false;
    return;
  }
  m_invalid = false;
  if (m_window && m_keepFrames) {
    // Presenting leaves the back buffer undefined, so the copy has to be taken first.
    if (!ReadRenderer(m_lastFrame)) m_lastFrame = {};
  }
  SDL_RenderPresent(m_renderer.get());
  m_inFrame = false;
}

bool RenderDevice::ReadRenderer(FrameImage& out) {
  SDL_Renderer* renderer = m_renderer.get();
  const int w = OutputWidth();
  const int h = OutputHeight();
  if (w <= 0 || h <= 0) {
    Debug::LogError("RENDER: cannot read the frame: the output has no pixels");
    return false;
  }
  // Read the whole output (letterbox bars included) in real pixels: lift the reference scaling
  // for the read and put it back after, clip rect included.
  SDL_Rect clip;
  SDL_RenderGetClipRect(renderer, &clip);
  const bool clipped = SDL_RenderIsClipEnabled(renderer) == SDL_TRUE;
  SDL_RenderSetLogicalSize(renderer, 0, 0);
  SDL_RenderSetScale(renderer, 1.0f, 1.0f);
  SDL_RenderSetViewport(renderer, nullptr);
  out.width = w;
  out.height = h;
  out.rgba.assign(static_cast<size_t>(w) * h * 4, 0);
  const SDL_Rect all{0, 0, w, h};
  const int rc =
      SDL_RenderReadPixels(renderer, &all, SDL_PIXELFORMAT_RGBA32, out.rgba.data(), w * 4);
  SDL_RenderSetLogicalSize(renderer, m_referenceWidth, kReferenceHeight);
  SDL_RenderSetClipRect(renderer, clipped ? &clip : nullptr);
  if (rc != 0) {
    LogSdlError("cannot read the frame");
    out = {};
    return false;
  }
  return true;
}

bool RenderDevice::ReadFrame(FrameImage& out) {
  if (m_inFrame || IsHeadless()) return ReadRenderer(out);
  if (m_lastFrame.width > 0) {
    out = m_lastFrame;
    return true;
  }
  Debug::LogError(
      "RENDER: no frame to read: read before EndFrame, or call SetKeepFrames(true) first");
  return false;
}

bool RenderDevice::SavePng(const std::filesystem::path& file, int level) {
  FrameImage frame;
  if (!ReadFrame(frame)) return false;
  return SavePng(frame, file, level);
}

bool RenderDevice::SavePng(const FrameImage& frame, const std::filesystem::path& file, int level) {
  std::string error;
  if (!WritePng(frame, file, level, error)) {
    Debug::LogError("RENDER: cannot save " + file.string() + ": " + error);
    return false;
  }
  return true;
}
