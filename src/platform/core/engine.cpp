/*
 * Drives the game one frame at a time and carries out the life cycle of objects, components, timed
 * sequences and delayed calls. Frame updates the clock, runs the fixed steps, then Start, Update,
 * sequences, delayed calls, LateUpdate, rendering and finally destruction. Code called from any of
 * these may create, stop or destroy things, so lists are not shrunk under a running loop: entries
 * are nulled or flagged, and CompactLists or the end of the pass removes them. New components wait
 * in m_startQueue and enter the per-frame lists only after Start. Sequences are resumed by index,
 * and g_routinePassDepth keeps their frames in memory while a pass is under way.
 */
#include "platform/core/engine.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstdio>
#include <cstdlib>

#include "platform/core/log.h"
#include "platform/core/scene_manager.h"

// One started sequence. It is held by unique_ptr, so its address stays fixed when m_routines grows
// while the sequence itself is running.
struct Engine::Routine {
  CoroutineHandle id = 0;
  Coroutine::Handle handle;
  Ref<Component> owner;
  // The owner's plain address, only compared and never dereferenced, so stopping by owner does not
  // depend on the reference still resolving.
  const Component* ownerKey = nullptr;
  // The frame and the fixed step in which the sequence last suspended. They keep a wait from
  // ending in the same pass that began it.
  int64_t suspendFrame = 0;
  uint64_t suspendFixedStep = 0;
  // True while the frame is executing. It blocks a second resume from inside the sequence and
  // keeps CompactLists from freeing a frame that is still on the call stack.
  bool running = false;
  bool finished = false;  // ran to its end, or was stopped; the frame is freed at compaction
};

namespace {
uint64_t g_fixedStepCount = 0;
// Above zero while some caller holds an index into m_routines; CompactLists then leaves that list
// alone.
int g_routinePassDepth = 0;
}  // namespace

namespace detail {
double GameTimeNow() {
  return Time::timeAsDouble();
}
double RealTimeNow() {
  return Time::realtimeSinceStartupAsDouble();
}
}  // namespace detail

Engine::Engine(std::unique_ptr<Clock> clock) : m_clock(std::move(clock)) {
  if (s_current) {
    std::fprintf(stderr, "engine: a second Engine was created while one is alive\n");
    std::abort();
  }
  s_current = this;
  Time::Reset();
  // Both marks start at the same reading, so the first frame's delta is the time since
  // construction.
  m_startReal = m_lastReal = m_clock->Now();
  g_fixedStepCount = 0;
  SceneManager::Reset();
}

Engine::~Engine() {
  // Objects go first, while the systems and s_current still exist, because OnDisable and OnDestroy
  // may call into either.
  DestroyAll();
  for (auto& r : m_routines)
    if (r->handle) r->handle.destroy();
  m_routines.clear();
  // Systems go in reverse order of creation: later ones may use earlier ones.
  while (!m_systems.empty())
    m_systems.pop_back();
  s_current = nullptr;
}

Engine& Engine::Get() {
  assert(s_current && "no Engine is alive");
  return *s_current;
}

// Each call hands out a new index from one process-wide counter. Relaxed ordering is enough, since
// only the uniqueness of the number matters.
size_t Engine::NextSystemSlot() {
  static std::atomic<size_t> next{0};
  return next.fetch_add(1, std::memory_order_relaxed);
}

void Engine::AddSystem(size_t slot, std::unique_ptr<EngineSystem> sys) {
  if (m_systemSlots.size() <= slot) m_systemSlots.resize(slot + 1, nullptr);
  m_systemSlots[slot] = sys.get();
  // The slot table keeps a raw pointer for lookup while m_systems owns the object. Sorting moves
  // only the unique_ptrs, so the slot pointer stays valid, and systems of equal Order keep the
  // order in which they were added.
  m_systems.push_back(std::move(sys));
  std::stable_sort(m_systems.begin(), m_systems.end(),
                   [](auto& a, auto& b) { return a->Order() < b->Order(); });
}

// --- The frame -----------------------------------------------------------------------------

void Engine::Frame() {
  double now = m_clock->Now();
  // A clock that steps backwards counts as no time passed. The cap below applies to the unscaled
  // and game deltas but not to s_realtime, so after a long stall real-time waits see the whole gap
  // while game time moves on by a limited step.
  double realDelta = std::max(0.0, now - m_lastReal);
  m_lastReal = now;
  Time::s_realtime = now - m_startReal;
  Time::s_unscaledDeltaTime =
      static_cast<float>(std::min<double>(realDelta, Time::kMaximumDeltaTime));
  Time::s_unscaledTime += Time::s_unscaledDeltaTime;
  Time::s_deltaTime = Time::held() ? 0 : Time::s_unscaledDeltaTime * Time::s_timeScale;
  Time::s_time += Time::s_deltaTime;
  ++Time::s_frameCount;

  // 1. Input.
  for (size_t i = 0; i < m_systems.size(); ++i)
    m_systems[i]->BeginFrame();

  // 2. Fixed steps.
  RunFixedSteps();

  // 3. Start, Update, sequences and delayed calls.
  RunStarts();
  RunHook(m_update, Component::kUpdate);
  const double realNow = Time::realtimeSinceStartupAsDouble();
  // The test is a plain function pointer and its lambda cannot capture, so the real time is handed
  // in as an argument. It is read once, giving all sequences in the pass the same moment.
  RunCoroutines(
      [](const Routine& r, double t) {
        auto& p = r.handle.promise();
        // A wait begun in this frame is not due until the next one: a sequence that suspends on
        // NextFrame during Update of frame 10 resumes in frame 11, and so does WaitForSeconds with
        // 0.
        if (r.suspendFrame >= Time::frameCount()) return false;
        switch (p.wait) {
          case WaitKind::NextFrame:
          case WaitKind::None:
            return true;
          case WaitKind::GameTime:
            return Time::timeAsDouble() >= p.until - 1e-9;
          case WaitKind::RealTime:
            return t >= p.until - 1e-9;
          case WaitKind::Until:
            return p.predicate && p.predicate();
          default:
            return false;
        }
      },
      realNow);
  // Nested sequences: a parent resumes on the first pass after its child has finished.
  RunCoroutines(
      [](const Routine& r, double) {
        // There is no frame check here, so a parent can go on in the very frame its child ended.
        // Parents sit before their children in m_routines, so a deeper chain unwinds one level per
        // frame: if A awaits B and B awaits C, and C ends in the first pass of frame 10, B resumes
        // in frame 10 and A in frame 11 at the earliest.
        return r.handle.promise().wait == WaitKind::Child && r.handle.promise().child == 0;
      },
      realNow);
  RunInvokes();

  // 4. LateUpdate, tweens.
  RunHook(m_lateUpdate, Component::kLateUpdate);
  for (size_t i = 0; i < m_systems.size(); ++i)
    m_systems[i]->AfterLateUpdate();

  // 5. Render.
  for (size_t i = 0; i < m_systems.size(); ++i)
    m_systems[i]->Render();

  // 6. End of frame.
  RunCoroutines(
      [](const Routine& r, double) { return r.handle.promise().wait == WaitKind::EndOfFrame; },
      realNow);

  // 7. Destruction, then work deferred to the end of the frame (scene loads).
  RunDestroys();
  // Deferred calls may defer more, so this repeats until none are left. Each batch is moved out
  // first because a call may append to the member list, and what the batch destroyed is freed
  // before the next batch runs.
  while (!m_endOfFrameCalls.empty()) {
    auto calls = std::move(m_endOfFrameCalls);
    m_endOfFrameCalls.clear();
    for (auto& fn : calls)
      fn();
    RunDestroys();
  }
  CompactLists();
}

void Engine::RunFixedSteps() {
  // Scaled time is accumulated, so no steps run while time is held or the scale is 0. With a 0.02
  // s step, a 0.05 s frame runs two steps and carries 0.01 s over; the next 0.05 s frame then runs
  // three.
  m_fixedAccumulator += Time::s_deltaTime;
  const double frameTime = Time::s_time;
  const float frameDelta = Time::s_deltaTime;
  // A tiny tolerance so that 50 frames of 0.02 s make exactly 50 steps despite rounding.
  while (m_fixedAccumulator + 1e-7 >= Time::kFixedDeltaTime) {
    m_fixedAccumulator -= Time::kFixedDeltaTime;
    m_fixedTime += Time::kFixedDeltaTime;
    ++g_fixedStepCount;
    Time::s_inFixedStep = true;
    // During a step the shared time and delta show fixed time, so code called from here reads step
    // values. The frame's own values are put back after the loop.
    Time::s_time = m_fixedTime;
    Time::s_deltaTime = Time::kFixedDeltaTime;
    RunHook(m_fixedUpdate, Component::kFixedUpdate);
    for (size_t i = 0; i < m_systems.size(); ++i)
      m_systems[i]->FixedStep();
    RunCoroutines(
        [](const Routine& r, double) {
          // The counter rises before FixedUpdate runs. A sequence that starts waiting during step
          // 7 is stamped 7 and resumes in step 8, while one that has waited since the previous
          // Update is stamped 6 and resumes in step 7.
          return r.handle.promise().wait == WaitKind::FixedUpdate &&
                 r.suspendFixedStep < g_fixedStepCount;
        },
        0);
    Time::s_inFixedStep = false;
  }
  // The tolerance can let the last step take slightly more than was stored; the tiny debt is
  // dropped rather than carried over.
  if (m_fixedAccumulator < 0) m_fixedAccumulator = 0;
  Time::s_time = frameTime;
  Time::s_deltaTime = frameDelta;
}

void Engine::RunStarts() {
  // Taking the queue out first means components queued by a Start call wait for the next frame's
  // round.
  auto queue = std::move(m_startQueue);
  m_startQueue.clear();
  for (auto& ref : queue) {
    Component* c = ref.get();
    if (!c) continue;
    // Cleared even if Start is skipped below, so that a component found inactive can be queued
    // again when it is next enabled or activated.
    c->m_startQueued = false;
    if (c->m_started || !c->isActiveAndEnabled()) continue;
    c->m_started = true;
    // Joining the loops only after Start guarantees that no Update comes before it. The first
    // Update can follow in this same frame, but the fixed steps have already run, so FixedUpdate
    // begins in a later frame.
    c->Start();
    // Start may have destroyed it at once.
    if (ref.get()) AddToLoops(c);
  }
}

void Engine::RunHook(std::vector<Component*>& list, uint8_t bit) {
  // The count is fixed up front, so components appended during the pass get their first call in
  // the next one. Removal only nulls a slot, which keeps the index valid.
  const size_t n = list.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = list[i];
    if (!c) continue;
    // A component without this hook bit gives up its slot. m_inLoops stays set, so AddToLoops will
    // not put it back.
    if (!(c->m_hooks & bit)) {
      list[i] = nullptr;
      m_listsDirty = true;
      continue;
    }
    // Inactive components are skipped but keep their slot, so they continue without being added
    // again.
    if (!c->isActiveAndEnabled()) continue;
    switch (bit) {
      case Component::kUpdate:
        c->Update();
        break;
      case Component::kFixedUpdate:
        c->FixedUpdate();
        break;
      default:
        c->LateUpdate();
        break;
    }
    // The call may have destroyed the component at once; its slot is then already empty.
    if (list[i] && !(list[i]->m_hooks & bit)) {
      list[i] = nullptr;
      m_listsDirty = true;
    }
  }
}

void Engine::AddToLoops(Component* c) {
  if (c->m_inLoops) return;
  c->m_inLoops = true;
  if (c->m_hooks & Component::kUpdate) m_update.push_back(c);
  if (c->m_hooks & Component::kFixedUpdate) m_fixedUpdate.push_back(c);
  if (c->m_hooks & Component::kLateUpdate) m_lateUpdate.push_back(c);
}

void Engine::RemoveFromLoops(Component* c) {
  if (!c->m_inLoops) return;
  c->m_inLoops = false;
  for (auto* list : {&m_update, &m_fixedUpdate, &m_lateUpdate}) {
    auto it = std::find(list->begin(), list->end(), c);
    if (it != list->end()) *it = nullptr;
  }
  m_listsDirty = true;
}

void Engine::CompactLists() {
  if (m_listsDirty) {
    for (auto* list : {&m_update, &m_fixedUpdate, &m_lateUpdate})
      list->erase(std::remove(list->begin(), list->end(), nullptr), list->end());
    m_listsDirty = false;
  }
  // Freeing entries shifts the indices, so it waits until no pass or start is under way. Stopped
  // sequences therefore stay in the list for a while, marked finished.
  if (g_routinePassDepth == 0) {
    auto it = std::remove_if(m_routines.begin(), m_routines.end(), [](auto& r) {
      if (!r->finished || r->running) return false;
      if (r->handle) r->handle.destroy();
      return true;
    });
    m_routines.erase(it, m_routines.end());
  }
}

// --- Objects -------------------------------------------------------------------------------

void Engine::Register(GameObject* obj, std::unique_ptr<GameObject> owned) {
  // m_owned holds the object's lifetime and m_live is a list of plain pointers for walking. The
  // flag tells the destroy code that the object is still in both.
  obj->m_registered = true;
  m_owned.push_back(std::move(owned));
  m_live.push_back(obj);
}

// Wakes a subtree, parents before children. Each component gets Awake and then OnEnable before the
// next one on its object is looked at. The flags are set before each call, so a nested activation
// does not repeat it, and Start is only queued.
void Engine::Activate(GameObject* root) {
  std::vector<GameObject*> tree;
  CollectTree(root, tree);
  for (GameObject* o : tree) {
    if (!o->activeInHierarchy() || o->m_destroying) continue;
    // Awake may add components; walk by index.
    for (size_t i = 0; i < o->m_components.size(); ++i) {
      Component* c = o->m_components[i].get();
      // Shows after each callback whether the component destroyed itself; if it did, c must not be
      // touched again.
      Ref<Component> guard(c);
      if (!c->m_awoken) {
        c->m_awoken = true;
        c->Awake();
        if (!guard.get() || !o->activeInHierarchy()) break;
      }
      if (c->m_enabled && !c->m_onEnableCalled) {
        c->m_onEnableCalled = true;
        c->OnEnable();
        if (!guard.get()) break;
      }
      if (c->m_enabled && !c->m_started && !c->m_startQueued) {
        c->m_startQueued = true;
        m_startQueue.emplace_back(c);
      }
    }
  }
}

void Engine::OnComponentAdded(Component* c) {
  GameObject* o = c->m_gameObject;
  // On an inactive object nothing is called yet. m_awoken stays false, so Activate does this work
  // when the object becomes active.
  if (!o->activeInHierarchy()) return;
  Ref<Component> guard(c);
  c->m_awoken = true;
  c->Awake();
  if (!guard.get() || !o->activeInHierarchy()) return;
  if (c->m_enabled) {
    c->m_onEnableCalled = true;
    c->OnEnable();
    if (!guard.get()) return;
    if (!c->m_started && !c->m_startQueued) {
      c->m_startQueued = true;
      m_startQueue.emplace_back(c);
    }
  }
}

void Engine::OnComponentEnabledChanged(Component* c) {
  GameObject* o = c->m_gameObject;
  if (!o->activeInHierarchy()) return;
  if (c->m_enabled) {
    if (!c->m_awoken) {
      c->m_awoken = true;
      c->Awake();
    }
    if (!c->m_onEnableCalled) {
      c->m_onEnableCalled = true;
      c->OnEnable();
    }
    if (!c->m_started && !c->m_startQueued) {
      c->m_startQueued = true;
      m_startQueue.emplace_back(c);
    }
  } else if (c->m_onEnableCalled) {
    // OnDisable is sent only to match an earlier OnEnable. Disabling a component leaves its
    // sequences running; deactivating its object stops them.
    c->m_onEnableCalled = false;
    c->OnDisable();
  }
}

void Engine::OnObjectActiveChanged(GameObject* obj, bool wasActive) {
  if (wasActive) {
    // Everything under obj that was active is now inactive.
    std::vector<GameObject*> tree;
    CollectTree(obj, tree);
    for (GameObject* o : tree) {
      for (size_t i = 0; i < o->m_components.size(); ++i) {
        Component* c = o->m_components[i].get();
        if (c->m_onEnableCalled) {
          c->m_onEnableCalled = false;
          c->OnDisable();
        }
        StopAllCoroutines(c);
      }
    }
  } else {
    Activate(obj);
  }
}

void Engine::CollectTree(GameObject* obj, std::vector<GameObject*>& out) {
  // The object is listed before its descendants, so walking the result backwards visits children
  // before parents, which DestroyTree relies on.
  out.push_back(obj);
  for (size_t i = 0; i < obj->m_transform.m_children.size(); ++i)
    CollectTree(obj->m_transform.m_children[i]->m_owner, out);
}

// Only queues the object; RunDestroys frees it at the end of the frame. The m_destroying flag
// makes repeated requests for one object or component count once.
void Engine::MarkDestroy(Object* obj) {
  if (auto* go = dynamic_cast<GameObject*>(obj)) {
    if (go->m_destroying) return;
    go->m_destroying = true;
  } else if (auto* c = dynamic_cast<Component*>(obj)) {
    if (c->m_destroying) return;
    c->m_destroying = true;
  }
  m_destroyQueue.push_back(obj);
}

void Engine::ScheduleDestroy(Object* obj, float seconds) {
  // The due moment is in game time, so the countdown stands still while game time does.
  m_timedDestroys.push_back({Ref<Object>(obj), Time::timeAsDouble() + seconds});
}

void Engine::DestroyComponent(Component* c) {
  GameObject* o = c->m_gameObject;
  if (c->m_onEnableCalled) {
    c->m_onEnableCalled = false;
    c->OnDisable();
  }
  if (c->m_awoken) c->OnDestroy();
  StopAllCoroutines(c);
  CancelInvoke(c, {});
  RemoveFromLoops(c);
  auto& comps = o->m_components;
  auto it = std::find_if(comps.begin(), comps.end(), [c](auto& p) { return p.get() == c; });
  if (it != comps.end()) {
    // The component is moved out and its slot erased before it is freed, so the object's component
    // list is already consistent when the destructor runs.
    std::unique_ptr<Component> doomed = std::move(*it);
    comps.erase(it);
  }
}

// Works in phases over the whole subtree: mark everything, send OnDisable to all, send OnDestroy
// to all, unlink, then free. Callbacks therefore finish before any of the subtree's memory goes.
void Engine::DestroyTree(GameObject* root) {
  std::vector<GameObject*> tree;
  CollectTree(root, tree);
  for (GameObject* o : tree)
    o->m_destroying = true;
  // Tell every component first, so none sees a half-freed neighbour.
  for (GameObject* o : tree) {
    for (size_t i = 0; i < o->m_components.size(); ++i) {
      Component* c = o->m_components[i].get();
      c->m_destroying = true;
      if (c->m_onEnableCalled) {
        c->m_onEnableCalled = false;
        c->OnDisable();
      }
    }
  }
  for (GameObject* o : tree) {
    for (size_t i = 0; i < o->m_components.size(); ++i) {
      Component* c = o->m_components[i].get();
      if (c->m_awoken) {
        // Cleared before the call, so OnDestroy is not sent twice. A component that never woke
        // gets no OnDestroy.
        c->m_awoken = false;
        c->OnDestroy();
      }
      StopAllCoroutines(c);
      CancelInvoke(c, {});
      RemoveFromLoops(c);
    }
  }
  root->m_transform.SetParent(nullptr, true);
  for (GameObject* o : tree)
    o->m_registered = false;
  m_live.erase(
      std::remove_if(m_live.begin(), m_live.end(), [](GameObject* o) { return !o->m_registered; }),
      m_live.end());
  // Children before parents: a child's collider leaves its parent's body first.
  for (auto it = tree.rbegin(); it != tree.rend(); ++it) {
    GameObject* o = *it;
    for (auto& slot : m_owned) {
      if (slot.get() == o) {
        // Detach from the parent before freeing so the parent never holds a dangling child.
        if (Transform* p = o->m_transform.m_parent) {
          auto& sib = p->m_children;
          sib.erase(std::find(sib.begin(), sib.end(), &o->m_transform));
          o->m_transform.m_parent = nullptr;
        }
        // Only empties the slot. The callers of DestroyTree erase the null entries from m_owned
        // afterwards.
        slot.reset();
        break;
      }
    }
  }
}

void Engine::DestroyNow(Object* obj) {
  if (auto* go = dynamic_cast<GameObject*>(obj)) {
    if (!go->m_registered) return;
    DestroyTree(go);
  } else if (auto* c = dynamic_cast<Component*>(obj)) {
    DestroyComponent(c);
  }
  m_owned.erase(std::remove(m_owned.begin(), m_owned.end(), nullptr), m_owned.end());
}

void Engine::RunDestroys() {
  if (!m_timedDestroys.empty()) {
    const double now = Time::timeAsDouble();
    // Puts entries that are not yet due in front and the due ones behind, both in their old order.
    // At time 5, due times 7, 5, 6, 4 become 7, 6 and then 5, 4; the last two are queued and freed
    // in this same call.
    auto due = std::stable_partition(m_timedDestroys.begin(), m_timedDestroys.end(),
                                     [now](const TimedDestroy& d) { return d.due > now + 1e-9; });
    std::vector<TimedDestroy> fire(due, m_timedDestroys.end());
    m_timedDestroys.erase(due, m_timedDestroys.end());
    for (auto& d : fire)
      if (Object* o = d.target.get()) MarkDestroy(o);
  }
  m_destroying = true;
  // OnDisable and OnDestroy may queue further objects; these form the next batch and are handled
  // before this returns.
  while (!m_destroyQueue.empty()) {
    std::vector<Ref<Object>> batch = std::move(m_destroyQueue);
    m_destroyQueue.clear();
    for (auto& ref : batch) {
      // Resolves to nothing if an earlier entry already freed it, for example a child queued
      // together with its parent.
      Object* o = ref.get();
      if (!o) continue;
      if (auto* go = dynamic_cast<GameObject*>(o)) {
        if (go->m_registered) DestroyTree(go);
      } else if (auto* c = dynamic_cast<Component*>(o)) {
        DestroyComponent(c);
      }
    }
  }
  m_destroying = false;
  m_owned.erase(std::remove(m_owned.begin(), m_owned.end(), nullptr), m_owned.end());
}

void Engine::DestroyAll() {
  // Roots are collected first because DestroyTree edits m_live, and held as references because one
  // root's callbacks may destroy another.
  std::vector<Ref<GameObject>> roots;
  for (GameObject* o : m_live)
    if (!o->m_transform.parent()) roots.emplace_back(o);
  for (auto& r : roots)
    if (GameObject* o = r.get()) DestroyTree(o);
  m_owned.erase(std::remove(m_owned.begin(), m_owned.end(), nullptr), m_owned.end());
  m_destroyQueue.clear();
  m_timedDestroys.clear();
  m_startQueue.clear();
  CompactLists();
}

void Engine::SendApplicationPause(bool paused) {
  // Targets are gathered before any call, since a handler may add or destroy objects. Disabled
  // components on active objects are told as well.
  std::vector<Ref<Component>> targets;
  for (GameObject* o : m_live)
    if (o->activeInHierarchy())
      for (auto& c : o->m_components)
        targets.emplace_back(c.get());
  for (auto& t : targets)
    if (Component* c = t.get()) c->OnApplicationPause(paused);
}

// Unlike the pause message, this also reaches components on inactive objects.
void Engine::SendApplicationQuit() {
  std::vector<Ref<Component>> targets;
  for (GameObject* o : m_live)
    for (auto& c : o->m_components)
      targets.emplace_back(c.get());
  for (auto& t : targets)
    if (Component* c = t.get()) c->OnApplicationQuit();
}

// --- Sequences -------------------------------------------------------------------------------

CoroutineHandle Engine::StartCoroutine(Component* owner, Coroutine routine) {
  // From here the frame has no automatic owner: it must be either destroyed or stored in a
  // Routine. An empty coroutine gives 0.
  Coroutine::Handle h = routine.Release();
  if (!h) return 0;
  if (!owner || !owner->gameObject()->activeInHierarchy() || owner->m_gameObject->m_destroying) {
    // An inactive object cannot run sequences; nothing of this one ever runs.
    Debug::LogWarning("SCENE: coroutine not started: its object is inactive or destroyed");
    h.destroy();
    return 0;
  }
  auto r = std::make_unique<Routine>();
  r->id = m_nextRoutineId++;
  r->handle = h;
  r->owner = owner;
  r->ownerKey = owner;
  Routine* raw = r.get();
  m_routines.push_back(std::move(r));
  CoroutineHandle id = raw->id;
  // The sequence runs at once up to its first wait, before the caller has its handle, so the
  // returned id may belong to one that has already ended. The raised depth keeps the index valid
  // during that run.
  ++g_routinePassDepth;
  for (size_t i = 0; i < m_routines.size(); ++i)
    if (m_routines[i].get() == raw) {
      ResumeRoutine(i);
      break;
    }
  --g_routinePassDepth;
  return id;
}

// Runs one sequence to its next wait or its end, then stamps the wait, starts a nested sequence if
// one was handed over, and releases a parent that was waiting for this one.
void Engine::ResumeRoutine(size_t index) {
  Routine* r = m_routines[index].get();
  r->running = true;
  r->handle.resume();
  r->running = false;
  if (r->handle.done()) {
    r->finished = true;
  } else {
    auto& p = r->handle.promise();
    r->suspendFrame = Time::frameCount();
    r->suspendFixedStep = g_fixedStepCount;
    if (p.wait == WaitKind::Child && p.pendingChild) {
      // Wrapping the handle gives the child's frame an owner again, so it is freed if the
      // sequence's component is gone and it cannot be started.
      Coroutine child(std::exchange(p.pendingChild, {}));
      Component* owner = r->owner.get();
      p.child = owner ? StartCoroutine(owner, std::move(child)) : 0;
      // The child may have finished at once; the parent then resumes on the next pass.
      if (p.child) {
        // A child that ended inside StartCoroutine could not release this parent, because p.child
        // was not set yet. If child 6 never waits, p.child becomes 6 only after 6 has finished;
        // this scan finds no live 6 and sets it back to 0, without which the parent would wait
        // forever.
        bool alive = false;
        for (auto& other : m_routines)
          if (other->id == p.child && !other->finished) alive = true;
        if (!alive) p.child = 0;
      }
    }
  }
  if (r->finished) {
    // A parent waiting on this one may go on.
    for (auto& other : m_routines)
      if (!other->finished && other->handle && !other->handle.done() &&
          other->handle.promise().wait == WaitKind::Child && other->handle.promise().child == r->id)
        other->handle.promise().child = 0;
  }
}

void Engine::RunCoroutines(bool (*due)(const Routine&, double), double now) {
  ++g_routinePassDepth;
  // Sequences started during the pass are left out of it. Each one present is visited once, so a
  // sequence that waits for the end of the frame again is not resumed twice in one frame.
  const size_t n = m_routines.size();
  for (size_t i = 0; i < n; ++i) {
    Routine* r = m_routines[i].get();
    if (r->finished || r->running) continue;
    if (!r->owner.get()) {
      r->finished = true;
      continue;
    }
    if (!due(*r, now)) continue;
    ResumeRoutine(i);
  }
  --g_routinePassDepth;
  CompactLists();
}

// Takes effect only if the handle belongs to this owner. The frame is just marked, so a sequence
// that stops itself runs on to its next wait and is not resumed after that.
void Engine::StopCoroutine(Component* owner, CoroutineHandle handle) {
  for (auto& r : m_routines)
    if (r->id == handle && r->ownerKey == owner) {
      r->finished = true;
      // A nested child dies with its parent.
      if (!r->running && r->handle && !r->handle.done() &&
          r->handle.promise().wait == WaitKind::Child && r->handle.promise().child)
        StopCoroutine(owner, r->handle.promise().child);
    }
}

void Engine::StopAllCoroutines(const Component* owner) {
  // Nested sequences are started under the same owner as their parent, so this one comparison
  // catches them too.
  for (auto& r : m_routines)
    if (r->ownerKey == owner) r->finished = true;
}

size_t Engine::RunningCoroutines() const {
  size_t n = 0;
  for (auto& r : m_routines)
    if (!r->finished) ++n;
  return n;
}

// --- Delayed calls ---------------------------------------------------------------------------

void Engine::Invoke(Component* owner, std::string name, float delay, float repeat,
                    std::function<void()> fn) {
  // A negative delay counts as 0, and a repeat of 0 or less means a single call. The order number
  // is unique, so it both breaks ties and identifies the entry later.
  m_invokes.push_back({Ref<Component>(owner), owner, std::move(name),
                       Time::timeAsDouble() + std::max(0.0f, delay), repeat, std::move(fn),
                       m_invokeOrder++});
}

void Engine::CancelInvoke(const Component* owner, std::string_view name) {
  // An empty name matches all of the owner's calls. Entries are only flagged, because this may be
  // called from a delayed call while RunInvokes is still working through the list.
  for (auto& inv : m_invokes)
    if (inv.ownerKey == owner && (name.empty() || inv.name == name)) inv.cancelled = true;
}

bool Engine::IsInvoking(const Component* owner, std::string_view name) const {
  for (auto& inv : m_invokes)
    if (!inv.cancelled && inv.ownerKey == owner && (name.empty() || inv.name == name)) return true;
  return false;
}

// Checks only that the owner still exists, so calls also run while its object is inactive. Calls
// scheduled during the round wait for a later frame, even with no delay.
void Engine::RunInvokes() {
  if (m_invokes.empty()) return;
  const double now = Time::timeAsDouble();
  // Due calls run in order of due time, then of scheduling.
  std::vector<size_t> due;
  for (size_t i = 0; i < m_invokes.size(); ++i)
    if (!m_invokes[i].cancelled && m_invokes[i].due <= now + 1e-9) due.push_back(i);
  std::sort(due.begin(), due.end(), [this](size_t a, size_t b) {
    auto& x = m_invokes[a];
    auto& y = m_invokes[b];
    return x.due != y.due ? x.due < y.due : x.order < y.order;
  });
  std::vector<uint64_t> orders;
  for (size_t i : due)
    orders.push_back(m_invokes[i].order);
  for (uint64_t order : orders) {
    // Calls may schedule or cancel others: find ours again each time.
    auto it = std::find_if(m_invokes.begin(), m_invokes.end(),
                           [order](const Invocation& v) { return v.order == order; });
    if (it == m_invokes.end() || it->cancelled) continue;
    if (!it->owner.get()) {
      it->cancelled = true;
      continue;
    }
    // The function is copied because running it may add entries and move the storage that the
    // iterator points into. The entry is updated before the call, so the function can cancel its
    // own repeat.
    auto fn = it->fn;
    if (it->repeat > 0) {
      // Counting from the due time rather than from now avoids drift. An entry due at 1.0 with
      // repeat 0.5, first reached at 2.3, runs once and becomes due at 1.5, so it catches up by
      // one call per frame.
      it->due += it->repeat;
    } else {
      it->cancelled = true;
    }
    fn();
  }
  m_invokes.erase(std::remove_if(m_invokes.begin(), m_invokes.end(),
                                 [](const Invocation& v) { return v.cancelled || !v.owner.get(); }),
                  m_invokes.end());
}
