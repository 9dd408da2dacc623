#pragma once
// The outcome of an attempt, as the game scene hands it to the screen that shows it (the
// level-complete dialog, a layer up, which the scene knows only by this interface).

struct AttemptResult {
  int numStars = 0;
  int score = 0;
  bool isWin = false;
};

class AttemptResultScreen {
 public:
  /// Called once, after the dialog is made and before it shows.
  virtual void SetResult(const AttemptResult& result) = 0;

 protected:
  ~AttemptResultScreen() = default;
};
