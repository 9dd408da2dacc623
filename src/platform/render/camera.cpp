#include "platform/render/camera.h"

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/render/render_system.h"
#include "platform/render/screen.h"

REGISTER_COMPONENT(Camera);

Camera* Camera::main() {
  Engine* engine = Engine::Current();
  RenderSystem* render = engine ? engine->FindSystem<RenderSystem>() : nullptr;
  if (!render) return nullptr;
  for (Camera* c : render->cameras())
    if (c->isActiveAndEnabled() && !c->IsDestroying() && c->CompareTag("MainCamera")) return c;
  return nullptr;
}

float Camera::aspect() {
  return static_cast<float>(Screen::referenceWidth()) / kReferenceHeight;
}

Affine2 Camera::WorldToReference() const {
  const Vector3 p = transform()->position();
  const float turn = transform()->eulerZ();
  // Look from the camera: undo its position, then its turn, then map to the reference view.
  // A screen narrower than 16:9 (a tablet) keeps the 16:9 view's width of world and shows more
  // above and below instead: the levels are made to be seen whole from side to side.
  const float narrow =
      std::max(1.0f, (static_cast<float>(kReferenceWidth) / kReferenceHeight) / aspect());
  return WorldToScreen({0.0f, 0.0f}, std::max(orthographicSize * narrow, 1e-3f)) *
         Affine2::Rotate(-turn) * Affine2::Translate({-p.x, -p.y});
}

Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const {
  const Vector2 ref = Screen::ScreenToReference({screen.x, screen.y});
  const Float2 w = WorldToReference().Inverse().Apply({ref.x, ref.y});
  return {w.x, w.y, transform()->position().z + screen.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
  const Float2 ref = WorldToReference().Apply({world.x, world.y});
  const Vector2 s = Screen::ReferenceToScreen({ref.x, ref.y});
  return {s.x, s.y, world.z - transform()->position().z};
}

void Camera::OnEnable() {
  Engine::Get().GetSystem<RenderSystem>().RegisterCamera(this);
}

void Camera::OnDisable() {
  // Unlike OnEnable, this tolerates a missing engine or render system; there is then no list to
  // leave.
  if (Engine* engine = Engine::Current())
    if (RenderSystem* render = engine->FindSystem<RenderSystem>()) render->UnregisterCamera(this);
}

void Camera::Bind(Binder<Camera>& b) {
  b.Field("orthographicSize", &Camera::orthographicSize);
  b.Field("backgroundColor", &Camera::backgroundColor);
  BindEnabledField(b);
}
