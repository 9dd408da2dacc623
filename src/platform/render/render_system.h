#pragma once
// Drawing the scene: the per-engine render system and the components it draws.
//
// Every frame (step 5) the system asks each registered Drawable that is enabled and active to
// append its triangles, in this order:
//   1. the World pass, through the main camera (Camera::main(), tag "MainCamera"), sorted by
//      sorting layer, then sorting order, then registration order; with no main camera the World
//      pass draws nothing;
//   2. the Screen pass (user-interface canvases), in reference pixels, sorted the same way (a
//      canvas walks its own widgets in hierarchy order inside its Draw).
// Lower values draw first, so a higher sorting order paints over a lower one. A frame is painted
// into the RenderDevice the app gave the system (a window, or a software surface headless); with
// no device nothing is drawn and nothing fails.
//
// Headless runs draw only when asked: the software rasteriser takes several milliseconds per
// frame, so a headless run keeps `SetRenderEveryFrame(false)` and calls RenderFrame() for the
// frames it wants to keep (screenshots). Draw must therefore read state, never advance it.
//
// Coordinates: world units (metres, y up) in the World pass; reference pixels (1280 x 720,
// origin top left, y down) in the Screen pass. See render_types.h.

#include <memory>
#include <string>
#include <vector>

#include "platform/core/assets.h"
#include "platform/core/engine.h"
#include "platform/render/render_device.h"
#include "platform/render/render_types.h"
#include "platform/render/sprites.h"

class Camera;

enum class RenderPass { World, Screen };

/// Everything a Drawable needs while it draws.
struct RenderContext {
  RenderDevice& device;
  /// World units -> reference pixels for the main camera (World pass); identity in the Screen pass.
  Affine2 worldToScreen;
  /// What waits to be painted, in order; the system flushes it at the end of the pass. Append
  /// through Triangles() and DrawMesh, which keep plain triangles and textured quads apart.
  TriangleBatch& queue;
  /// Which pass is being drawn.
  RenderPass pass = RenderPass::World;

  /// The batch to append plain-coloured triangles to (what waits from another texture is
  /// painted first).
  TriangleBatch& Triangles();
  /// Draws `mesh` as AppendMesh would (sprites.h): as one quad from the device's sprite atlas
  /// when it has or can paint a picture of the mesh at this size, else as its triangles.
  void DrawMesh(const Mesh& mesh, const Affine2& localToScreen, Rgba tint,
                float fringePixels = 1.0f);
  /// Paints what waits now and empties the queue (call before DrawText, clip rects or textured
  /// draws of your own, so that they land on top).
  void Flush();
};

/// A component that draws. The base registers it with the RenderSystem in OnEnable and
/// unregisters it in OnDisable: a subclass that overrides them must call the base's.
/// Draw runs once per drawn frame and must not change objects or components.
class Drawable : public Component {
 public:
  /// Sorting layer (lower draws first) and order within the layer (lower draws first).
  int sortingLayer = 0;
  int sortingOrder = 0;

  virtual RenderPass Pass() const { return RenderPass::World; }
  virtual void Draw(RenderContext& ctx) = 0;

  void OnEnable() override;
  void OnDisable() override;

  /// Template fields: "enabled", "sortingLayer", "sortingOrder" (subclasses Inherit<Drawable>).
  static void Bind(Binder<Drawable>& b);

 private:
  friend class RenderSystem;
  // Set once, at the first registration, so a drawable switched off and on keeps its place
  // among equals.
  uint64_t m_registration = 0;
};

class RenderSystem final : public EngineSystem {
 public:
  int Order() const override { return 1000; }
  /// Step 5: draws a frame when rendering every frame (see the top of this file).
  void Render() override;

  /// The device frames are drawn into (owned by the app or the test; may be null). The device
  /// must outlive the system or be detached first.
  void SetDevice(RenderDevice* device) { m_device = device; }
  RenderDevice* device() const { return m_device; }
  /// True (the default): step 5 draws every frame. False: only RenderFrame() draws.
  void SetRenderEveryFrame(bool everyFrame) { m_everyFrame = everyFrame; }
  bool rendersEveryFrame() const { return m_everyFrame; }
  /// Draws one whole frame of the scene as it is now (BeginFrame .. EndFrame). Nothing without a
  /// device.
  void RenderFrame();
  /// Frames drawn so far.
  int64_t framesDrawn() const { return m_framesDrawn; }

  /// Off by default. On (a window): once a frame has come out the same as the one before, later
  /// frames are first only summed up (RenderDevice::SetDryRun) and not drawn while they stay the
  /// same, so the window is not redrawn while nothing on it changes; the first frame that
  /// differs, or that the window needs (RenderDevice::NeedsRedraw), is drawn at once.
  void SetSkipUnchanged(bool skip) { m_skipUnchanged = skip; }
  /// Frames that RenderFrame left undrawn because nothing had changed.
  int64_t framesSkipped() const { return m_framesSkipped; }

  /// The game's sprites, loaded from assets/sprites.json on first use. One library for the whole
  /// process: templates keep pointers to its sprites across engines.
  static SpriteLibrary& sprites();
  /// The background colour of frames drawn without a main camera.
  Rgba clearColor{170, 220, 245, 255};
  /// The bars beside or above and below the reference view when the screen's shape differs.
  Rgba letterboxColor{24, 18, 28, 255};

  void Register(Drawable* d);
  void Unregister(Drawable* d);
  /// Cameras in the order they were enabled (Camera::main picks from these).
  void RegisterCamera(Camera* c);
  void UnregisterCamera(Camera* c);
  const std::vector<Camera*>& cameras() const { return m_cameras; }

 private:
  void DrawPass(RenderPass pass, const Affine2& worldToScreen);
  void DrawFrame();

  RenderDevice* m_device = nullptr;
  bool m_everyFrame = true;
  int64_t m_framesDrawn = 0;
  bool m_skipUnchanged = false;
  int64_t m_framesSkipped = 0;
  int m_unchanged = 0;  // frames in a row that came out as the one before
  uint64_t m_lastSignature = 0;
  std::vector<Drawable*> m_drawables;
  std::vector<Drawable*> m_scratch;
  std::vector<Camera*> m_cameras;
  uint64_t m_nextRegistration = 1;
  TriangleBatch m_batch;
};

/// Looks up a sprite by name in the game's library (null when unknown). Sprite fields in
/// templates are names; an unknown name is a load error.
const Sprite* FindSprite(std::string_view name);
/// The load error for a sprite name FindSprite does not know: it names the file the sprite
/// should come from (and why that file holds none, when it did not load), since the file that
/// names the sprite is rarely the one to fix.
std::string UnknownSpriteError(std::string_view name);

/// A sprite field in a template: its name, checked when the template loads. JSON null leaves
/// the field empty.
template <>
struct FieldCodec<const Sprite*> {
  static Applier<const Sprite*> Parse(const Json& j, LoadContext& ctx);
};

/// Binds the template field "enabled" of a component type (the component's enabled flag).
template <class T>
void BindEnabledField(Binder<T>& b) {
  b.Custom("enabled", [](const Json& j, LoadContext& ctx) -> Applier<T> {
    const Applier<bool> inner = FieldCodec<bool>::Parse(j, ctx);
    return [inner](T& c, InstantiateContext& ic) {
      bool on = true;
      inner(on, ic);
      c.SetEnabled(on);
    };
  });
}

/// 0..1 colour channels to 8 bits, rounded and clamped.
Rgba ToRgba(Color c);

/// The object's local-to-world map (translation, rotation and scale of the whole parent chain).
Affine2 LocalToWorld(const Transform& t);
