// Every screen on the phone shapes the game meets: a 16:9 laptop, a 16:9 phone, a 20:9 phone, a
// 19.5:9 phone with a notch on its left, a 4:3 tablet, and each again with a banner along the
// bottom. On each, every button of the level map, a level's HUD, the level-complete dialog and
// the shop must lie wholly inside the safe area (so no notch and no banner covers it), and the
// corner-anchored ones must sit in their corners.
//
// With GRENADIER_SHAPE_SHOTS set to a folder, a picture of each screen at each shape is written
// there (scripts/shape-shots.sh makes the sheet in docs/ from them).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "app/level_run.h"
#include "level/boosters.h"
#include "level/player_levels.h"
#include "platform/ads/sandbox.h"
#include "platform/core/paths.h"
#include "platform/core/scene_manager.h"
#include "platform/render/render_system.h"
#include "platform/render/screen.h"
#include "platform/ui/ui.h"
#include "state/progress.h"
#include "state/scenes.h"
#include "support/harness.h"
#include "ui/complete_dialog.h"
#include "ui/my_levels_dialog.h"
#include "ui/shop_controller.h"
#include "ui/shop_dialog.h"
#include "widgets/dialog.h"

namespace {

struct Shape {
  const char* name;
  int width, height;
  Insets insets;
};
// The notch of a 2340 x 1080 phone held with it on the left: 90 pixels deep.
const Shape kShapes[] = {
    {"1280x720", 1280, 720, {}},   {"1920x1080", 1920, 1080, {}},
    {"2400x1080", 2400, 1080, {}}, {"2340x1080-notch", 2340, 1080, {90, 0, 0, 0}},
    {"2048x1536", 2048, 1536, {}},
};
// One sandbox banner's strip, reference pixels (75 high and a 4-pixel gap).
constexpr float kBannerStrip = 79;

bool InsideScroll(const GameObject* o) {
  for (const Transform* t = o->transform(); t; t = t->parent())
    if (t->gameObject()->GetComponent<ScrollRect>()) return true;
  return false;
}

// The buttons a player can tap now: active, on an active root canvas, not items of a scroll list
// (those scroll in and out of view by design).
std::vector<Button*> VisibleButtons() {
  std::vector<Button*> out;
  for (Button* b : FindObjectsOfType<Button>()) {
    if (!b->isActiveAndEnabled() || InsideScroll(b->gameObject())) continue;
    out.push_back(b);
  }
  return out;
}

std::string PathOf(const GameObject* o) {
  std::string path = o->name;
  for (const Transform* t = o->transform()->parent(); t; t = t->parent())
    path = t->gameObject()->name + "/" + path;
  return path;
}

// Every visible button lies wholly inside the safe area (half a pixel of rounding allowed).
void ExpectButtonsInSafeArea(const std::string& screen, const Shape& shape, size_t atLeast) {
  const Rect safe = Canvas::SafeRect();
  const std::vector<Button*> buttons = VisibleButtons();
  EXPECT_GE(buttons.size(), atLeast) << screen << " at " << shape.name;
  for (Button* b : buttons) {
    const Rect r = b->GetComponent<RectTransform>()->ScreenRect();
    const bool inside = r.xMin() >= safe.xMin() - 0.5f && r.xMax() <= safe.xMax() + 0.5f &&
                        r.yMin() >= safe.yMin() - 0.5f && r.yMax() <= safe.yMax() + 0.5f;
    EXPECT_TRUE(inside) << screen << " at " << shape.name << ": " << PathOf(b->gameObject())
                        << " at (" << r.x << ", " << r.y << ", " << r.width << " x " << r.height
                        << ") is outside the safe area (" << safe.x << ", " << safe.y << ", "
                        << safe.width << " x " << safe.height << ")";
  }
}

// A dialog in front: its own active buttons lie inside the safe area.
void ExpectDialogButtonsInSafeArea(const std::string& screen, Component* dialog, size_t atLeast) {
  const Rect safe = Canvas::SafeRect();
  size_t seen = 0;
  for (Button* b : dialog->GetComponentsInChildren<Button>()) {
    if (!b->isActiveAndEnabled()) continue;
    ++seen;
    const Rect br = b->GetComponent<RectTransform>()->ScreenRect();
    EXPECT_TRUE(br.xMin() >= safe.xMin() - 0.5f && br.xMax() <= safe.xMax() + 0.5f &&
                br.yMin() >= safe.yMin() - 0.5f && br.yMax() <= safe.yMax() + 0.5f)
        << screen << ": " << PathOf(b->gameObject());
  }
  EXPECT_GE(seen, atLeast) << screen;
}

Rect ScreenRectOf(const char* name) {
  GameObject* o = GameObject::Find(name);
  if (!o) return {};
  auto* rt = o->GetComponent<RectTransform>();
  return rt ? rt->ScreenRect() : Rect{};
}

// No two of the visible buttons, nor any of them and the named labels (`alsoNamed`), cover one
// another: on a narrow screen nothing may slide under its neighbour (half a pixel allowed).
void ExpectNoOverlaps(const std::string& screen, const Shape& shape,
                      std::initializer_list<const char*> alsoNamed) {
  std::vector<std::pair<std::string, Rect>> items;
  for (Button* b : VisibleButtons())
    items.emplace_back(PathOf(b->gameObject()), b->GetComponent<RectTransform>()->ScreenRect());
  for (const char* name : alsoNamed) {
    GameObject* o = GameObject::Find(name);
    ASSERT_TRUE(o && o->GetComponent<RectTransform>()) << screen << ": no " << name;
    if (o->activeInHierarchy()) items.emplace_back(name, ScreenRectOf(name));
  }
  for (size_t i = 0; i < items.size(); ++i)
    for (size_t j = i + 1; j < items.size(); ++j) {
      const Rect& a = items[i].second;
      const Rect& b = items[j].second;
      const bool overlap = a.xMin() < b.xMax() - 0.5f && b.xMin() < a.xMax() - 0.5f &&
                           a.yMin() < b.yMax() - 0.5f && b.yMin() < a.yMax() - 0.5f;
      EXPECT_FALSE(overlap) << screen << " at " << shape.name << ": " << items[i].first << " ("
                            << a.x << ", " << a.y << ", " << a.width << " x " << a.height
                            << ") overlaps " << items[j].first << " (" << b.x << ", " << b.y << ", "
                            << b.width << " x " << b.height << ")";
    }
}

void MaybeShoot(GameHarness& game, const Shape& shape, const std::string& name) {
  const char* dir = std::getenv("GRENADIER_SHAPE_SHOTS");
  if (!dir || !*dir) return;
  std::filesystem::create_directories(dir);
  game.AttachRenderDevice(shape.width, shape.height);
  const FrameImage frame = game.Snapshot();
  RenderDevice::SavePng(frame, std::filesystem::path(dir) / (name + ".png"));
}

class ScreenShapes : public ::testing::TestWithParam<Shape> {
 protected:
  // Puts the harness on this shape, with or without a banner showing.
  void Use(bool banner) {
    const Shape& s = GetParam();
    Screen::SetResolution(s.width, s.height, true);
    Screen::SetSafeAreaInsets(s.insets);
    // A banner as the sandbox network shows one: its strip comes off the safe area.
    if (banner) {
      AdSandbox::EnsureDriver();
      AdSandbox::SetBannerVisible(AdSandbox::AddBanner(AdSandbox::AdMob()), true);
    }
  }
  // The banner really is counted while it shows.
  static void ExpectBannerCounted(bool banner) {
    EXPECT_NEAR(Canvas::SafeRect().yMax(), banner ? 720 - kBannerStrip : 720, 0.5)
        << GetParam().name;
  }
  static std::string Shot(const char* screen, bool banner) {
    return std::string(screen) + "-" + GetParam().name + (banner ? "-banner" : "");
  }
};

TEST_P(ScreenShapes, TheMapsButtonsStayInTheSafeAreaAndInTheirCorners) {
  for (bool banner : {false, true}) {
    GameHarness game;
    Use(banner);
    std::string error;
    ASSERT_TRUE(SceneManager::LoadSceneNow(kMenuScene, error)) << error;
    game.Seconds(1.5);
    ExpectBannerCounted(banner);
    ExpectButtonsInSafeArea(banner ? "the map with a banner" : "the map", GetParam(), 6);
    // The swipe hint sits between the level row and PLAY, the banner's strip or not.
    ExpectNoOverlaps(banner ? "the map with a banner" : "the map", GetParam(), {"Hint"});
    EXPECT_LE(ScreenRectOf("Levels").yMax(), ScreenRectOf("Hint").yMin() + 0.5f) << GetParam().name;
    // Corner-anchored buttons follow the safe area's corners on every shape.
    const Rect safe = Canvas::SafeRect();
    const Rect options = ScreenRectOf("Options");
    EXPECT_NEAR(options.xMax(), safe.xMax() - 20, 1) << GetParam().name;
    const Rect play = ScreenRectOf("Play");
    EXPECT_NEAR(play.center().x, safe.center().x, 1) << GetParam().name;
    EXPECT_NEAR(play.yMax(), safe.yMax() - 24, 1) << GetParam().name;
    MaybeShoot(game, GetParam(), Shot("map", banner));
  }
}

TEST_P(ScreenShapes, ALevelsHudAndItsCompleteDialogStayInTheSafeArea) {
  for (bool banner : {false, true}) {
    GameHarness game;
    Use(banner);
    std::string error;
    ASSERT_TRUE(OpenLevel(game.session(), 1, error)) << error;
    game.Seconds(3.5);  // past the intro: the HUD as the player plays with it
    ExpectBannerCounted(banner);
    ExpectButtonsInSafeArea(banner ? "the HUD with a banner" : "the HUD", GetParam(), 5);
    ExpectNoOverlaps(banner ? "the HUD with a banner" : "the HUD", GetParam(),
                     {"CoinsPos", "Clock"});
    MaybeShoot(game, GetParam(), Shot("level", banner));

    // The booster shop a tap on an empty booster opens: its own buttons in the safe area.
    Tossa::Utils::SetBoosterNumber(0, 0);
    FooterBooster* path = nullptr;
    for (auto* b : FindObjectsOfType<FooterBooster>())
      if (b->boosterID() == 0) path = b;
    ASSERT_NE(path, nullptr);
    path->OnClick();
    game.Seconds(0.6);
    ASSERT_NE(ShopDialog::instance, nullptr);
    ExpectDialogButtonsInSafeArea("the booster shop", ShopDialog::instance, 7);
    MaybeShoot(game, GetParam(), Shot("booster-shop", banner));
    DialogController::instance->CloseCurrentDialog();
    game.Seconds(0.6);

    const LevelResult r = PlayThrows(game.session(), {{45, 0.6f}});
    ASSERT_TRUE(r.won);
    ASSERT_TRUE(game.RunUntil([] { return CompleteDialog::instance != nullptr; }, 10));
    game.Seconds(2.5);  // shown, its buttons in place
    // The dialog is in front: only its own buttons count.
    ExpectDialogButtonsInSafeArea("the complete dialog", CompleteDialog::instance, 2);
    MaybeShoot(game, GetParam(), Shot("complete", banner));
  }
}

TEST_P(ScreenShapes, TheShopsButtonsStayInTheSafeArea) {
  for (bool banner : {false, true}) {
    GameHarness game;
    Use(banner);
    std::string error;
    ASSERT_TRUE(SceneManager::LoadSceneNow(kShopScene, error)) << error;
    game.Seconds(1.0);
    ASSERT_NE(ShopController::instance, nullptr);
    ExpectBannerCounted(banner);
    ExpectButtonsInSafeArea(banner ? "the shop with a banner" : "the shop", GetParam(), 4);
    MaybeShoot(game, GetParam(), Shot("shop", banner));
  }
}

TEST_P(ScreenShapes, TheEditorsButtonsStayInTheSafeArea) {
  for (bool banner : {false, true}) {
    GameHarness game;
    Use(banner);
    std::string error;
    ASSERT_TRUE(SceneManager::LoadSceneNow(kEditorScene, error)) << error;
    game.Seconds(1.0);
    ExpectBannerCounted(banner);
    ExpectButtonsInSafeArea(banner ? "the editor with a banner" : "the editor", GetParam(), 17);
    MaybeShoot(game, GetParam(), Shot("editor", banner));
  }
}

TEST_P(ScreenShapes, TheMyLevelsWindowStaysInTheSafeArea) {
  for (bool banner : {false, true}) {
    GameHarness game;
    Use(banner);
    std::filesystem::create_directories(PlayerLevels::Dir());
    for (int n = 1; n <= 6; ++n)
      std::filesystem::copy_file(Paths::AssetDir() / "levels" / "Level_1.json",
                                 PlayerLevels::Dir() / ("My_Level_" + std::to_string(n) + ".json"));
    std::string error;
    ASSERT_TRUE(SceneManager::LoadSceneNow(kMenuScene, error)) << error;
    game.Seconds(1.0);
    DialogController::instance->ShowDialog(DialogType::MyLevels, DialogShow::REPLACE_CURRENT);
    game.Seconds(0.8);
    ASSERT_NE(MyLevelsDialog::instance, nullptr);
    ExpectButtonsInSafeArea(banner ? "my levels with a banner" : "my levels", GetParam(), 8);
    // The rows' buttons scroll, but across the list they always fit.
    const Rect list = MyLevelsDialog::instance->scroll->GetComponent<RectTransform>()->ScreenRect();
    for (const auto& l : MyLevelsDialog::instance->listed())
      for (const Button* b : {l.row->play.get(), l.row->copy.get()}) {
        const Rect r = b->GetComponent<RectTransform>()->ScreenRect();
        EXPECT_TRUE(r.xMin() >= list.xMin() && r.xMax() <= list.xMax())
            << GetParam().name << ": " << PathOf(b->gameObject());
      }
    MaybeShoot(game, GetParam(), Shot("my-levels", banner));
  }
}

INSTANTIATE_TEST_SUITE_P(Phones, ScreenShapes, ::testing::ValuesIn(kShapes),
                         [](const ::testing::TestParamInfo<Shape>& info) {
                           std::string n = info.param.name;
                           for (char& c : n)
                             if (c == '-') c = '_';
                           return n;
                         });
}  // namespace

namespace {
// A picture shrunk to `height` rows (each pixel the mean of the block it covers).
FrameImage Shrink(const FrameImage& in, int height) {
  FrameImage out;
  if (in.height <= 0) return out;
  out.height = height;
  out.width = static_cast<int>(static_cast<long>(in.width) * height / in.height);
  out.rgba.assign(static_cast<size_t>(out.width) * out.height * 4, 255);
  for (int y = 0; y < out.height; ++y) {
    const int y0 = y * in.height / out.height;
    const int y1 = std::max(y0 + 1, (y + 1) * in.height / out.height);
    for (int x = 0; x < out.width; ++x) {
      const int x0 = x * in.width / out.width;
      const int x1 = std::max(x0 + 1, (x + 1) * in.width / out.width);
      unsigned sum[4] = {0, 0, 0, 0};
      for (int sy = y0; sy < y1; ++sy)
        for (int sx = x0; sx < x1; ++sx)
          for (int c = 0; c < 4; ++c)
            sum[c] += in.rgba[(static_cast<size_t>(sy) * in.width + sx) * 4 + c];
      const unsigned n = static_cast<unsigned>((y1 - y0) * (x1 - x0));
      for (int c = 0; c < 4; ++c)
        out.rgba[(static_cast<size_t>(y) * out.width + x) * 4 + c] =
            static_cast<uint8_t>(sum[c] / n);
    }
  }
  return out;
}

void Paste(FrameImage& sheet, const FrameImage& cell, int left, int top) {
  for (int y = 0; y < cell.height && top + y < sheet.height; ++y)
    for (int x = 0; x < cell.width && left + x < sheet.width; ++x)
      for (int c = 0; c < 4; ++c)
        sheet.rgba[(static_cast<size_t>(top + y) * sheet.width + left + x) * 4 + c] =
            cell.rgba[(static_cast<size_t>(y) * cell.width + x) * 4 + c];
}
}  // namespace

// GRENADIER_SHAPE_SHEET=docs/screen_shapes.png draws the sheet of the map, a level, the
// complete dialog and the shop at three shapes (16:9, 20:9 with a notch, 4:3), one row a shape.
TEST(ScreenShapeSheet, DrawsTheSheetWhenAsked) {
  const char* file = std::getenv("GRENADIER_SHAPE_SHEET");
  if (!file || !*file) GTEST_SKIP() << "GRENADIER_SHAPE_SHEET is not set";
  const Shape rows[] = {kShapes[0], kShapes[3], kShapes[4]};
  constexpr int kCellHeight = 270;
  constexpr int kGap = 8;
  std::vector<std::vector<FrameImage>> cells;
  for (const Shape& shape : rows) {
    std::vector<FrameImage> row;
    auto setUp = [&](GameHarness& game) {
      Screen::SetResolution(shape.width, shape.height, true);
      Screen::SetSafeAreaInsets(shape.insets);
      game.AttachRenderDevice(shape.width, shape.height).SetKeepFrames(true);
      game.engine().GetSystem<RenderSystem>().SetRenderEveryFrame(false);
    };
    std::string error;
    {
      GameHarness game;
      setUp(game);
      ASSERT_TRUE(SceneManager::LoadSceneNow(kMenuScene, error)) << error;
      game.Seconds(1.5);
      row.push_back(Shrink(game.Snapshot(), kCellHeight));
    }
    {
      GameHarness game;
      setUp(game);
      ASSERT_TRUE(OpenLevel(game.session(), 1, error)) << error;
      game.Seconds(3.5);
      row.push_back(Shrink(game.Snapshot(), kCellHeight));
      ASSERT_TRUE(PlayThrows(game.session(), {{45, 0.6f}}).won);
      ASSERT_TRUE(game.RunUntil([] { return CompleteDialog::instance != nullptr; }, 10));
      game.Seconds(2.5);
      row.push_back(Shrink(game.Snapshot(), kCellHeight));
    }
    {
      GameHarness game;
      setUp(game);
      ASSERT_TRUE(SceneManager::LoadSceneNow(kShopScene, error)) << error;
      game.Seconds(1.0);
      row.push_back(Shrink(game.Snapshot(), kCellHeight));
    }
    cells.push_back(std::move(row));
  }
  FrameImage sheet;
  for (const auto& row : cells) {
    int w = kGap;
    for (const FrameImage& c : row)
      w += c.width + kGap;
    sheet.width = std::max(sheet.width, w);
  }
  sheet.height = static_cast<int>(cells.size()) * (kCellHeight + kGap) + kGap;
  sheet.rgba.assign(static_cast<size_t>(sheet.width) * sheet.height * 4, 40);
  for (size_t i = 3; i < sheet.rgba.size(); i += 4)
    sheet.rgba[i] = 255;
  int top = kGap;
  for (const auto& row : cells) {
    int left = kGap;
    for (const FrameImage& c : row) {
      Paste(sheet, c, left, top);
      left += c.width + kGap;
    }
    top += kCellHeight + kGap;
  }
  EXPECT_TRUE(RenderDevice::SavePng(sheet, file));
}
