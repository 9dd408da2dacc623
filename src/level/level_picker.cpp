/*
 * Opens the game scene on a chosen level and shows which levels can be chosen. A wired button call
 * ends in PlayLevel, whose coroutine stores the level and loads the scene; the cards read the same
 * stored progress once, when they start.
 */
#include "level/level_picker.h"

#include "level/progress.h"
#include "platform/render/render_system.h"
#include "platform/ui/ui.h"
#include "play/attacks.h"
#include "ui/utils.h"

REGISTER_COMPONENT(LevelPicker);
REGISTER_COMPONENT(LevelCard);

namespace {
constexpr int kGameScene = 2;
}

LevelPicker::LevelPicker() {
  RegisterFloatCall("PlayLevel", [this](float level) { PlayLevel(static_cast<int>(level)); });
  RegisterCall("PlayCurrent", [this] { PlayCurrent(); });
}

void LevelPicker::PlayLevel(int level) {
  // m_opening is not cleared here, so a second tap during the wait starts nothing.
  if (level < 1 || m_opening) return;
  m_opening = true;
  StartCoroutine(OpenSoon(level));
}

Coroutine LevelPicker::OpenSoon(int level) {
  co_await WaitForSecondsRealtime{0.25f};
  // Stored before the load, because the game scene's controller asks LevelController which level
  // to build.
  LevelController::SetCurrentLevel(level);
  CUtils::LoadScene(kGameScene, true);
}

void LevelPicker::PlayCurrent() {
  PlayLevel(LevelController::GetCurrentLevel());
}

void LevelCard::Bind(Binder<LevelCard>& b) {
  b.Field("level", &LevelCard::level);
  b.Field("stars", &LevelCard::stars);
  b.Field("starOn", &LevelCard::starOn);
  b.Field("starOff", &LevelCard::starOff);
}

void LevelCard::Start() {
  Refresh();
}

void LevelCard::Refresh() {
  // A level opens once the one before it has been won (or left for the map).
  const bool open = Attacks::Exists(level) && level <= LevelController::GetUnlockLevel();
  if (auto* button = GetComponent<Button>()) button->interactable = open;
  // With 2 stars earned, images 0 and 1 are filled and image 2 is empty.
  const int earned = open ? LevelController::GetNumStar(level, 0) : 0;
  for (size_t i = 0; i < stars.size(); ++i) {
    if (!stars[i]) continue;
    stars[i]->sprite = static_cast<int>(i) < earned ? starOn : starOff;
    stars[i]->gameObject()->SetActive(open);
  }
}
