#pragma once
// particleEasyConfig: a designer's tool that recolours groups of particle systems at once. Each
// entry of colorChangeList names a group of systems and the colour-over-lifetime gradient they
// should take; ticking applyChanges applies every entry once (in the frame's Update), and
// Keep_applyChanges reapplies them every frame while it is set, so a gradient edited live shows at
// once.

#include <string>
#include <vector>

#include "platform/core/assets.h"
#include "platform/core/scene.h"
#include "platform/render/particles.h"

class particleEasyConfig : public Component {
 public:
  struct ColorChange {
    std::string Name;
    std::vector<Ref<ParticleSystem>> colored_ParticleSystem;
    Gradient Gradient_custom;

    static void Bind(Binder<ColorChange>& b);
  };

  /// Playback speed given to every listed system.
  float Speed_custom = 1;
  std::vector<ColorChange> colorChangeList;
  /// Apply once; cleared after applying.
  bool applyChanges = false;
  /// Apply every frame while set.
  bool Keep_applyChanges = false;

  static void Bind(Binder<particleEasyConfig>& b);
  void Update() override;
  /// Gives every listed system its entry's gradient and Speed_custom (destroyed ones are skipped).
  void Apply();
};
