#pragma once
// The attempt's score counter: every kill and bonus adds its points here. The score meter rises
// at once; the shown number counts up toward the total.

#include "platform/core/assets.h"
#include "platform/core/coroutine.h"
#include "platform/core/scene.h"

class CProgress;
class Text;

class ScoreNumber : public Component {
 public:
  static inline ScoreNumber* instance = nullptr;
  /// The running score saturates here (it fits an int, and the meter's float holds it).
  static constexpr int kMaxScore = 999'999'999;

  /// The score meter of the attempt; when not set, the game scene controller's.
  Ref<CProgress> progress;
  /// Where the number is shown; when not set, a Text on this object (or none).
  Ref<Text> text;

  static void Bind(Binder<ScoreNumber>& b);

  /// Adds points: the score meter rises by `value` at once, and a counting sequence moves the
  /// shown number toward the new total. Each tick (0.02 s of real time) it moves to the
  /// fraction t of the way, truncated, where t grows by half the last frame's game time: it
  /// starts slowly and stands still while game time is frozen.
  void AddScore(int value);
  /// Shows `_score` as decimal text.
  void UpdateUI();

  /// The score to show when counting has caught up.
  int total() const { return _total; }
  /// The score shown now.
  int shown() const { return _score; }

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  Coroutine Counting(int value);

  int _total = 0;
  int _score = 0;
};
