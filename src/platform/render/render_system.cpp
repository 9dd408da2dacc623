#include "platform/render/render_system.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "platform/core/log.h"
#include "platform/data/localization.h"
#include "platform/render/camera.h"
#include "platform/render/screen.h"

void RenderContext::Flush() {
  // Empty looks only at the indices, so Clear runs even when nothing is drawn: a texture or stray
  // vertices left in the queue would otherwise leak into the next batch.
  if (!queue.Empty()) device.DrawBatch(queue);
  queue.Clear();
}

TriangleBatch& RenderContext::Triangles() {
  // A null texture means plain colours, so waiting plain triangles stay and the batch grows; Flush
  // resets the texture to null for the caller.
  if (queue.texture) Flush();
  return queue;
}

void RenderContext::DrawMesh(const Mesh& mesh, const Affine2& localToScreen, Rgba tint,
                             float fringePixels) {
  if (tint.a == 0) return;
  SpriteAtlas::Quad quad;
  SpriteAtlas* atlas = device.Atlas();
  if (!atlas || !atlas->Place(mesh, localToScreen, tint, fringePixels, quad)) {
    AppendMesh(mesh, localToScreen, tint, Triangles(), fringePixels);
    return;
  }
  // Also true when plain triangles wait, as their texture is null. The texture is set after Flush
  // because Flush clears it.
  if (queue.texture != quad.texture) {
    Flush();
    queue.texture = quad.texture;
  }
  // Indices count from the start of the batch: with 8 vertices waiting, the quad adds 8, 9, 10 and
  // 8, 10, 11.
  const int base = static_cast<int>(queue.vertices.size());
  queue.vertices.insert(queue.vertices.end(), std::begin(quad.corners), std::end(quad.corners));
  for (int i : {0, 1, 2, 0, 2, 3})
    queue.indices.push_back(base + i);
}

// --- Drawable ------------------------------------------------------------------------------

void Drawable::OnEnable() {
  Engine::Get().GetSystem<RenderSystem>().Register(this);
}

void Drawable::OnDisable() {
  // Unlike OnEnable, this accepts a missing engine or render system: without them there is no list
  // to leave.
  if (Engine* engine = Engine::Current())
    if (RenderSystem* render = engine->FindSystem<RenderSystem>()) render->Unregister(this);
}

void Drawable::Bind(Binder<Drawable>& b) {
  b.Field("sortingLayer", &Drawable::sortingLayer);
  b.Field("sortingOrder", &Drawable::sortingOrder);
  BindEnabledField(b);
}

// --- RenderSystem --------------------------------------------------------------------------

SpriteLibrary& RenderSystem::sprites() {
  static SpriteLibrary* library = [] {
    auto* lib = new SpriteLibrary();  // never freed: templates point into it until exit
    lib->LoadDefault();
    return lib;
  }();
  return *library;
}

void RenderSystem::Register(Drawable* d) {
  if (std::find(m_drawables.begin(), m_drawables.end(), d) != m_drawables.end()) return;
  // Zero marks a drawable that has never registered. If A gets 1 and B gets 2, switching A off and
  // on moves it behind B in the list, yet it still sorts first.
  if (d->m_registration == 0) d->m_registration = m_nextRegistration++;
  m_drawables.push_back(d);
}

void RenderSystem::Unregister(Drawable* d) {
  auto it = std::find(m_drawables.begin(), m_drawables.end(), d);
  if (it != m_drawables.end()) m_drawables.erase(it);
}

void RenderSystem::RegisterCamera(Camera* c) {
  if (std::find(m_cameras.begin(), m_cameras.end(), c) == m_cameras.end()) m_cameras.push_back(c);
}

void RenderSystem::UnregisterCamera(Camera* c) {
  auto it = std::find(m_cameras.begin(), m_cameras.end(), c);
  if (it != m_cameras.end()) m_cameras.erase(it);
}

void RenderSystem::Render() {
  if (m_everyFrame) RenderFrame();
}

namespace {
// The card a portrait screen shows instead of the game: the landscape view would be a strip a
// third of the screen high, its text too small to read and its buttons too small to hit.
void DrawTurnCard(RenderDevice& device, TriangleBatch& batch, Rgba colour) {
  const float w = static_cast<float>(Screen::referenceWidth());
  const float h = static_cast<float>(kReferenceHeight);
  auto quad = [&](float x0, float y0, float x1, float y1, Rgba c) {
    const int base = static_cast<int>(batch.vertices.size());
    for (Float2 p : {Float2{x0, y0}, Float2{x1, y0}, Float2{x1, y1}, Float2{x0, y1}})
      batch.vertices.push_back({p, c, {}});
    for (int i : {0, 1, 2, 0, 2, 3})
      batch.indices.push_back(base + i);
  };
  batch.Clear();
  quad(0, 0, w, h, colour);
  // A phone standing up, and the same phone lying on its side: turn it like this.
  const Rgba light{235, 235, 240, 255};
  const float cx = w * 0.5f;
  const float cy = h * 0.36f;
  quad(cx - 150, cy - 70, cx - 90, cy + 40, light);
  quad(cx - 144, cy - 62, cx - 96, cy + 32, colour);
  quad(cx - 10, cy - 12, cx + 30, cy + 2, light);
  quad(cx + 16, cy - 24, cx + 30, cy + 14, light);
  quad(cx + 70, cy - 30, cx + 180, cy + 30, light);
  quad(cx + 78, cy - 24, cx + 172, cy + 24, colour);
  device.DrawBatch(batch);
  batch.Clear();
  TextStyle style;
  style.size = 40;
  style.bold = true;
  style.align = TextAlign::Center;
  style.valign = TextVAlign::Middle;
  style.color = light;
  const std::string text = Localization::Get("screen.turn_device");
  const float width = device.Text().Measure(text, style).x;
  const float room = w - 80;
  if (width > room) style.size *= room / width;
  device.DrawText(text, {cx, h * 0.62f}, style);
}
}  // namespace

void RenderSystem::RenderFrame() {
  if (!m_device) return;
  if (Screen::isPortrait()) {
    m_device->SetReferenceWidth(Screen::referenceWidth());
    // The bars take the card's colour too, so the card fills the whole screen.
    m_device->BeginFrame(letterboxColor);
    DrawTurnCard(*m_device, m_batch, letterboxColor);
    m_device->EndFrame();
    ++m_framesDrawn;
    return;
  }
  if (m_skipUnchanged && m_unchanged > 0 && !m_device->NeedsRedraw()) {
    // The picture has been still: sum this frame up first, and draw it only if it differs.
    m_device->SetDryRun(true);
    DrawFrame();
    m_device->SetDryRun(false);
    if (m_device->FrameSignature() == m_lastSignature) {
      ++m_framesSkipped;
      return;
    }
  }
  DrawFrame();
  ++m_framesDrawn;
  const uint64_t signature = m_device->FrameSignature();
  m_unchanged = signature == m_lastSignature ? m_unchanged + 1 : 0;
  m_lastSignature = signature;
}

void RenderSystem::DrawFrame() {
  Camera* camera = Camera::main();
  // The whole output takes the bar colour; the view is then filled with the background, so a
  // sky-blue background does not run on under the ground in the bars.
  m_device->SetReferenceWidth(Screen::referenceWidth());
  m_device->BeginFrame(letterboxColor);
  const Rgba background = camera ? ToRgba(camera->backgroundColor) : clearColor;
  m_batch.Clear();
  const float w = static_cast<float>(Screen::referenceWidth());
  const float h = static_cast<float>(kReferenceHeight);
  for (Float2 p : {Float2{0, 0}, Float2{w, 0}, Float2{w, h}, Float2{0, h}})
    m_batch.vertices.push_back({p, background, {}});
  m_batch.indices = {0, 1, 2, 0, 2, 3};
  m_device->DrawBatch(m_batch);
  if (camera) DrawPass(RenderPass::World, camera->WorldToReference());
  DrawPass(RenderPass::Screen, Affine2::Identity());
  m_device->EndFrame();
}

void RenderSystem::DrawPass(RenderPass pass, const Affine2& worldToScreen) {
  // A copy: a Draw that (wrongly) enables or disables a drawable must not upset the walk.
  m_scratch.clear();
  for (Drawable* d : m_drawables)
    if (d->Pass() == pass && d->isActiveAndEnabled() && !d->IsDestroying()) m_scratch.push_back(d);
  // std::sort is not stable, so the unique registration number settles ties and stops equal
  // drawables from swapping between frames. Layer outranks order: layer 0, order 5 draws before
  // layer 1, order 0.
  std::sort(m_scratch.begin(), m_scratch.end(), [](const Drawable* x, const Drawable* y) {
    if (x->sortingLayer != y->sortingLayer) return x->sortingLayer < y->sortingLayer;
    if (x->sortingOrder != y->sortingOrder) return x->sortingOrder < y->sortingOrder;
    return x->m_registration < y->m_registration;
  });
  m_batch.Clear();
  RenderContext ctx{*m_device, worldToScreen, m_batch, pass};
  for (Drawable* d : m_scratch)
    d->Draw(ctx);
  // The last triangles have no later texture change to push them out, and the next pass would
  // clear them unpainted.
  ctx.Flush();
}

// --- Helpers -------------------------------------------------------------------------------

const Sprite* FindSprite(std::string_view name) {
  return RenderSystem::sprites().Find(name);
}

Applier<const Sprite*> FieldCodec<const Sprite*>::Parse(const Json& j, LoadContext& ctx) {
  if (j.is_null()) return detail::Constant<const Sprite*>(nullptr);
  if (!j.is_string()) ctx.Fail("expected a sprite name");
  const std::string name = j.get<std::string>();
  const Sprite* sprite = FindSprite(name);
  if (!sprite) ctx.Fail(UnknownSpriteError(name));
  return detail::Constant(sprite);
}

std::string UnknownSpriteError(std::string_view name) {
  const SpriteLibrary& lib = RenderSystem::sprites();
  const std::string unknown = "unknown sprite '" + std::string(name) + "'";
  if (lib.Count() == 0 && !lib.LastError().empty())
    return unknown + " (the sprite library did not load: " + lib.LastError() + ")";
  return unknown + " (sprites.json has no sprite of that name)";
}

Rgba ToRgba(Color c) {
  auto channel = [](float v) {
    // Clamping comes before the narrowing cast: 1.2 would scale to 306 and wrap to 50, but gives
    // 255. 0.5 gives 128.
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
  };
  return {channel(c.r), channel(c.g), channel(c.b), channel(c.a)};
}

Affine2 LocalToWorld(const Transform& t) {
  // Built from where the object's origin and axes land, so rotated parents with unequal scales
  // come out exactly as the transform chain has them.
  const Vector3 o = t.TransformPoint({0, 0, 0});
  // The images of the two unit axes are the columns of the linear part; z is dropped.
  const Vector3 ax = t.TransformVector({1, 0, 0});
  const Vector3 ay = t.TransformVector({0, 1, 0});
  return {ax.x, ax.y, ay.x, ay.y, o.x, o.y};
}
