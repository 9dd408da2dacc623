#pragma once
// The score meter of an attempt: which score targets the running score has reached.

#include <vector>

#include "platform/core/assets.h"
#include "platform/core/scene.h"

class CProgress : public Component {
 public:
  /// Target thresholds as fractions of maxProgress (editor values).
  std::vector<float> targetsPercent{0.5f, 0.8f};
  /// The score that counts as 100 %; the level definition's score replaces it at load.
  float maxProgress = 1000;
  /// Which targets were reached; a target once reached stays reached.
  std::vector<bool> reachTargets;

  float Current() const { return current; }
  void SetCurrent(float value) {
    current = value;
    UpdateUI();
  }
  /// Marks newly reached targets.
  void UpdateUI();
  /// 1 plus the number of reached targets.
  int GetReachedTarget() const;

  void Start() override;

  static void Bind(Binder<CProgress>& b) {
    b.Field("targetsPercent", &CProgress::targetsPercent);
    b.Field("maxProgress", &CProgress::maxProgress);
  }

 private:
  float current = 0;
};
