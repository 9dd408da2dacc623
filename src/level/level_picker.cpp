#include "level/level_picker.h"

#include "level/progress.h"
#include "ui/utils.h"

REGISTER_COMPONENT(LevelPicker);

namespace {
constexpr int kGameScene = 2;
}

LevelPicker::LevelPicker() {
  RegisterFloatCall("PlayLevel", [this](float level) { PlayLevel(static_cast<int>(level)); });
  RegisterCall("PlayCurrent", [this] { PlayCurrent(); });
}

void LevelPicker::PlayLevel(int level) {
  if (level < 1 || m_opening) return;
  m_opening = true;
  StartCoroutine(OpenSoon(level));
}

Coroutine LevelPicker::OpenSoon(int level) {
  co_await WaitForSecondsRealtime{0.25f};
  LevelController::SetCurrentLevel(level);
  CUtils::LoadScene(kGameScene, true);
}

void LevelPicker::PlayCurrent() {
  PlayLevel(LevelController::GetCurrentLevel());
}
