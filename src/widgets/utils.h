#pragma once
// CUtils: the static helpers that dialogs and screens share: scene changes through the screen
// fader, rating the game, local wall-clock time, an object's children, a random pick, and a few
// start-up records in the secure store. It holds no state.

#include <string>
#include <vector>

#include "platform/core/random.h"

class Transform;

class CUtils {
 public:
  /// With the fader: ScreenFader::instance->GotoScene(sceneIndex) (the scene changes after the
  /// fade-out, 0.37 s of game time); without it, or when the scene has no fader, the scene is
  /// loaded at the end of this frame.
  static void LoadScene(int sceneIndex, bool useScreenFader);
  /// LoadScene with the index of the active scene.
  static void ReloadScene(bool useScreenFader);

  /// Asks the bridge to open the game's store page, then records that the player rated
  /// ("rate_game" = true), so the rate prompt never comes back.
  static void RateGame();
  static bool IsGameRated();

  /// Seconds from 1970-01-01 00:00 to now, both read as local wall-clock time, with fraction.
  /// The wall clock, not game time: it keeps running across runs and pauses.
  static double GetCurrentTime();
  static double GetCurrentTimeInDays();
  static double GetCurrentTimeInMills();

  /// The direct children of `parent`, in sibling order (empty for null).
  static std::vector<Transform*> GetChildren(Transform* parent);

  /// An element drawn uniformly from the game's seeded random source. An empty list gives a
  /// value-initialised T (null for pointers) instead of reading past its end.
  template <class T>
  static T GetRandom(const std::vector<T>& list) {
    if (list.empty()) return T{};
    return list[static_cast<size_t>(Random::Range(0, static_cast<int>(list.size())))];
  }

  /// Adds one to the counter "numof_enter_scene_" + sceneName and returns the new count.
  static int IncreaseNumofEnterScene(const std::string& sceneName);

  /// "init_game": the first start has been done.
  static void SetInitGame();
  static bool IsGameInitialzied();

  static void SetAndroidVersion(const std::string& version);
  static void SetIOSVersion(const std::string& version);
  static void SetWindowsPhoneVersion(const std::string& version);
};
