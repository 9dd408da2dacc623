#include "play/grenade.h"

#include <algorithm>

#include "feedback/sound.h"
#include "feedback/toast.h"
#include "platform/core/random.h"
#include "platform/core/tween.h"
#include "platform/data/localization.h"
#include "platform/physics/collider2d.h"
#include "platform/physics/effector2d.h"
#include "platform/physics/rigidbody2d.h"
#include "play/blast.h"
#include "play/enemy.h"
#include "play/level_link.h"
#include "play/play_hud.h"
#include "play/score_number.h"

REGISTER_COMPONENT(GrenadeScripts);
REGISTER_COMPONENT(GrenadeController);

// --- GrenadeScripts ----------------------------------------------------------------------------

namespace {
// Every grenade in existence, for watchers that only care whether one is in the air. Never
// freed: a grenade may outlive static destruction's order.
std::vector<const GrenadeScripts*>& Grenades() {
  static auto* all = new std::vector<const GrenadeScripts*>;
  return *all;
}
}  // namespace

GrenadeScripts::GrenadeScripts() {
  Grenades().push_back(this);
}

GrenadeScripts::~GrenadeScripts() {
  auto& all = Grenades();
  all.erase(std::find(all.begin(), all.end(), this));
}

bool GrenadeScripts::AnyThrown() {
  const auto& all = Grenades();
  return std::any_of(all.begin(), all.end(), [](const GrenadeScripts* g) { return g->isShoot; });
}

void GrenadeScripts::Bind(Binder<GrenadeScripts>& b) {
  b.Field("ID", &GrenadeScripts::ID);
  b.Field("radius", &GrenadeScripts::radius, kBlastRadius);
  b.Field("layer_taget", &GrenadeScripts::layer_taget);
  b.Field("shakeAmount", &GrenadeScripts::shakeAmount);
  b.Field("shakeDuration", &GrenadeScripts::shakeDuration);
}

void GrenadeScripts::Awake() {
  myBody = GetComponent<Rigidbody2D>();
  myCollider = GetComponent<Collider2D>();
  _cam = GameObject::FindWithTag("MainCamera");
  // In the hand the grenade rides along, touches nothing and no blast finds it. It is held from
  // the moment it is made: a grenade made during a frame's update first runs after the next
  // physics steps, which would otherwise let it fall, or touch a wall beside the hand.
  if (myBody) {
    myBody->SetIsKinematic(true);
    myBody->SetVelocity({0, 0});
    myBody->SetAngularVelocity(0);
  }
  if (myCollider) myCollider->SetEnabled(false);
}

void GrenadeScripts::FixedUpdate() {
  if (!myBody) return;
  // The rest rule: a grenade that has all but stopped goes off 0.6 s later. An exact stop
  // (still in the hand, or stopped dead in one step) never arms it.
  const float s = myBody->velocity().magnitude();
  if (s > 0 && s < 0.001f && !abc) {
    abc = true;
    Invoke("noboom", 0.6f, [this] { noboom(); });
  }
}

void GrenadeScripts::OnCollisionEnter2D(const Collision2D& collision) {
  GameObject* other = collision.gameObject;
  if (!other) return;
  if (other->CompareTag("Box Arrow") || other->CompareTag("Bomb")) {
    isCollision = true;
    if (myBody) myBody->SetVelocity({0, 0});
    return;
  }
  if (!isCollision && other->CompareTag("Eliminate")) {
    Transform* head = other->transform()->GetChild(1);
    if (head && head->gameObject()->name == "Head") {
      isCollision = true;
      if (auto* enemy = other->GetComponent<EliminateScript>(); enemy && !enemy->isHead) {
        enemy->isHead = true;
        addScore(other, Random::Range(100, 200));
      }
      return;
    }
  }
  isCollision = true;
}

void GrenadeScripts::OnTriggerEnter2D(Collider2D* other) {
  isCollision = true;
  if (!other) return;
  if (other->CompareTag("Collider")) {
    if (Toast::instance)
      Toast::instance->ShowMessage(Localization::Get("toast.grenade_lost"), 1, 100);
    if (LevelLink::instance) LevelLink::instance->CheckWon();
    destroy(gameObject());
    return;
  }
  if (other->CompareTag("Magnet")) StartCoroutine(MagnetShutDown(other->gameObject()));
}

void GrenadeScripts::kichhoat() {
  if (shoot) noboom();
}

void GrenadeScripts::noboom() {
  if (m_exploded) return;
  m_exploded = true;
  CancelInvoke("noboom");
  Blast::Grenade(*this);
  destroy(gameObject());
}

void GrenadeScripts::addScore(GameObject* /*item*/, int score) {
  if (ScoreNumber::instance) ScoreNumber::instance->AddScore(score);
}

void GrenadeScripts::destroy(GameObject* item) {
  StartCoroutine(_destroy(item));
}

Coroutine GrenadeScripts::_destroy(Ref<GameObject> item) {
  co_await WaitForEndOfFrame{};
  if (GrenadeController::instance) GrenadeController::instance->Unregister(this);
  if (LevelLink::instance) LevelLink::instance->CheckWon();
  if (_cam) Tween::ShakePosition(_cam.get(), Vector3::one() * shakeAmount, shakeDuration);
  if (item) Destroy(item.get());
}

Coroutine GrenadeScripts::MagnetShutDown(Ref<GameObject> magnet) {
  co_await WaitForSeconds{1};
  if (!magnet) co_return;
  if (auto* effector = magnet->GetComponent<PointEffector2D>()) effector->forceMagnitude = 0;
  destroy(magnet.get());
}

// --- GrenadeController -------------------------------------------------------------------------

void GrenadeController::Awake() {
  instance = this;
}

void GrenadeController::OnDestroy() {
  if (instance == this) instance = nullptr;
}

void GrenadeController::Start() {
  _parent = transform();
  SetUp();
}

void GrenadeController::SetUp() {
  if (GameObject* old = GameObject::FindWithTag("Topographic")) DestroyImmediate(old);
  if (!attacks || !attacks->topographic) return;
  // At the layout's own position, with no rotation.
  GameObject* layout = Instantiate(attacks->topographic);
  if (layout) layout->transform()->SetEulerZ(0);
}

void GrenadeController::destroyMagnet() {
  if (GameObject* magnet = GameObject::FindWithTag("Magnet")) StartCoroutine(DestroyLater(magnet));
}

Coroutine GrenadeController::DestroyLater(Ref<GameObject> magnet) {
  co_await WaitForSeconds{3.5f};
  if (magnet) Destroy(magnet.get());
}

void GrenadeController::Creator() {
  auto enemies = FindObjectsOfType<EliminateScript>();
  // Between the last kill and the completion dialog there may be no enemy left: nothing to do.
  if (enemies.empty() || !PlayHud::instance || !PlayHud::instance->Magnet) return;
  EliminateScript* chosen =
      enemies[static_cast<size_t>(Random::Range(0, static_cast<int>(enemies.size())))];
  GameObject* magnet = Instantiate(PlayHud::instance->Magnet);
  if (!magnet) return;
  Transform* head = chosen->transform()->GetChild(1);
  magnet->transform()->SetPosition(head ? head->position() : chosen->transform()->position());
  magnet->transform()->SetParent(chosen->transform(), true);
}

void GrenadeController::Fly() {
  if (!PlayHud::instance || !PlayHud::instance->rocket) return;
  GameObject* rocket = Instantiate(PlayHud::instance->rocket);
  if (rocket) rocket->transform()->SetPosition({-12, 6, 0});
  if (Sound::instance) Sound::instance->Play(Sound::Others::FlyMissile, 1);
}

void GrenadeController::DestroyGrenade() {
  for (auto& g : grenades)
    if (g) Destroy(g->gameObject());
  grenades.clear();
}

void GrenadeController::Unregister(GrenadeScripts* g) {
  grenades.erase(std::remove_if(grenades.begin(), grenades.end(),
                                [g](const Ref<GrenadeScripts>& r) { return !r || r.get() == g; }),
                 grenades.end());
}
