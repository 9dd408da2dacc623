/*
 * Gives each enemy its look of calm or fear. On waking, an enemy gathers the objects and colliders
 * below it and switches off contacts among those parts. Each update then looks for a body in its
 * circle and passes the verdict to Play, which changes the looping animation only when the mood
 * flips. The mood lives in _isIdle, which also lets a calm enemy skip the physics query.
 */
#include "play/enemy.h"

#include <deque>

#include "platform/anim/skeleton.h"
#include "platform/physics/collider2d.h"
#include "platform/physics/rigidbody2d.h"
#include "platform/render/sprite_renderer.h"
#include "play/blast.h"
#include "play/grenade.h"

REGISTER_COMPONENT(EliminateScript);
REGISTER_COMPONENT(BodyEnemy);

namespace UniGOFunc {
// The queue is first in, first out, so a whole level is listed before the next one. A null object
// gives an empty list.
std::vector<GameObject*> getAllChildren(GameObject* obj) {
  std::vector<GameObject*> out;
  if (!obj) return out;
  std::deque<Transform*> open{obj->transform()};
  while (!open.empty()) {
    Transform* t = open.front();
    open.pop_front();
    for (int i = 0; i < t->childCount(); ++i) {
      Transform* c = t->GetChild(i);
      out.push_back(c->gameObject());
      open.push_back(c);
    }
  }
  return out;
}

std::vector<Collider2D*> getAllCollider2D(const std::vector<GameObject*>& list, bool enable) {
  std::vector<Collider2D*> out;
  for (GameObject* o : list) {
    if (!o) continue;
    for (Collider2D* c : o->GetComponents<Collider2D>())
      if (!enable || c->enabled()) out.push_back(c);
  }
  return out;
}
}  // namespace UniGOFunc

void EliminateScript::Bind(Binder<EliminateScript>& b) {
  b.Field("IdEnemy", &EliminateScript::IdEnemy);
  b.Field("skeletonAnimation", &EliminateScript::skeletonAnimation);
  b.Field("radius", &EliminateScript::radius, kBlastRadius);
  b.Field("layer_taget", &EliminateScript::layer_taget);
}

// Visits each pair once: three colliders give 0-1, 0-2 and 1-2. A pair with an inactive object at
// the time of the call is left as it was.
void EliminateScript::ignoreAllCollider(const std::vector<Collider2D*>& list) {
  auto active = [](const Collider2D* c) {
    return c->gameObject()->activeInHierarchy() && c->gameObject()->activeSelf();
  };
  for (size_t i = 0; i < list.size(); ++i)
    for (size_t j = i + 1; j < list.size(); ++j)
      if (active(list[i]) && active(list[j])) Physics2D::IgnoreCollision(list[i], list[j], true);
}

void EliminateScript::Awake() {
  myBody = GetComponent<Rigidbody2D>();
  const std::vector<GameObject*> below = UniGOFunc::getAllChildren(gameObject());
  childs.assign(below.begin(), below.end());
  // The list starts below this object, so the body's own collider is not among the parts and keeps
  // its contacts with them.
  const std::vector<Collider2D*> parts =
      UniGOFunc::getAllCollider2D(getAllTransformOfComponent<Collider2D>(below), false);
  colliders.assign(parts.begin(), parts.end());
  ignoreAllCollider(parts);
  if (!skeletonAnimation) skeletonAnimation = GetComponentInChildren<SkeletonAnimation>();
}

void EliminateScript::Start() {
  // Set together with the animation, so that later calls of Play(true) return early and do not
  // restart the loop.
  _isIdle = true;
  if (skeletonAnimation) skeletonAnimation->state().SetAnimation(0, "idle", true);
}

void EliminateScript::Update() {
  CheckEmilinateExplosion();
}

void EliminateScript::Play(bool idle) {
  if (_isIdle == idle) return;
  _isIdle = idle;
  if (skeletonAnimation)
    skeletonAnimation->state().SetAnimation(0, idle ? "idle" : "start_die", true);
}

void EliminateScript::CheckEmilinateExplosion() {
  // Only a thrown grenade or an explosive gone off frightens; with neither anywhere, a calm
  // enemy stays calm whatever its circle holds.
  if (_isIdle && !GrenadeScripts::AnyThrown() && !BlastExplosive::AnyExploded()) return;
  // Only the first body-carrying collider in the circle decides; an empty circle means calm, and
  // a circle holding only colliders without a body changes nothing.
  bool anything = false;
  // A frightened enemy gets here even when nothing is thrown or exploded, which is how it calms
  // down again.
  Collider2D* first = Physics2D::OverlapCircleFirst(
      transform()->position(), radius, layer_taget,
      [](const Collider2D& c) { return c.gameObject()->GetComponent<Rigidbody2D>() != nullptr; },
      &anything);
  if (!anything) {
    Play(true);
    return;
  }
  if (!first) return;
  GameObject* o = first->gameObject();
  bool threat = false;
  if (o->CompareTag("Grenade")) {
    auto* g = o->GetComponent<GrenadeScripts>();
    threat = g && g->isShoot;
  } else if (o->CompareTag("Box Arrow") || o->CompareTag("Bomb")) {
    // BlastExplosive is not a Component, so each component is cast to find it.
    for (const auto& comp : o->components())
      if (auto* e = dynamic_cast<BlastExplosive*>(comp.get())) threat = e->IsExploded();
  }
  // Any other body found first, such as a grenade not yet thrown, counts as calm.
  Play(!threat);
}

void EliminateScript::ChangeSprite() {
  Transform* figure = transform()->GetChild(0);
  if (!figure || !BodyEnemy::instance) return;
  const auto& fear = BodyEnemy::instance->_spriteBodyFear;
  // With three sprites, kinds 0 to 2 pass; any other keeps its current sprite.
  if (IdEnemy < 0 || IdEnemy >= static_cast<int>(fear.size())) return;
  if (auto* r = figure->gameObject()->GetComponent<SpriteRenderer>())
    r->sprite = fear[static_cast<size_t>(IdEnemy)];
}
