#pragma once
// CompleteDialog: the dialog that ends a level attempt. The game scene controller fills in the
// outcome before showing it; this dialog shows the result and offers the way on. The back key
// never closes it.
//
// Its animator is part of its layout: unlike other dialogs it does not look one up on its own
// object when it wakes.

#include "platform/core/assets.h"
#include "ui/dialog.h"

class Text;

class CompleteDialog : public Dialog {
 public:
  /// The live complete dialog; null when none.
  static inline CompleteDialog* instance = nullptr;

  /// Stars earned, 0 to 3; set by the caller.
  int numStars = 0;
  /// The attempt's score; set by the caller.
  int score = 0;
  /// The outcome; set by the caller.
  bool isWin = false;

  // Labels of the layout (each optional).
  Ref<Text> resultText;
  Ref<Text> scoreText;
  /// Star places, left to right; the first numStars are lit.
  std::vector<Ref<GameObject>> stars;

  static void Bind(Binder<CompleteDialog>& b);
  void Awake() override;
  void OnDestroy() override;
  /// Fills the labels from the values the caller set, then shows as every dialog does.
  void Show() override;

 private:
  void Fill();
};
