#include "ui/complete_dialog.h"

#include "platform/data/format.h"
#include "platform/data/localization.h"
#include "platform/ui/ui.h"

void CompleteDialog::Bind(Binder<CompleteDialog>& b) {
  b.template Inherit<Dialog>();
  b.Field("numStars", &CompleteDialog::numStars);
  b.Field("score", &CompleteDialog::score);
  b.Field("isWin", &CompleteDialog::isWin);
  b.Field("resultText", &CompleteDialog::resultText);
  b.Field("scoreText", &CompleteDialog::scoreText);
  b.Field("stars", &CompleteDialog::stars);
}

void CompleteDialog::Awake() {
  instance = this;
}

void CompleteDialog::OnDestroy() {
  if (instance == this) instance = nullptr;
}

void CompleteDialog::Show() {
  Fill();
  Dialog::Show();
}

void CompleteDialog::Fill() {
  if (resultText) resultText->text = Localization::Get(isWin ? "complete.win" : "complete.lose");
  if (scoreText)
    scoreText->text = Localization::Get("complete.score") + " " + FormatNumber(score, "#,##0");
  for (size_t i = 0; i < stars.size(); ++i)
    if (GameObject* star = stars[i].get()) star->SetActive(static_cast<int>(i) < numStars);
}

REGISTER_COMPONENT(CompleteDialog);
