#include "play/score_number.h"

#include "level/main_controller.h"
#include "level/score_meter.h"

REGISTER_COMPONENT(ScoreNumber);

void ScoreNumber::AddScore(int score) {
  m_total += score;
  if (MainController::instance && MainController::instance->progress)
    MainController::instance->progress->SetCurrent(MainController::instance->progress->Current() +
                                                   static_cast<float>(score));
}
