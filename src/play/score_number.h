#pragma once
// The attempt's score counter.

#include "platform/assets.h"
#include "platform/scene.h"

class ScoreNumber : public Component {
 public:
  static inline ScoreNumber* instance = nullptr;

  /// Adds points: the score meter of the game scene rises by `score`.
  void AddScore(int score);
  int total() const { return m_total; }

  void Awake() override { instance = this; }
  void OnDestroy() override {
    if (instance == this) instance = nullptr;
  }

 private:
  int m_total = 0;
};
