#include "play/blast.h"

#include "level/mono_utils.h"
#include "platform/collider2d.h"
#include "platform/physics.h"
#include "platform/random.h"
#include "play/grenade.h"
#include "ui/sound.h"

namespace {
constexpr int kLayerA = 13;
constexpr int kLayerB = 14;

void SpawnAt(const Template* effect, Vector3 position) {
  if (!effect) return;
  if (GameObject* o = Instantiate(effect)) o->transform()->SetPosition(position);
}

const Template* At(const std::vector<const Template*>& list, int index) {
  if (index < 0 || index >= static_cast<int>(list.size())) return nullptr;
  return list[static_cast<size_t>(index)];
}
}  // namespace

namespace Blast {
void Grenade(GrenadeScripts& grenade) {
  const Vector3 centre = grenade.transform()->position();
  if (Sound::instance) Sound::instance->Play(Sound::Others::ExplosionGrenade, 1);
  Physics2D::IgnoreLayerCollision(kLayerA, kLayerB, true);
  if (MonoUtils* mono = MonoUtils::instance) {
    const bool random = Random::Range(0, 2) == 1;
    SpawnAt(random ? mono->_effectRandom : At(mono->_effectGrenade, grenade.ID), centre);
  }
  if (grenade.myCollider) grenade.myCollider->SetEnabled(false);
}
}  // namespace Blast
