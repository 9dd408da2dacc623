/*
 * Pushes one shared speed and each entry's gradient into the listed particle systems, whenever
 * Update finds either flag set or Apply is called directly.
 */
#include "widgets/particle_easy_config.h"

REGISTER_COMPONENT(particleEasyConfig);

void particleEasyConfig::ColorChange::Bind(Binder<ColorChange>& b) {
  b.Field("Name", &ColorChange::Name);
  b.Field("colored_ParticleSystem", &ColorChange::colored_ParticleSystem);
  b.Field("Gradient_custom", &ColorChange::Gradient_custom);
}

void particleEasyConfig::Bind(Binder<particleEasyConfig>& b) {
  b.Field("Speed_custom", &particleEasyConfig::Speed_custom);
  b.Field("colorChangeList", &particleEasyConfig::colorChangeList);
  b.Field("applyChanges", &particleEasyConfig::applyChanges);
  b.Field("Keep_applyChanges", &particleEasyConfig::Keep_applyChanges);
}

void particleEasyConfig::Update() {
  if (!applyChanges && !Keep_applyChanges) return;
  Apply();
  // Cleared even when Keep_applyChanges is set too, so a one-time request does not linger.
  applyChanges = false;
}

void particleEasyConfig::Apply() {
  // Entries run in list order, so a system listed twice ends with the later entry's gradient.
  for (const ColorChange& entry : colorChangeList)
    for (const Ref<ParticleSystem>& ref : entry.colored_ParticleSystem)
      if (ParticleSystem* ps = ref.get()) {
        ps->colorOverLifetime = entry.Gradient_custom;
        ps->playbackSpeed = Speed_custom;
      }
}
