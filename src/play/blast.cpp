/*
 * Resolves explosions against the 2D physics world. Grenade, Arrow and Bomb play their sound and
 * effect, then share one path: Resolve has Reach collect the bodies in line of sight, and React
 * gives each the outcome its tag selects. React can set off further explosives, so blasts nest and
 * finish depth first. Missile takes a separate path that strikes enemies alone and casts no rays,
 * and the Explosion component pushes bodies away after a one-second wait. A process-wide list of
 * live explosives answers whether one has gone off.
 */
#include "play/blast.h"

#include <algorithm>

#include "feedback/sound.h"
#include "platform/core/random.h"
#include "platform/physics/collider2d.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigidbody2d.h"
#include "play/enemy.h"
#include "play/grenade.h"
#include "play/play_hud.h"
#include "play/score_number.h"
#include "play/thrower.h"
#include "widgets/coin_take_controller.h"

namespace {
// Every explosive in existence, so that watchers can tell at once whether anything has gone off.
// Never freed: an explosive may outlive static destruction's order.
std::vector<const BlastExplosive*>& Explosives() {
  static auto* all = new std::vector<const BlastExplosive*>;
  return *all;
}
}  // namespace

BlastExplosive::BlastExplosive() {
  Explosives().push_back(this);
}

// Delegates to the default constructor so that the copy registers its own address. No state is
// taken over: a copy of an exploded object starts from the default member values.
BlastExplosive::BlastExplosive(const BlastExplosive&) : BlastExplosive() {}

BlastExplosive::~BlastExplosive() {
  auto& all = Explosives();
  // Erasing at end() would be undefined, so this relies on both constructors having registered the
  // object.
  all.erase(std::find(all.begin(), all.end(), this));
}

// Looks at living objects only: an exploded explosive stops counting once it is destroyed.
bool BlastExplosive::AnyExploded() {
  const auto& all = Explosives();
  return std::any_of(all.begin(), all.end(),
                     [](const BlastExplosive* e) { return e->IsExploded(); });
}

REGISTER_COMPONENT(Explosion);

namespace {
enum class Kind { Grenade, Arrow, Bomb };

void SpawnAt(const Template* effect, Vector3 position) {
  if (!effect) return;
  if (GameObject* o = Instantiate(effect)) o->transform()->SetPosition(position);
}

// A null result for an index outside the list is accepted by SpawnAt, so an unknown id costs only
// the effect.
const Template* At(const std::vector<const Template*>& list, int index) {
  if (index < 0 || index >= static_cast<int>(list.size())) return nullptr;
  return list[static_cast<size_t>(index)];
}

PlayHud* Mono() {
  return PlayHud::instance;
}

void AddScore(int points) {
  if (ScoreNumber::instance) ScoreNumber::instance->AddScore(points);
}

// The same body turns up repeatedly, through several rays or several colliders, and would
// otherwise react more than once. First-seen order is kept, and it is the order in which Resolve
// handles the bodies.
void AddOnce(std::vector<Ref<Rigidbody2D>>& list, Rigidbody2D* body) {
  if (!body) return;
  for (const auto& r : list)
    if (r.get() == body) return;
  list.emplace_back(body);
}

void PlaySound(Sound::Others which) {
  if (Sound::instance) Sound::instance->Play(which, 1);
}

// Searches by dynamic_cast so that a base class such as BlastExplosive matches whatever concrete
// component implements it; the first match in component order wins.
template <class T>
T* Find(GameObject* o) {
  for (const auto& c : o->components())
    if (auto* t = dynamic_cast<T*>(c.get())) return t;
  return nullptr;
}

// The reaction table, in its order; one body has one tag, so at most one row acts.
void React(Kind kind, Rigidbody2D* b, Vector2 centre, float radius) {
  // The rows below keep reading this object after an earlier row may have called Destroy on it, so
  // the function depends on removal being deferred to the end of the frame.
  GameObject* o = b->gameObject();
  const Vector3 at = o->transform()->position();
  const Vector2 d = Vector2(at) - centre;
  PlayHud* mono = Mono();

  if (o->CompareTag("Eliminate")) {
    auto* enemy = o->GetComponent<EliminateScript>();
    // A struck enemy stays in the world until the frame ends, so a nested or second blast can
    // reach it again. The flag makes score, coin and counters apply once.
    if (enemy && !enemy->isForce) {
      if (mono) SpawnAt(At(mono->_effectEnemyDie, enemy->IdEnemy), at);
      enemy->isForce = true;
      AddScore(Blast::kEnemyPoints);
      if (mono) CoinTakeController::SpawnAtWorld(mono->coinAdd, at);
      if (kind == Kind::Grenade) PlaySound(Sound::Others::enemyDie);
      // One counter goes down as the other goes up, so their sum stays the same for each enemy.
      if (ShootScripts* thrower = ShootScripts::instance) {
        --thrower->_eliminateCount;
        ++thrower->_eliminateDestroy;
      }
      Destroy(o);
    }
  }
  if (o->CompareTag("Box Drum"))
    b->AddForce(Blast::TagImpulse(d, Blast::kDrumStrength, radius), ForceMode2D::Impulse);
  if (o->CompareTag("wheel"))
    b->AddForce(Blast::TagImpulse(d, Blast::kWheelStrength, radius), ForceMode2D::Impulse);
  if (o->CompareTag("Box Wood")) {
    if (mono) SpawnAt(mono->_effectWood, at);
    Destroy(o);
  }
  if (o->CompareTag("StartBox")) {
    AddScore(Blast::kBonusPoints);
    Destroy(o);
  }
  if (o->CompareTag("Bomb")) {
    // The IsExploded test keeps two explosives within each other's reach from setting off one that
    // has already gone off.
    if (auto* bomb = Find<BlastExplosive>(o); bomb && !bomb->IsExploded()) {
      if (mono) SpawnAt(mono->_effectBomb, at);
      bomb->ActivateByBlast();
    }
  }
  if (o->CompareTag("Box Arrow")) {
    if (auto* arrow = Find<BlastExplosive>(o); arrow && !arrow->IsExploded()) {
      if (mono) SpawnAt(At(mono->_effectArrow, 0), at);
      arrow->ActivateByBlast();
    }
  }
  if (o->CompareTag("Grenade")) {
    if (auto* g = o->GetComponent<GrenadeScripts>(); g && g->isShoot) {
      if (mono) SpawnAt(At(mono->_effectGrenade, g->ID), at);
      // Depth first: the nested blast is over before the next row or body.
      g->kichhoat();
    }
  }
  if (o->CompareTag("Stock")) Destroy(o);
  if (o->CompareTag("Wood"))
    b->AddForce(Blast::TagImpulse(d, Blast::kWoodStrength, radius), ForceMode2D::Impulse);
  if (o->CompareTag("Lever")) {
    if (auto* lever = Find<BlastLever>(o); lever && !lever->IsActivated()) lever->ActivedDoor();
  }
}

void Resolve(Kind kind, Vector2 centre, float radius, LayerMask mask, bool magnet,
             std::vector<Ref<Rigidbody2D>>& effecteds) {
  // Reach appends without clearing, so bodies already in the caller's list react as well.
  Blast::Reach(centre, radius, mask, magnet, effecteds);
  // By index: a nested blast may add objects to the world, never to this list.
  for (size_t i = 0; i < effecteds.size(); ++i) {
    // Each reference is read only when its turn comes, because an earlier reaction may have
    // removed the body; a null one is skipped.
    Rigidbody2D* b = effecteds[i].get();
    if (b) React(kind, b, centre, radius);
  }
}
}  // namespace

namespace Blast {
// The factor falls linearly with distance but multiplies the offset itself, so the push is zero at
// the centre, strongest at half the radius and zero again at the edge. With k 10 and radius 4, an
// offset of (2, 0) gives f = 5 and an impulse of (10, 0); (1, 0) and (3, 0) both give 7.5. The
// radius check prevents a division by zero.
Vector2 TagImpulse(Vector2 d, float k, float radius) {
  if (radius <= 0) return {0, 0};
  const float f = k * (1 - d.magnitude() / radius);
  return {d.x * f, d.y * f};
}

void Reach(Vector2 centre, float radius, LayerMask mask, bool magnet,
           std::vector<Ref<Rigidbody2D>>& effecteds) {
  for (Collider2D* c : Physics2D::OverlapCircleAll(centre, radius, mask)) {
    GameObject* o = c->gameObject();
    // A collider may sit on a child of the object that carries the body, so the direct parent is
    // looked at too. When both have a body, both are added.
    Rigidbody2D* own = o->GetComponent<Rigidbody2D>();
    Transform* parent = o->transform()->parent();
    Rigidbody2D* up = parent ? parent->gameObject()->GetComponent<Rigidbody2D>() : nullptr;
    if (!own && !up) continue;
    const Bounds box = c->bounds();
    const Vector3 lo = box.min(), hi = box.max();
    const Vector2 points[5] = {{hi.x, hi.y},
                               {lo.x, lo.y},
                               {hi.x, lo.y},
                               {lo.x, hi.y},
                               Vector2(o->transform()->position())};
    // All five rays are cast, even after one has seen the collider.
    for (const Vector2& p : points) {
      // The mask limits the candidates but is not passed to the ray, so an object on another layer
      // can still shield what lies behind it.
      const RaycastHit2D hit = Physics2D::Raycast(centre, p - centre, radius);
      if (!hit) continue;
      GameObject* first = hit.collider->gameObject();
      // Objects are matched by name, not identity: a crate hidden behind another crate of the same
      // name counts as seen. With magnet set, a Magnet hit first does not shield the candidate
      // either.
      if (first->name == o->name || (magnet && first->CompareTag("Magnet"))) {
        AddOnce(effecteds, own);
        AddOnce(effecteds, up);
      }
    }
  }
}

void Grenade(GrenadeScripts& grenade) {
  const Vector3 centre = grenade.transform()->position();
  PlaySound(Sound::Others::ExplosionGrenade);
  Physics2D::IgnoreLayerCollision(kHeldLayer, kHolderLayer, true);
  if (PlayHud* mono = Mono()) {
    const bool random = Random::Range(0, 2) == 1;
    SpawnAt(random ? mono->_effectRandom : At(mono->_effectGrenade, grenade.ID), centre);
  }
  // Must come before Resolve: the rays start at the grenade's own position, and its collider could
  // otherwise be the first thing they hit.
  if (grenade.myCollider) grenade.myCollider->SetEnabled(false);
  Resolve(Kind::Grenade, centre, grenade.radius, grenade.layer_taget, false, grenade.effecteds);
}

void Arrow(Vector2 centre, float radius, LayerMask mask, std::vector<Ref<Rigidbody2D>>& effecteds,
           bool magnet) {
  PlaySound(Sound::Others::ExplosionGrenade);
  // Entry 1 is shown where the arrow itself blasts; React uses entry 0 at an arrow set off by
  // another blast.
  if (PlayHud* mono = Mono()) SpawnAt(At(mono->_effectArrow, 1), centre);
  Resolve(Kind::Arrow, centre, radius, mask, magnet, effecteds);
}

void Bomb(Vector2 centre, float radius, LayerMask mask, std::vector<Ref<Rigidbody2D>>& effecteds,
          bool magnet) {
  PlaySound(Sound::Others::ExplosionGrenade);
  if (PlayHud* mono = Mono()) SpawnAt(mono->_effectBomb, centre);
  Resolve(Kind::Bomb, centre, radius, mask, magnet, effecteds);
}

void Missile(Vector2 centre, float circle, LayerMask mask, std::vector<Ref<Rigidbody2D>>& effecteds,
             const std::function<void(GameObject*, int)>& addScore) {
  PlaySound(Sound::Others::ExplosionMissile);
  PlayHud* mono = Mono();
  if (mono) SpawnAt(mono->_effectMissile, centre);
  for (Collider2D* c : Physics2D::OverlapCircleAll(centre, circle, mask)) {
    // Only the parent's body is considered, so an enemy whose collider sits on the same object as
    // its body, with no parent body, is not struck.
    Transform* parent = c->transform()->parent();
    if (parent) AddOnce(effecteds, parent->gameObject()->GetComponent<Rigidbody2D>());
  }
  for (size_t i = 0; i < effecteds.size(); ++i) {
    Rigidbody2D* b = effecteds[i].get();
    if (!b) continue;
    GameObject* o = b->gameObject();
    auto* enemy = o->GetComponent<EliminateScript>();
    // Only enemies are struck: a prop's body under another body is not removed by the rocket.
    if (!enemy) continue;
    // The effect stays where its template puts it.
    if (mono) {
      if (const Template* effect = At(mono->_effectEnemyDie, enemy->IdEnemy)) Instantiate(effect);
    }
    if (addScore) addScore(o, kEnemyPoints);
    PlaySound(Sound::Others::enemyDie);
    Destroy(o);
  }
  if (ShootScripts* thrower = ShootScripts::instance)
    thrower->_eliminateDestroy = thrower->_eliminateCount;
}
}  // namespace Blast

void Explosion::Bind(Binder<Explosion>& b) {
  b.Field("radius", &Explosion::radius, kBlastRadius);
  b.Field("layer_taget", &Explosion::layer_taget);
  b.Field("_explosionBomb", &Explosion::_explosionBomb);
}

void Explosion::ActivateBomb() {
  // Latches on the first call, so repeated calls during the wait cannot schedule a second
  // detonation.
  if (abc) return;
  abc = true;
  Invoke("Detonate", 1, [this] { Detonate(); });
}

void Explosion::Detonate() {
  const Vector2 centre = transform()->position();
  for (Collider2D* c : Physics2D::OverlapCircleAll(centre, radius, layer_taget)) {
    auto* body = c->gameObject()->GetComponent<Rigidbody2D>();
    if (!body) continue;
    const Vector2 off = Vector2(c->transform()->position()) - centre;
    // Unlike TagImpulse, this push grows with distance: an offset of (2, 0) gives (30, 0), and a
    // body at the centre gets none. It is applied per collider, so a body with two colliders on
    // its object is pushed twice, and walls give no cover.
    body->AddForce({off.x * 15, off.y * 15}, ForceMode2D::Impulse);
  }
  if (_explosionBomb) _explosionBomb->SetActive(true);
  // Gone at the end of this frame (the engine does not allow removing it inside its own call).
  Destroy(gameObject());
}
