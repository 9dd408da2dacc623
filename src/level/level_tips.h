#pragma once
// First-time tips in the game scene, each shown once per install:
//  - on the first level, the tutorial hand (level/tutorial_hand.h) with a line saying how to
//    aim, until the player first touches the screen;
//  - the first time a level holds a mechanism the player has not met (a lever, a bomb, a fan,
//    ...), a one-line card naming what it does, until a touch or for kCardSeconds.
// Mechanisms are found by what the level's layout holds, not by level numbers, so the pack can
// be reordered and every level that brings something new says so. Tips come up when the intro
// has shown the level; while any is up the level clock stands still. A touch puts them away and
// is theirs: the thrower leaves it alone to its end, so the tap that skips a tip never takes the
// reference of the next aim. A scripted throw (no finger) puts them away too. A tip counts as
// seen once it has been put away (a game killed while it shows shows it again). A player's own
// level shows none.

#include <string>
#include <vector>

#include "platform/core/assets.h"
#include "platform/core/coroutine.h"
#include "platform/core/scene.h"

struct Sprite;

class LevelTips : public Component {
 public:
  /// Seconds of real time a card stays up when nothing puts it away (the hand waits for a touch).
  static constexpr float kCardSeconds = 6;
  /// Cards shown at once; the others wait for a later level that has them.
  static constexpr int kMaxCards = 3;
  /// The name the first level's hand is stored under (Tips).
  static constexpr const char* kHand = "hand";

  /// One card: a template with a root Canvas and "Panel", "Panel/Icon" (an Image) and
  /// "Panel/Text" (a Text with a LocalizedText).
  const Template* card = nullptr;

  struct Tip {
    /// The name it is stored under (Tips).
    std::string name;
    /// Its line in the string table.
    std::string key;
    /// Shown beside the line; null for none.
    const Sprite* icon = nullptr;
  };
  /// The mechanism tips of what `layout` holds, seen or not, in the order the pack brings them.
  static std::vector<Tip> MechanismTips(GameObject* layout);

  /// The tips up now (the hand's line first when it shows); empty when none is.
  const std::vector<Tip>& showing() const { return m_showing; }
  bool handShowing() const { return m_handShowing; }

  static void Bind(Binder<LevelTips>& b);
  void Start() override;
  /// After every Update and physics step, so the thrower has seen the touch that puts the tips
  /// away while they still showed (and left it alone).
  void LateUpdate() override;

 private:
  Coroutine ShowWhenLevelShown();
  void Show(const Tip& tip, int row);
  void PutAway();
  void KeepClearOfTopButtons();

  std::vector<Tip> m_showing;
  std::vector<Ref<GameObject>> m_objects;
  bool m_handShowing = false;
  double m_shownAt = 0;
};
