/*
 * Plays a skeletal animation inside a user-interface canvas. Initialize poses the skeleton, Update
 * advances the animation state and writes its pose into the skeleton, and Draw turns that pose
 * into tinted meshes.
 */
#include "platform/anim/skeleton_graphic.h"

#include "platform/core/time.h"
#include "platform/render/sprites.h"

void SkeletonGraphic::Initialize(const SkeletonData* data) {
  skeletonDataAsset = data;
  m_skeleton = Skeleton(data);
  m_state = AnimationState(data);
  if (!data) return;
  if (!initialSkinName.empty()) m_skeleton.SetSkin(initialSkinName);
  if (!animationName.empty()) m_state.SetAnimation(0, animationName, loop);
  // Poses the skeleton at once, so a Draw that comes before the first Update already shows the
  // animation.
  m_state.Apply(m_skeleton);
}

void SkeletonGraphic::Awake() {
  Initialize(skeletonDataAsset);
}

void SkeletonGraphic::Update() {
  if (!valid()) return;
  const float delta = unscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime();
  m_state.Update(delta * timeScale);
  m_state.Apply(m_skeleton);
}

void SkeletonGraphic::Draw(GraphicContext& ctx) {
  if (!valid()) return;
  // At 60 pixels per unit, skeleton point (1, 2) lands at centre + (60, -120), before
  // localToScreen.
  const Vector2 centre = ctx.rect.center();
  // Skeletons run y up; the interface runs y down.
  const Affine2 place = ctx.localToScreen * Affine2::Translate({centre.x, centre.y}) *
                        Affine2::Scale({pixelsPerUnit, -pixelsPerUnit});
  const Color graphic = DrawColor(ctx.alpha);
  const auto& bones = m_skeleton.bones();
  for (int i : m_skeleton.data()->drawOrder()) {
    // One index selects the attachment, its colour and its bone, so these must stay parallel.
    const Sprite* sprite = m_skeleton.attachment(i);
    if (!sprite) continue;
    const Color part = m_skeleton.PartColor(i);
    const Rgba tint = ToRgba(
        Color{part.r * graphic.r, part.g * graphic.g, part.b * graphic.b, part.a * graphic.a});
    if (tint.a == 0) continue;
    ctx.render.DrawMesh(sprite->mesh, place * bones[i].world, tint);
  }
}

void SkeletonGraphic::Bind(Binder<SkeletonGraphic>& b) {
  b.Inherit<Graphic>();
  // Initialize alone reads the asset, skin, animation and loop; changing them later needs another
  // call. The remaining fields take effect on the next Update or Draw.
  b.Field("skeletonDataAsset", &SkeletonGraphic::skeletonDataAsset);
  b.Field("initialSkinName", &SkeletonGraphic::initialSkinName);
  b.Field("animationName", &SkeletonGraphic::animationName);
  b.Field("loop", &SkeletonGraphic::loop);
  b.Field("timeScale", &SkeletonGraphic::timeScale);
  b.Field("pixelsPerUnit", &SkeletonGraphic::pixelsPerUnit);
  b.Field("unscaledTime", &SkeletonGraphic::unscaledTime);
}
REGISTER_COMPONENT(SkeletonGraphic);
