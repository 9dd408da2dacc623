// Terrain blocks: one line of a level gives the drawing and, unless it is scenery, a collider of
// the same size.

#include <gtest/gtest.h>

#include "app/level_run.h"
#include "platform/physics/collider2d.h"
#include "platform/render/terrain_piece.h"
#include "play/terrain_block.h"
#include "support/harness.h"

TEST(TerrainBlock, GivesASolidBlockItsColliderAndSceneryNone) {
  // Level 4: a ground block beside a pit, and the pit's back wall as scenery.
  GameHarness game{{.scene = -1}};
  std::string error;
  ASSERT_TRUE(OpenLevel(game.session(), 4, error)) << error;
  game.Frame();
  GameObject* ground = GameObject::Find("Ground");
  GameObject* back = GameObject::Find("Pit Back");
  ASSERT_TRUE(ground && back);

  auto* block = ground->GetComponent<TerrainBlock>();
  auto* box = ground->GetComponent<BoxCollider2D>();
  ASSERT_TRUE(block && box);
  EXPECT_FLOAT_EQ(box->size().x, block->size.x);
  EXPECT_FLOAT_EQ(box->size().y, block->size.y);
  // The collider's top is where the drawing's top is: what a grenade rolls on is what is seen.
  EXPECT_NEAR(box->bounds().max().y, ground->transform()->position().y + block->size.y / 2, 1e-4);
  ASSERT_NE(ground->GetComponent<TerrainPiece>(), nullptr);

  EXPECT_NE(back->GetComponent<TerrainPiece>(), nullptr);
  EXPECT_EQ(back->GetComponent<Collider2D>(), nullptr);
}
