/*
 * Checks how scenes replace one another: at once, asynchronously, twice in one frame, and not at
 * all when a scene is broken or unknown. The fixture builds a scratch asset folder first, and each
 * test then creates its harness, which must come second so that it starts from the scratch scenes.
 * Most checks are made on both sides of a frame step, because a load is requested at one moment
 * and takes effect at the end of the frame.
 */
#include "platform/core/scene_manager.h"

#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "support/harness.h"

namespace {
class Keeper : public Component {
 public:
  void Awake() override { DontDestroyOnLoad(gameObject()); }
};
// Scene files name components by type, so Services in One.json can be built only if Keeper is
// registered.
REGISTER_COMPONENT(Keeper);

// A scratch asset folder with two scenes, for the length of a test.
class SceneAssets : public ::testing::Test {
 protected:
  SceneAssets() : m_previous(Paths::AssetDir()) {
    // The save format's constants are needed to start at all.
    std::filesystem::copy_file(m_previous / "settings.json", m_dir.path() / "settings.json");
    // The order here gives the indices the tests use: One is 0, Two is 1 and Broken is 2.
    m_dir.Write("scenes.json", R"({"scenes": ["One", "Two", "Broken"]})");
    m_dir.Write("scenes/One.json", R"({"objects": [{"name": "A"},
        {"name": "Services", "components": [{"type": "Keeper"}]}]})");
    m_dir.Write("scenes/Two.json", R"({"objects": [{"name": "B"}]})");
    m_dir.Write("scenes/Broken.json",
                R"({"objects": [{"name": "C", "components": [{"type": "Nope"}]}]})");
    Paths::SetAssetDir(m_dir.path());
    Assets::ClearCache();
  }
  ~SceneAssets() override {
    // The folder goes back first and the cache is emptied after it, so later tests do not get
    // assets read from the scratch folder.
    Paths::SetAssetDir(m_previous);
    Assets::ClearCache();
  }
  TempDir m_dir;
  std::filesystem::path m_previous;
};
}  // namespace

TEST_F(SceneAssets, LoadSceneSwapsAtTheEndOfTheFrameAndKeepsPersistentObjects) {
  GameHarness game({.scene = 0});
  int loaded = -1;
  SceneManager::AddSceneLoadedListener([&](int i) { loaded = i; });
  Ref<GameObject> a = GameObject::Find("A");
  ASSERT_TRUE(a);
  ASSERT_TRUE(SceneManager::LoadScene(1));
  EXPECT_TRUE(a);  // still here until the frame ends
  game.Frame();
  // A Ref turns false when its object is destroyed, so it can be tested after the swap, where a
  // plain pointer would dangle.
  EXPECT_FALSE(a);
  EXPECT_NE(GameObject::Find("B"), nullptr);
  EXPECT_NE(GameObject::Find("Services"), nullptr);
  EXPECT_EQ(SceneManager::GetActiveSceneIndex(), 1);
  EXPECT_EQ(loaded, 1);
}

TEST_F(SceneAssets, OfTwoLoadsInOneFrameOnlyTheLastComes) {
  GameHarness game({.scene = 0});
  std::vector<int> loaded;
  SceneManager::AddSceneLoadedListener([&](int i) { loaded.push_back(i); });
  ASSERT_TRUE(SceneManager::LoadScene(1));
  ASSERT_TRUE(SceneManager::LoadScene(0));  // the player's later choice
  game.Frame();
  // Both calls are accepted, but the later one replaces the request. Scene 0 was already active
  // and is still loaded afresh.
  EXPECT_EQ(loaded, std::vector<int>{0});  // the first one never woke
  EXPECT_EQ(SceneManager::GetActiveSceneIndex(), 0);
  EXPECT_NE(GameObject::Find("A"), nullptr);
  EXPECT_EQ(GameObject::Find("B"), nullptr);
}

TEST_F(SceneAssets, AsyncLoadHoldsAtNineTenthsUntilActivationIsAllowed) {
  GameHarness game({.scene = 0});
  auto op = SceneManager::LoadSceneAsync(1);
  ASSERT_TRUE(op);
  // Has to be set before the next frame, or the scene could activate before the test looks.
  op->allowSceneActivation = false;
  game.Frames(10);
  EXPECT_FLOAT_EQ(op->progress, 0.9f);
  EXPECT_FALSE(op->isDone);
  EXPECT_NE(GameObject::Find("A"), nullptr);
  op->allowSceneActivation = true;
  game.Frame();
  EXPECT_TRUE(op->isDone);
  EXPECT_FLOAT_EQ(op->progress, 1);
  EXPECT_EQ(GameObject::Find("A"), nullptr);
  EXPECT_NE(GameObject::Find("B"), nullptr);
}

TEST_F(SceneAssets, BrokenOrUnknownScenesChangeNothing) {
  GameHarness game({.scene = 0});
  LogCapture log;
  // A broken scene is refused at the call itself, while the current one is still whole.
  EXPECT_FALSE(SceneManager::LoadScene(2));
  EXPECT_TRUE(
      log.Contains("scenes/Broken.json: /objects/0/components/0/type: unknown component 'Nope'"));
  EXPECT_FALSE(SceneManager::LoadScene(7));
  EXPECT_TRUE(log.Contains("no scene with index 7"));
  // Gives a load that was queued despite the refusal the chance to show itself.
  game.Frame();
  EXPECT_NE(GameObject::Find("A"), nullptr);
  EXPECT_EQ(SceneManager::GetActiveSceneIndex(), 0);
}
