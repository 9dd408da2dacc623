#pragma once
// ButtonNext: the complete dialog's next-level button. It moves the player on to the level after
// the one just played and plays it; past the last level, or when that level is not open (held
// behind a video), it goes to the level map instead. Like every way out of a level it asks for an
// interstitial first, and the next scene loads once the ad has closed: an ad shows between
// levels, never over a running one.

#include "platform/core/assets.h"
#include "state/scenes.h"
#include "widgets/my_button.h"

class ButtonNext : public MyButton {
 public:
  /// The last level the map offers.
  static constexpr int kLastLevel = kShippedLevels;

  /// The level just played, read when the button first runs.
  int currentlevel = 0;

  static void Bind(Binder<ButtonNext>& b) { b.template Inherit<MyButton>(); }
  void Start() override;
  void OnButtonClick() override;
  /// The click sound, then Next().
  void NextLevel();
  void Next();

 private:
  bool m_done = false;
};
