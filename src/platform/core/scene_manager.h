#pragma once
// Scenes by index. assets/scenes.json lists the scene names in index order; scene N is
// assets/scenes/<name>.json.
//
// LoadScene swaps scenes at the end of the current frame: every object that is not persistent
// is destroyed, then the new scene's objects are built and woken, then sceneLoaded listeners
// run. LoadSceneAsync reads the scene file at once (progress 0.3 when it returns), prepares the
// rest over the next frames, and holds at 0.9 until `allowSceneActivation` is set; activation
// then happens at the end of a frame.

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct AsyncOperation {
  /// 0..1; stays at 0.9 while activation is held.
  float progress = 0;
  bool isDone = false;
  bool allowSceneActivation = true;
};

namespace SceneManager {
/// Reads the scene list; false (with a logged error) when it is missing or malformed.
bool LoadRegistry();
int sceneCount();
/// The name of scene `index`, empty when out of range.
std::string SceneName(int index);

/// Loads scene `index` at the end of this frame. False (and nothing changes) when the index is
/// unknown or the scene file fails to load; the error is logged.
bool LoadScene(int index);
/// Starts loading scene `index` in the background. Null when the index is unknown.
std::shared_ptr<AsyncOperation> LoadSceneAsync(int index);

/// The index of the scene loaded last (-1 before the first load).
int GetActiveSceneIndex();
std::string GetActiveSceneName();

/// Called with the index of each newly loaded scene, after its objects woke.
using SceneLoadedListener = std::function<void(int index)>;
int AddSceneLoadedListener(SceneLoadedListener listener);
void RemoveSceneLoadedListener(int token);

/// Loads scene `index` at once, outside the frame (program start, tests). False on failure,
/// with `error` set.
bool LoadSceneNow(int index, std::string& error);

/// The error of the first LoadScene or LoadSceneAsync that failed since the last Reset ("" when
/// none did): the game cannot go on to that screen, and the program says so (an error screen in
/// the window, exit status 1 headless) rather than waiting on a load that never comes.
const std::string& LoadFailure();

/// Forgets the active scene, the listeners, pending loads and the load failure (a new Engine
/// was made).
void Reset();
/// Called by the engine's frame; advances background loads.
void Tick();
}  // namespace SceneManager
