/*
 * Submits a sprite's mesh with pose, mirroring, stretch and tint folded into one matrix and one
 * colour, and binds the fields that templates set.
 */
#include "platform/render/sprite_renderer.h"

#include <algorithm>

#include "platform/render/screen.h"

REGISTER_COMPONENT(SpriteRenderer);

void SpriteRenderer::Draw(RenderContext& ctx) {
  if (!sprite || color.a <= 0.0f) return;
  float widen = 1.0f, heighten = 1.0f;
  if (widenWithView) {
    const float shape = static_cast<float>(Screen::referenceWidth()) / kReferenceWidth;
    widen = std::max(1.0f, shape);
    // A screen narrower than 16:9 sees more of the world above and below instead.
    heighten = std::max(1.0f, 1.0f / shape);
  }
  // Rightmost, so it acts first, in the sprite's own frame: mirror and stretch go through the
  // pivot, before the object's rotation and position apply.
  const Affine2 flip = Affine2::Scale({flipX ? -widen : widen, flipY ? -heighten : heighten});
  ctx.DrawMesh(sprite->mesh, ctx.worldToScreen * LocalToWorld(*transform()) * flip, ToRgba(color));
}

void SpriteRenderer::Bind(Binder<SpriteRenderer>& b) {
  b.Inherit<Drawable>();
  b.Field("sprite", &SpriteRenderer::sprite);
  b.Field("color", &SpriteRenderer::color);
  b.Field("flipX", &SpriteRenderer::flipX);
  b.Field("flipY", &SpriteRenderer::flipY);
  b.Field("widenWithView", &SpriteRenderer::widenWithView);
}
