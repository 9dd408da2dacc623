#pragma once
// A simple way into the levels until the level map arrives: buttons wired to "PlayLevel" (with
// the level number) or "PlayCurrent" open the game scene on that level.

#include <vector>

#include "platform/core/assets.h"
#include "platform/core/messages.h"
#include "platform/core/scene.h"

class Button;
class Image;
struct Sprite;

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

/// One card of the level list: playable when the game has that level and the player has
/// unlocked it, with the best stars earned on it (filled or empty star sprites); a locked card
/// shows no stars and cannot be tapped.
class LevelCard : public Component {
 public:
  int level = 1;
  /// The card's three star images, left to right.
  std::vector<Ref<Image>> stars;
  const Sprite* starOn = nullptr;
  const Sprite* starOff = nullptr;

  static void Bind(Binder<LevelCard>& b);
  void Start() override;
  /// Reads the stored stars, the unlocked level and whether the level exists, and shows them.
  void Refresh();
};
