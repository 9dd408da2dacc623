#include "platform/core/scene_manager.h"

#include <map>

#include "platform/core/assets.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace {
// Progress of an asynchronous load once its scene file has been read, and the frames it then
// takes to reach 0.9.
constexpr float kReadShare = 0.3f;
constexpr int kActivationFrames = 2;

struct State {
  std::vector<std::string> names;
  bool registryLoaded = false;
  int active = -1;
  std::map<int, SceneManager::SceneLoadedListener> listeners;
  int nextToken = 1;
  struct AsyncLoad {
    int index;
    const Template* scene;
    std::shared_ptr<AsyncOperation> op;
    int framesLeft;
  };
  std::vector<AsyncLoad> async;
  // The latest LoadScene of this frame; the swap at the end of the frame loads only it.
  int pendingLoad = 0;
  std::string failure;  // the first scene load that failed since the last Reset
};
State& S() {
  static State s;
  return s;
}

// Runs at the end of a frame: the old scene goes, the new one comes.
void Swap(int index, const Template* scene) {
  Engine& engine = Engine::Get();
  std::vector<Ref<GameObject>> doomed;
  for (GameObject* o : engine.Objects())
    if (!o->transform()->parent() && !o->IsPersistent()) doomed.emplace_back(o);
  for (auto& r : doomed)
    if (GameObject* o = r.get()) DestroyImmediate(o);
  S().active = index;
  InstantiateScene(*scene);
  auto listeners = S().listeners;
  for (auto& [token, fn] : listeners)
    fn(index);
}

// Advances background loads once per frame, before Update.
class AsyncSceneSystem final : public EngineSystem {
 public:
  int Order() const override { return 100; }
  void BeginFrame() override { SceneManager::Tick(); }
};

const Template* Prepare(int index, std::string& error) {
  if (!S().registryLoaded) SceneManager::LoadRegistry();
  if (index < 0 || index >= static_cast<int>(S().names.size())) {
    error = "ASSETS: scenes.json: /scenes: no scene with index " + std::to_string(index) +
            " (the list has " + std::to_string(S().names.size()) + ")";
    return nullptr;
  }
  return Assets::LoadScene(S().names[static_cast<size_t>(index)], error);
}
}  // namespace

namespace SceneManager {
bool LoadRegistry() {
  S().registryLoaded = true;
  S().names.clear();
  Json j;
  std::string error;
  if (!Assets::ReadJson("scenes.json", j, error)) {
    Debug::LogError(error);
    return false;
  }
  if (!j.is_object() || !j.contains("scenes") || !j["scenes"].is_array()) {
    Debug::LogError("ASSETS: scenes.json: /: expected {\"scenes\": [names]}");
    return false;
  }
  for (size_t i = 0; i < j["scenes"].size(); ++i) {
    if (!j["scenes"][i].is_string()) {
      Debug::LogError("ASSETS: scenes.json: /scenes/" + std::to_string(i) + ": expected a name");
      S().names.clear();
      return false;
    }
    S().names.push_back(j["scenes"][i].get<std::string>());
  }
  return true;
}

int sceneCount() {
  if (!S().registryLoaded) LoadRegistry();
  return static_cast<int>(S().names.size());
}

std::string SceneName(int index) {
  if (!S().registryLoaded) LoadRegistry();
  if (index < 0 || index >= static_cast<int>(S().names.size())) return {};
  return S().names[static_cast<size_t>(index)];
}

bool LoadScene(int index) {
  std::string error;
  const Template* scene = Prepare(index, error);
  if (!scene) {
    Debug::LogError(error);
    if (S().failure.empty()) S().failure = error;
    return false;
  }
  // Two loads in one frame: the last one wins, as the player saw it last. The earlier one's
  // swap finds it is no longer the latest and does nothing, so the scene it asked for never
  // wakes (nor counts a visit, nor saves anything).
  const int ticket = ++S().pendingLoad;
  Engine::Get().RunAtEndOfFrame([index, scene, ticket] {
    if (ticket != S().pendingLoad) return;
    Swap(index, scene);
  });
  return true;
}

std::shared_ptr<AsyncOperation> LoadSceneAsync(int index) {
  std::string error;
  const Template* scene = Prepare(index, error);
  if (!scene) {
    Debug::LogError(error);
    if (S().failure.empty()) S().failure = error;
    return nullptr;
  }
  Engine::Get().GetSystem<AsyncSceneSystem>();
  auto op = std::make_shared<AsyncOperation>();
  // The scene file is read and checked by now: that is the first share of the work, so a
  // loading bar has something to show on the frame that asked. The rest is spread over a few
  // frames (loading is quick on a desktop) so the progress is visible.
  op->progress = kReadShare;
  S().async.push_back({index, scene, op, kActivationFrames});
  return op;
}

void Tick() {
  auto& loads = S().async;
  for (size_t i = 0; i < loads.size();) {
    auto& l = loads[i];
    if (l.framesLeft > 0) {
      --l.framesLeft;
      l.op->progress =
          kReadShare + (0.9f - kReadShare) * (1.0f - static_cast<float>(l.framesLeft) /
                                                         static_cast<float>(kActivationFrames));
      ++i;
      continue;
    }
    l.op->progress = 0.9f;
    if (!l.op->allowSceneActivation) {
      ++i;
      continue;
    }
    int index = l.index;
    const Template* scene = l.scene;
    auto op = l.op;
    loads.erase(loads.begin() + static_cast<long>(i));
    Engine::Get().RunAtEndOfFrame([index, scene, op] {
      Swap(index, scene);
      op->progress = 1;
      op->isDone = true;
    });
  }
}

int GetActiveSceneIndex() {
  return S().active;
}
std::string GetActiveSceneName() {
  return SceneName(S().active);
}

int AddSceneLoadedListener(SceneLoadedListener listener) {
  int token = S().nextToken++;
  S().listeners[token] = std::move(listener);
  return token;
}

void RemoveSceneLoadedListener(int token) {
  S().listeners.erase(token);
}

bool LoadSceneNow(int index, std::string& error) {
  const Template* scene = Prepare(index, error);
  if (!scene) return false;
  Swap(index, scene);
  return true;
}

const std::string& LoadFailure() {
  return S().failure;
}

void Reset() {
  S().failure.clear();
  S().active = -1;
  S().listeners.clear();
  S().async.clear();
  ++S().pendingLoad;  // a load asked for before the reset is dropped
}
}  // namespace SceneManager
