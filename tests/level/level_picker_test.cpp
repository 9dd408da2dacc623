// The start scene's level list: every level the game has and the player has unlocked is
// playable and shows the best stars the player earned on it.

#include "level/level_picker.h"

#include <gtest/gtest.h>

#include <map>

#include "level/progress.h"
#include "platform/render/render_system.h"
#include "platform/ui/ui.h"
#include "support/harness.h"

TEST(LevelCard, PlayableWhenTheLevelExistsAndIsUnlockedWithItsBestStars) {
  GameHarness game{{.scene = 0}};
  game.Frame();
  for (LevelCard* c : FindObjectsOfType<LevelCard>()) {
    SCOPED_TRACE(c->level);
    // A fresh install opens level 1 only.
    EXPECT_EQ(c->GetComponent<Button>()->interactable, c->level == 1);
    EXPECT_EQ(c->stars[0]->gameObject()->activeSelf(), c->level == 1);
  }
  LevelController::SetUnlockLevel(12);
  std::map<int, LevelCard*> cards;
  for (LevelCard* c : FindObjectsOfType<LevelCard>())
    cards[c->level] = c;
  ASSERT_TRUE(cards.count(1) && cards.count(12));
  for (auto& [level, card] : cards) {
    SCOPED_TRACE(level);
    card->Refresh();
    EXPECT_TRUE(card->GetComponent<Button>()->interactable);
    ASSERT_EQ(card->stars.size(), 3u);
    for (auto& star : card->stars)
      EXPECT_EQ(star->sprite, FindSprite("star_empty"));  // nothing earned on a fresh install
  }

  LevelController::SetNumStar(2, 2);
  cards[2]->Refresh();
  EXPECT_EQ(cards[2]->stars[0]->sprite, FindSprite("star"));
  EXPECT_EQ(cards[2]->stars[1]->sprite, FindSprite("star"));
  EXPECT_EQ(cards[2]->stars[2]->sprite, FindSprite("star_empty"));

  // A card for a level the game does not have cannot be played and shows no stars.
  cards[12]->level = 999;
  cards[12]->Refresh();
  EXPECT_FALSE(cards[12]->GetComponent<Button>()->interactable);
  EXPECT_FALSE(cards[12]->stars[0]->gameObject()->activeSelf());
}
