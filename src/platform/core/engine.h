#pragma once
// The engine: owner of every object, and the main loop that drives them.
//
// One frame, in this order:
//   1. input is read (systems' BeginFrame);
//   2. fixed steps, as many as the accumulated game time holds (0.02 s each, at most 1/3 s of
//      game time per frame): FixedUpdate on every active component, then systems' FixedStep
//      (the physics step and its contact notifications), then sequences waiting for the step;
//   3. Start for components not started yet, Update, then sequences and delayed calls due;
//   4. LateUpdate, then systems' AfterLateUpdate (tweens);
//   5. systems' Render;
//   6. sequences waiting for the end of the frame;
//   7. objects marked for destruction are destroyed, then a requested scene load happens.
// Components created during steps 3 to 7 start on the next frame's Update pass.
//
// Exactly one Engine exists at a time (the app's, or a test's); the static API of scene.h and
// time.h talks to it.

#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/core/scene.h"
#include "platform/core/time.h"

/// A per-engine facility (physics, input, tweens, rendering) hooked into the frame.
/// Systems are created on first use with Engine::GetSystem<T>() and live as long as the engine.
class EngineSystem {
 public:
  virtual ~EngineSystem() = default;
  /// Lower runs first within each hook.
  virtual int Order() const { return 0; }
  virtual void BeginFrame() {}
  virtual void FixedStep() {}
  virtual void AfterLateUpdate() {}
  virtual void Render() {}
  /// After the objects of the old scene have been destroyed, before the new scene is built.
  virtual void OnSceneUnloaded() {}
};

class Engine {
 public:
  explicit Engine(std::unique_ptr<Clock> clock);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  /// The live engine; asserts there is one.
  static Engine& Get();
  static Engine* Current() { return s_current; }

  Clock& clock() { return *m_clock; }

  /// Runs one frame with the time the clock moved since the last frame.
  void Frame();

  template <class T>
  T& GetSystem() {
    if (T* found = FindSystem<T>()) return *found;
    auto sys = std::make_unique<T>();
    T* raw = sys.get();
    AddSystem(SystemSlot<T>(), std::move(sys));
    return *raw;
  }
  template <class T>
  T* FindSystem() {
    // Components ask for their systems every frame: a slot per type, not a hash of its name.
    const size_t slot = SystemSlot<T>();
    return slot < m_systemSlots.size() ? static_cast<T*>(m_systemSlots[slot]) : nullptr;
  }

  /// Runs `fn` once, at step 7 of this frame, after the destructions (for work that must not
  /// happen while the engine walks its lists).
  void RunAtEndOfFrame(std::function<void()> fn) { m_endOfFrameCalls.push_back(std::move(fn)); }

  /// Tells every component of every active object that the app was paused or resumed.
  void SendApplicationPause(bool paused);
  /// Tells every component that the app is quitting.
  void SendApplicationQuit();

  /// Destroys every object (persistent ones included) at once; used at shutdown and by tests.
  void DestroyAll();

  // Used by the scene graph; not for game code.
  void Register(GameObject* obj, std::unique_ptr<GameObject> owned);
  void Activate(GameObject* root);  // Awake/OnEnable/queue Start for a newly built tree
  void OnComponentAdded(Component* c);
  void OnComponentEnabledChanged(Component* c);
  void OnObjectActiveChanged(GameObject* obj, bool wasActive);
  void MarkDestroy(Object* obj);
  void ScheduleDestroy(Object* obj, float seconds);
  void DestroyNow(Object* obj);
  const std::vector<GameObject*>& Objects() const { return m_live; }

  // Sequences and delayed calls.
  CoroutineHandle StartCoroutine(Component* owner, Coroutine routine);
  void StopCoroutine(Component* owner, CoroutineHandle handle);
  void StopAllCoroutines(const Component* owner);
  void Invoke(Component* owner, std::string name, float delay, float repeat,
              std::function<void()> fn);
  void CancelInvoke(const Component* owner, std::string_view name);
  bool IsInvoking(const Component* owner, std::string_view name) const;
  size_t RunningCoroutines() const;

  /// Number of the frame being run (1 for the first).
  int64_t frameCount() const { return Time::frameCount(); }

 private:
  struct Routine;
  struct Invocation {
    Ref<Component> owner;
    const Component* ownerKey;
    std::string name;
    double due;
    float repeat;  // <= 0: once
    std::function<void()> fn;
    uint64_t order;
    bool cancelled = false;
  };
  struct TimedDestroy {
    Ref<Object> target;
    double due;
  };

  // A small number per system type, the same in every engine of the process.
  static size_t NextSystemSlot();
  template <class T>
  static size_t SystemSlot() {
    static const size_t slot = NextSystemSlot();
    return slot;
  }
  void AddSystem(size_t slot, std::unique_ptr<EngineSystem> sys);
  void RunFixedSteps();
  void RunStarts();
  void RunHook(std::vector<Component*>& list, uint8_t bit);
  void RunCoroutines(bool (*due)(const Routine&, double), double now);
  void RunInvokes();
  void RunDestroys();
  void ResumeRoutine(size_t index);
  void AddToLoops(Component* c);
  void RemoveFromLoops(Component* c);
  void CompactLists();
  void DestroyTree(GameObject* obj);
  void DestroyComponent(Component* c);
  void CollectTree(GameObject* obj, std::vector<GameObject*>& out);

  static inline Engine* s_current = nullptr;

  std::unique_ptr<Clock> m_clock;
  double m_lastReal = 0;
  double m_startReal = 0;
  double m_fixedAccumulator = 0;
  double m_fixedTime = 0;

  std::vector<std::unique_ptr<GameObject>> m_owned;  // null slots after destruction
  std::vector<GameObject*> m_live;                   // creation order
  std::vector<Ref<Component>> m_startQueue;
  std::vector<Component*> m_update, m_fixedUpdate, m_lateUpdate;
  bool m_listsDirty = false;
  // Weak: an object queued here may be destroyed at once (a scene swap) before the queue runs.
  std::vector<Ref<Object>> m_destroyQueue;
  std::vector<TimedDestroy> m_timedDestroys;
  std::vector<std::function<void()>> m_endOfFrameCalls;

  std::vector<std::unique_ptr<Routine>> m_routines;
  CoroutineHandle m_nextRoutineId = 1;
  std::vector<Invocation> m_invokes;
  uint64_t m_invokeOrder = 0;

  std::vector<std::unique_ptr<EngineSystem>> m_systems;  // sorted by Order()
  std::vector<EngineSystem*> m_systemSlots;              // by SystemSlot; null where none was made
  bool m_destroying = false;
};
