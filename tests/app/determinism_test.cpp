// Every level's stored solution, replayed, ends with the same result and the same position of
// every physics body, in every build type and with either compiler: the pinned figures are in
// tests/data/determinism.json, so a change to the physics result shows up as a changed file in
// review, never as a surprise. After a deliberate change (a level edited, a rule of play
// changed), pin the figures anew with
//   GRENADIER_PIN_DETERMINISM=1 build/tests/grenadier_tests --gtest_filter='Determinism.*'

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "app/level_check.h"
#include "platform/core/paths.h"
#include "play/attacks.h"

namespace fs = std::filesystem;

namespace {
const fs::path kPinned = fs::path(GRENADIER_TEST_DIR) / "data" / "determinism.json";

std::string Hex(uint64_t v) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
  return text;
}
}  // namespace

TEST(Determinism, EveryStoredSolutionReplaysToItsPinnedResultAndBodies) {
  const bool pin = std::getenv("GRENADIER_PIN_DETERMINISM") != nullptr;
  nlohmann::json pinned;
  if (!pin) {
    std::ifstream in(kPinned);
    ASSERT_TRUE(in) << kPinned << " is missing; make it with GRENADIER_PIN_DETERMINISM=1";
    pinned = nlohmann::json::parse(in);
  }
  nlohmann::json now = nlohmann::json::object();
  AttemptRunner runner;
  int levels = 0;
  for (int level = 1; Attacks::Exists(level); ++level) {
    ++levels;
    std::string error;
    auto attacks = Attacks::Load(level, error);
    ASSERT_TRUE(attacks) << error;
    std::vector<ScriptedThrow> solution;
    for (const Attack& a : attacks->attacks)
      solution.push_back({static_cast<int>(std::lround(a.angel)), a.force, a.delay});
    auto r = runner.Run(level, solution, 1, AttemptRunner::Stop::AtCompletion, error);
    ASSERT_TRUE(r) << error;
    const nlohmann::json got = {{"won", r->won},
                                {"stars", r->stars},
                                {"score", r->score},
                                {"kills", r->kills},
                                {"game_seconds", std::round(r->game_seconds * 1000) / 1000},
                                {"bodies_hash", Hex(r->bodies_hash)}};
    const std::string key = std::to_string(level);
    now[key] = got;
    if (pin) continue;
    ASSERT_TRUE(pinned["levels"].contains(key))
        << "level " << level << " has no pinned figures: pin them anew (see the top of this file)";
    EXPECT_EQ(pinned["levels"][key], got)
        << "level " << level << " replays differently from its pinned figures";
  }
  ASSERT_GT(levels, 0);
  if (pin) {
    const nlohmann::json file = {
        {"about",
         "Each level's stored solution replayed headless (seed 1, frames of 1/60 s): its result "
         "and the FNV-1a of every physics body's final position and rotation. The same in every "
         "build type with GCC and clang; checked by Determinism.* and "
         "scripts/check-determinism.sh."},
        {"levels", now}};
    std::ofstream(kPinned) << file.dump(1) << "\n";
    std::printf("pinned %d levels in %s\n", levels, kPinned.string().c_str());
  } else {
    EXPECT_EQ(pinned["levels"].size(), static_cast<size_t>(levels))
        << "the pinned file names levels the game no longer has: pin them anew";
  }
}
