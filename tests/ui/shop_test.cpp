// The shop scene through the headless harness: real scene, real store sandbox, manual clock.

#include <gtest/gtest.h>

#include <array>

#include "level/progress.h"
#include "level/secure_prefs.h"
#include "platform/core/scene.h"
#include "platform/core/scene_manager.h"
#include "platform/store/store_sandbox.h"
#include "platform/ui/ui.h"
#include "support/harness.h"
#include "ui/currency.h"
#include "ui/shop_controller.h"

namespace {

constexpr int kShopScene = 3;

// An object of the shop's layout by its path below the scene's "Shop" root.
GameObject* Part(std::string_view path) {
  GameObject* root = GameObject::Find("Shop");
  Transform* t = root ? root->transform()->Find(path) : nullptr;
  return t ? t->gameObject() : nullptr;
}

bool Shown(const char* path) {
  GameObject* o = Part(path);
  return o && o->activeInHierarchy();
}

std::string LabelOf(const char* path) {
  GameObject* o = Part(path);
  Text* t = o ? o->GetComponent<Text>() : nullptr;
  return t ? t->text : "<none>";
}

class ShopTest : public ::testing::Test {
 protected:
  void Boot(int coins = -1, int tab = -1) {
    game = std::make_unique<GameHarness>(HarnessConfig{});
    if (coins >= 0) CurrencyController::SetBalance(coins);
    if (tab >= 0) CurrencyController::SetTabShop(tab);
    CPlayerPrefs::Save();
    SceneManager::LoadScene(kShopScene);
    game->Frames(3);
    ASSERT_NE(ShopController::instance, nullptr);
    ASSERT_NE(TabBehaviour::instance, nullptr);
  }
  ShopController& shop() { return *ShopController::instance; }
  TabBehaviour& tabs() { return *TabBehaviour::instance; }
  std::unique_ptr<GameHarness> game;
};

TEST_F(ShopTest, FirstVisitOwnsAndEquipsTheStartingCharacterOnTheFirstTab) {
  Boot();
  EXPECT_TRUE(Tossa::Utils::GetCharacterActive(0));
  EXPECT_TRUE(Tossa::Utils::GetCharacterEquip(0));
  EXPECT_TRUE(Tossa::Utils::GetDefaultGame());
  EXPECT_EQ(tabs().currentTab, 0);
  EXPECT_TRUE(Shown("CharacterContent"));
  EXPECT_FALSE(Shown("BoosterContent"));
  EXPECT_FALSE(Shown("PackContent"));
  EXPECT_FALSE(Shown("CharacterContent/Character0/Buy"));
  EXPECT_FALSE(Shown("CharacterContent/Character0/Equip"));
  EXPECT_TRUE(Shown("CharacterContent/Character0/Selected"));
  for (const char* buy : {"CharacterContent/Character1/Buy",
                          "CharacterContent/Character2/Buy",
                          "CharacterContent/Character3/Buy"})
    EXPECT_TRUE(Shown(buy)) << buy;
  EXPECT_EQ(LabelOf("Balance/Label"), "3,000");
}

}  // namespace
