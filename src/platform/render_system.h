#pragma once
// Drawing the scene: the per-engine render system and the components it draws.
//
// Every frame (step 5) the system asks each registered Drawable that is enabled and active to
// append its triangles, in this order:
//   1. the World pass, through the main camera (tag "MainCamera"), sorted by sorting layer, then
//      sorting order, then registration order;
//   2. the Screen pass (user-interface canvases), in reference pixels, sorted by sorting order,
//      then by each canvas's own order (the canvas walks its widgets in hierarchy order).
// A frame is painted into the RenderDevice the app gave the system (a window, or a software
// surface headless); with no device nothing is drawn and nothing fails.
//
// Coordinates: world units (metres, y up) in the World pass; reference pixels (1280 x 720,
// origin top left, y down) in the Screen pass. See render_types.h.

#include <memory>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/render_device.h"
#include "platform/render_types.h"
#include "platform/sprites.h"

class Camera;

enum class RenderPass { World, Screen };

/// Everything a Drawable needs while it draws.
struct RenderContext {
  RenderDevice& device;
  /// World units -> reference pixels for the main camera (World pass); identity in the Screen pass.
  Affine2 worldToScreen;
  /// Append triangles here; the system flushes it in order (and before any text, so text drawn
  /// with `device.DrawText` after a Flush() lands on top of what came before).
  TriangleBatch& batch;
  /// Paints what `batch` holds now (call before DrawText, clip rects or textured draws).
  void Flush();
};

/// A component that draws. Register in OnEnable and unregister in OnDisable (the base does it).
class Drawable : public Component {
 public:
  /// Sorting layer (lower draws first) and order within the layer.
  int sortingLayer = 0;
  int sortingOrder = 0;

  virtual RenderPass Pass() const { return RenderPass::World; }
  virtual void Draw(RenderContext& ctx) = 0;

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class RenderSystem;
  uint64_t m_registration = 0;
};

class RenderSystem final : public EngineSystem {
 public:
  int Order() const override { return 1000; }
  void Render() override;

  /// The device frames are drawn into (owned by the app or the test; may be null).
  void SetDevice(RenderDevice* device) { m_device = device; }
  RenderDevice* device() const { return m_device; }
  /// The game's sprites, loaded from assets/sprites.json on first use.
  SpriteLibrary& sprites();
  /// The background colour of every frame.
  Rgba clearColor{170, 220, 245, 255};

  void Register(Drawable* d);
  void Unregister(Drawable* d);

 private:
  RenderDevice* m_device = nullptr;
  std::unique_ptr<SpriteLibrary> m_sprites;
  std::vector<Drawable*> m_drawables;
  uint64_t m_nextRegistration = 1;
  TriangleBatch m_batch;
};

/// Looks up a sprite by name in the game's library (null when unknown). Sprite fields in
/// templates are names; an unknown name is a load error.
const Sprite* FindSprite(std::string_view name);
