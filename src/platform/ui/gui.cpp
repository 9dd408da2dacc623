/*
 * Queues text labels for the current frame and draws them in the screen pass. Nothing carries
 * over, so a label must be requested again in each frame it should appear. Label and Draw share
 * the layer's queue, and its frame stamp tells whether the queue is current.
 */
#include "platform/ui/gui.h"

#include <vector>

#include "platform/ui/ui_graphics.h"

namespace {
struct QueuedLabel {
  Rect rect;
  std::string text;
  GUIStyle style;
};

// Draws the labels of the current frame above every canvas. It lives on a hidden persistent
// object made on the first call, and again after the engine that held it is gone.
class GuiLayer final : public Drawable {
 public:
  RenderPass Pass() const override { return RenderPass::Screen; }
  void Draw(RenderContext& ctx) override;

  std::vector<QueuedLabel> labels;
  // The frame the labels belong to; -1 until the first label is queued.
  int64_t frame = -1;
};

Ref<GuiLayer> g_layer;

GuiLayer& Layer() {
  if (GuiLayer* layer = g_layer.get()) return *layer;
  GameObject* obj = GameObject::Create("GUI");
  DontDestroyOnLoad(obj);
  auto* layer = obj->AddComponent<GuiLayer>();
  layer->sortingLayer = 1 << 20;  // over every canvas
  g_layer = layer;
  return *layer;
}

void GuiLayer::Draw(RenderContext& ctx) {
  // If no label was requested this frame, the queue still holds older ones, which must not be
  // drawn.
  if (frame != Time::frameCount() || labels.empty()) return;
  ctx.Flush();
  for (const QueuedLabel& l : labels) {
    if (l.text.empty()) continue;
    TextStyle style;
    style.size = static_cast<float>(l.style.fontSize);
    style.color = ToRgba(l.style.textColor);
    style.bold = l.style.bold;
    style.outline = l.style.outline;
    style.outlineColor = ToRgba(l.style.outlineColor);
    AnchorAlignment(l.style.alignment, style.align, style.valign);
    // The anchor point follows the alignment: a rectangle from x = 100 with width 200 gives 100,
    // 200 or 300 for left, center or right.
    const float x = style.align == TextAlign::Left     ? l.rect.xMin()
                    : style.align == TextAlign::Center ? l.rect.center().x
                                                       : l.rect.xMax();
    const float y = style.valign == TextVAlign::Top      ? l.rect.yMin()
                    : style.valign == TextVAlign::Middle ? l.rect.center().y
                                                         : l.rect.yMax();
    if (l.style.wordWrap)
      ctx.device.DrawText(WrapText(ctx.device.Text(), l.text, style, l.rect.width), {x, y}, style);
    else
      ctx.device.DrawText(l.text, {x, y}, style);
  }
}
}  // namespace

namespace GUI {
void Label(Rect position, std::string text, const GUIStyle& style) {
  if (!Engine::Current()) return;
  GuiLayer& layer = Layer();
  // The first label of a new frame throws out the old queue; later ones in that frame append.
  if (layer.frame != Time::frameCount()) {
    layer.labels.clear();
    layer.frame = Time::frameCount();
  }
  layer.labels.push_back({position, std::move(text), style});
}

// Unlike Label, this never creates the layer.
int PendingLabels() {
  GuiLayer* layer = g_layer.get();
  if (!layer || layer->frame != Time::frameCount()) return 0;
  return static_cast<int>(layer->labels.size());
}
}  // namespace GUI
