#pragma once
// A simple way into the levels until the level map arrives: buttons wired to "PlayLevel" (with
// the level number) or "PlayCurrent" open the game scene on that level.

#include "platform/assets.h"
#include "platform/messages.h"
#include "platform/scene.h"

class LevelPicker : public Component, public MessageReceiver {
 public:
  LevelPicker();
  /// Stores `level` as the current level and opens the game scene a moment later (real time),
  /// so the button's press shows first.
  void PlayLevel(int level);
  /// Opens the game scene on the stored current level.
  void PlayCurrent();

 private:
  Coroutine OpenSoon(int level);
  bool m_opening = false;
};
