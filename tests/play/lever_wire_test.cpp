// What shows a lever's link and a platform's run: the wire from each lever to what it works, the
// pulse a flip sends down it, and the rail under each moving platform, on the shipped levels.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "app/level_run.h"
#include "platform/core/time.h"
#include "platform/render/render_system.h"
#include "play/lever_wire.h"
#include "play/mechanisms.h"
#include "play/platform_rail.h"
#include "state/scenes.h"
#include "support/harness.h"

namespace {
// World units to pixels of the 1280 x 720 reference frame (camera at the origin, 6 units up).
Float2 Px(Float2 world) {
  return {world.x * 60 + 640, 360 - world.y * 60};
}

Rgba PixelAt(const FrameImage& frame, Float2 world) {
  const Float2 p = Px(world);
  return frame.At(static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.y)));
}

bool Near(Rgba a, Rgba b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
         std::abs(a.b - b.b) <= tolerance;
}

float Distance(Float2 a, Float2 b) {
  return std::hypot(a.x - b.x, a.y - b.y);
}

// How many of a few points spread along the wire show `color` (a spark may cover one).
int PointsShowing(const FrameImage& frame, const std::vector<Float2>& path, Rgba color) {
  int n = 0;
  for (size_t i : {5u, 8u, 12u, 16u, 19u})
    if (Near(PixelAt(frame, path[i]), color, 30)) ++n;
  return n;
}
// Opens the first shipped level that `holds` says yes to (so the pack can be reordered), with
// its layout made and started. False when no level does.
bool OpenFirstLevelThat(GameHarness& game, const std::function<bool()>& holds) {
  for (int level = 1; level <= kShippedLevels; ++level) {
    std::string error;
    if (!OpenLevel(game.session(), level, error)) continue;
    game.Frames(3);
    if (holds()) return true;
  }
  return false;
}

// Switches off every drawing but `keep`, so pixels show it alone over the clear colour.
void DrawOnly(Drawable* keep) {
  for (Drawable* d : FindObjectsOfType<Drawable>())
    if (d != keep) d->SetEnabled(false);
}

DoorScripts* APlatform() {
  for (DoorScripts* d : FindObjectsOfType<DoorScripts>())
    if (d->type == DoorType::Platform) return d;
  return nullptr;
}
}  // namespace

TEST(LeverWire, EveryShippedLeverIsWiredToWhatItWorksAndEveryPlatformHasItsRail) {
  int levers = 0, platforms = 0;
  for (int level = 1; level <= kShippedLevels; ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    GameHarness game;
    std::string error;
    ASSERT_TRUE(OpenLevel(game.session(), level, error)) << error;
    game.Frames(3);  // the layout comes on the scene's second frame, and starts on the next
    for (LeverScripts* lever : FindObjectsOfType<LeverScripts>()) {
      ++levers;
      const LeverWire* wire = lever->GetComponent<LeverWire>();
      ASSERT_NE(wire, nullptr) << lever->gameObject()->name << " has no wire";
      std::vector<GameObject*> want;
      if (lever->Door) want.push_back(lever->Door->gameObject());
      if (lever->Charge) want.push_back(lever->Charge->gameObject());
      EXPECT_FALSE(want.empty()) << "a lever that works nothing";
      ASSERT_EQ(wire->Targets(), want);
      for (size_t i = 0; i < want.size(); ++i) {
        const std::vector<Float2> path = wire->Path(i);
        ASSERT_GE(path.size(), 20u);
        const Vector3 l = lever->transform()->position(), t = want[i]->transform()->position();
        EXPECT_LT(Distance(path.front(), {l.x, l.y}), 0.5f) << "the wire starts at the lever";
        EXPECT_LT(Distance(path.back(), {t.x, t.y}), 1e-4f) << "and ends on its target";
      }
    }
    for (DoorScripts* door : FindObjectsOfType<DoorScripts>()) {
      if (door->type != DoorType::Platform) continue;
      ++platforms;
      const PlatformRail* rail = door->GetComponent<PlatformRail>();
      ASSERT_NE(rail, nullptr) << door->gameObject()->name << " has no rail";
      Float2 from, to;
      ASSERT_TRUE(rail->Ends(from, to));
      EXPECT_LT(Distance(from, {door->posStart.x, door->posStart.y}), 1e-4f);
      EXPECT_LT(Distance(to, {door->PosEnd.x, door->PosEnd.y}), 1e-4f);
    }
  }
  // The pack has levers and platforms to check.
  EXPECT_GT(levers, 0);
  EXPECT_GT(platforms, 0);
}

TEST(LeverWire, TheWireShowsInItsColourAfterTheIntroAndAFlipPulsesItThenGreysIt) {
  GameHarness game;
  game.AttachRenderDevice();
  ASSERT_TRUE(OpenFirstLevelThat(game, [] { return FindObjectOfType<LeverScripts>(); }));
  auto* lever = FindObjectOfType<LeverScripts>();
  auto* wire = lever->GetComponent<LeverWire>();
  const Rgba amber = wire->color();
  // While the intro hides the lever, its wire is hidden too.
  DrawOnly(wire);
  EXPECT_EQ(PointsShowing(game.Snapshot(), wire->Path(0), amber), 0);
  ASSERT_TRUE(WaitForLevelShown(game.session()));
  game.Frame();
  DrawOnly(wire);
  EXPECT_GE(PointsShowing(game.Snapshot(), wire->Path(0), amber), 4);
  EXPECT_LT(wire->SinceFlip(), 0);

  lever->ActivedDoor();
  game.Frame();
  EXPECT_GE(wire->SinceFlip(), 0);
  game.Seconds(LeverWire::kPulseSeconds + LeverWire::kFlashSeconds + 0.1);
  // Spent: still drawn, no longer in its live colour.
  const FrameImage after = game.Snapshot();
  EXPECT_EQ(PointsShowing(after, wire->Path(0), amber), 0);
  const Rgba mid = PixelAt(after, wire->Path(0)[8]);
  EXPECT_TRUE(Near(mid, {193, 162, 109, 255}, 30))
      << int(mid.r) << "," << int(mid.g) << "," << int(mid.b);
}

TEST(PlatformRail, TheRailIsDrawnAlongTheRunOnceTheIntroHasShownThePlatform) {
  GameHarness game;
  game.AttachRenderDevice();
  ASSERT_TRUE(OpenFirstLevelThat(game, [] { return APlatform() != nullptr; }));
  PlatformRail* rail = APlatform()->GetComponent<PlatformRail>();
  ASSERT_NE(rail, nullptr);
  Float2 from, to;
  ASSERT_TRUE(rail->Ends(from, to));
  // The dark groove down the middle of the track, at points spread along the run.
  auto grooveShows = [&] {
    const FrameImage frame = game.Snapshot();
    int n = 0;
    for (float t : {0.1f, 0.3f, 0.5f, 0.7f, 0.9f})
      if (Near(PixelAt(frame, {from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t}),
               {40, 48, 58, 255}, 20))
        ++n;
    return n;
  };
  // While the intro hides the platform, its rail is hidden too.
  DrawOnly(rail);
  EXPECT_EQ(grooveShows(), 0);
  ASSERT_TRUE(WaitForLevelShown(game.session()));
  game.Frame();
  DrawOnly(rail);
  EXPECT_EQ(grooveShows(), 5);
}
