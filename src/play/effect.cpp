/*
 * Drives a short visual effect: the starting alphas are recorded once, then each frame derives
 * scale and fade from the elapsed share of the lifetime until the object is destroyed.
 */
#include "play/effect.h"

#include "platform/core/time.h"
#include "platform/render/sprite_renderer.h"
#include "platform/ui/ui.h"

REGISTER_COMPONENT(TimedEffect);

void TimedEffect::Start() {
  for (auto* r : GetComponentsInChildren<SpriteRenderer>())
    m_alpha.push_back(r->color.a);
  for (auto* g : GetComponentsInChildren<Graphic>())
    m_graphicAlpha.push_back(g->color.a);
  transform()->SetLocalScale({startScale, startScale, 1});
}

void TimedEffect::Update() {
  m_age += Time::deltaTime();
  // A lifetime of zero or less counts as finished, which avoids the division and ends the effect
  // on its first update.
  const float t = lifetime > 0 ? Mathf::Clamp01(m_age / lifetime) : 1;
  const float s = startScale + (endScale - startScale) * t;
  transform()->SetLocalScale({s, s, 1});
  if (spin != 0) transform()->Rotate(spin * Time::deltaTime());
  auto renderers = GetComponentsInChildren<SpriteRenderer>();
  // Alphas pair with renderers by index, so the order found at the start must hold. At t = 0.5
  // each shows 75% of its own alpha.
  for (size_t i = 0; i < renderers.size() && i < m_alpha.size(); ++i)
    renderers[i]->color.a = m_alpha[i] * (1 - t * t);
  auto graphics = GetComponentsInChildren<Graphic>();
  for (size_t i = 0; i < graphics.size() && i < m_graphicAlpha.size(); ++i)
    graphics[i]->color.a = m_graphicAlpha[i] * (1 - t * t);
  if (t >= 1) Destroy(gameObject());
}
