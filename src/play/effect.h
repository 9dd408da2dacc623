#pragma once
// Short-lived visual effects (explosion puffs, death sparks, the sparkles of a won level):
// grow, fade and go.

#include "platform/core/assets.h"
#include "platform/core/scene.h"

/// Scales its object from `startScale` to `endScale` and fades every sprite and interface graphic
/// under it to transparent over `lifetime` seconds of game time, then destroys the object.
class TimedEffect : public Component {
 public:
  float lifetime = 0.6f;
  float startScale = 0.6f;
  float endScale = 1.4f;
  /// Spin in degrees per second.
  float spin = 0;

  static void Bind(Binder<TimedEffect>& b) {
    b.Field("lifetime", &TimedEffect::lifetime);
    b.Field("startScale", &TimedEffect::startScale);
    b.Field("endScale", &TimedEffect::endScale);
    b.Field("spin", &TimedEffect::spin);
  }

  void Start() override;
  void Update() override;

 private:
  float m_age = 0;
  std::vector<float> m_alpha;         // each sprite's own alpha at the start
  std::vector<float> m_graphicAlpha;  // the same for interface graphics
};
