/*
 * Drives the engine through GameHarness, by frames or by seconds, and checks hook order, fixed
 * steps, coroutines, delayed calls, destruction, transforms and templates. Probe components append
 * "label:hook" to the shared g_events, and Take empties it, so each expectation covers just what
 * ran since the previous Take. The list outlives a single game, so the tests that read it clear it
 * first. Probe and Linker are registered because the JSON templates name them; the other
 * components are added directly by type.
 */
#include <gtest/gtest.h>

#include "platform/core/assets.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "support/harness.h"

namespace {
// Shared by the Probes of a test, so that the order of hooks across different objects can be
// compared.
std::vector<std::string> g_events;

// Records every hook it sees, and can spawn or destroy on cue.
class Probe : public Component {
 public:
  std::string label = "probe";
  // Compared with Time::frameCount(), which is 1 during the first game.Frame. The default of -1
  // leaves the cue off.
  int spawnOnUpdateFrame = -1;
  int destroyOnFixedFrame = -1;
  // A Ref and not a raw pointer, because it reads false once the object is gone and FixedUpdate
  // tests it before use.
  Ref<GameObject> victim;
  const Template* spawn = nullptr;
  bool watchEndOfFrame = false;

  // Only the label can be set from JSON. The other members are cues that the tests set in code.
  static void Bind(Binder<Probe>& b) { b.Field("label", &Probe::label); }

  void Log(const char* hook) { g_events.push_back(label + ":" + hook); }
  void Awake() override { Log("Awake"); }
  void OnEnable() override { Log("OnEnable"); }
  void OnDisable() override { Log("OnDisable"); }
  void Start() override {
    Log("Start");
    // Started from Start, the sequence already logs at the end of that same frame.
    if (watchEndOfFrame) StartCoroutine(EndOfFrames());
  }
  void FixedUpdate() override {
    Log("FixedUpdate");
    if (Time::frameCount() == destroyOnFixedFrame && victim) Destroy(victim.get());
  }
  void Update() override {
    Log("Update");
    if (Time::frameCount() == spawnOnUpdateFrame) Instantiate(spawn);
  }
  void LateUpdate() override { Log("LateUpdate"); }
  void OnDestroy() override { Log("OnDestroy"); }

  Coroutine EndOfFrames() {
    // The loop has no exit of its own: it logs once per frame for as long as the engine keeps
    // resuming it.
    for (;;) {
      co_await WaitForEndOfFrame{};
      Log("EndOfFrame");
    }
  }
};
REGISTER_COMPONENT(Probe);

std::vector<std::string> Take() {
  // Hands over the recorded events and leaves an empty list, so no hook is reported by two calls.
  return std::exchange(g_events, {});
}
}  // namespace

// Frame 1 spawns B from A's Update, frame 2 starts B, frame 3 destroys it from A's FixedUpdate,
// and frame 4 shows A running alone.
TEST(FrameOrder, HooksAcrossInstantiateInUpdateAndDestroyInFixedUpdate) {
  GameHarness game;
  g_events.clear();
  // The label comes from the template and is bound before Awake, so B's first event already reads
  // "B:Awake".
  const Template* b =
      TestTemplate(R"({"name": "B", "components": [{"type": "Probe", "label": "B"}]})");
  GameObject* a = GameObject::Create("A");
  auto* probe = a->AddComponent<Probe>();
  probe->label = "A";
  probe->spawn = b;
  probe->spawnOnUpdateFrame = 1;
  probe->destroyOnFixedFrame = 3;
  probe->watchEndOfFrame = true;
  // AddComponent on a live object wakes it at once; the label was set after Awake.
  EXPECT_EQ(Take(), (std::vector<std::string>{"probe:Awake", "probe:OnEnable"}));

  // Frames of exactly one fixed step each.
  game.Frame(0.02);
  // No fixed step runs in the first frame. B wakes inside A's Update, but its Start waits for the
  // next frame, so it gets no Update or LateUpdate here.
  EXPECT_EQ(Take(), (std::vector<std::string>{"A:Start", "A:Update", "B:Awake", "B:OnEnable",
                                              "A:LateUpdate", "A:EndOfFrame"}));
  // B can be looked up only now, since the frame above created it.
  probe->victim = GameObject::Find("B");
  ASSERT_TRUE(probe->victim);

  game.Frame(0.02);
  // B's Start falls between the fixed step and the first Update, so B has no FixedUpdate in this
  // frame.
  EXPECT_EQ(Take(), (std::vector<std::string>{"A:FixedUpdate", "B:Start", "A:Update", "B:Update",
                                              "A:LateUpdate", "B:LateUpdate", "A:EndOfFrame"}));

  game.Frame(0.02);
  // B is marked in A's FixedUpdate but lives, and runs, until the end of the frame.
  EXPECT_EQ(Take(), (std::vector<std::string>{"A:FixedUpdate", "B:FixedUpdate", "A:Update",
                                              "B:Update", "A:LateUpdate", "B:LateUpdate",
                                              "A:EndOfFrame", "B:OnDisable", "B:OnDestroy"}));
  EXPECT_FALSE(probe->victim);

  game.Frame(0.02);
  EXPECT_EQ(Take(), (std::vector<std::string>{"A:FixedUpdate", "A:Update", "A:LateUpdate",
                                              "A:EndOfFrame"}));
}

// Time that does not fill a 0.02 s step is carried over to the next frame, so the counts below
// depend on the frames before them.
TEST(FrameOrder, FixedStepsFollowAccumulatedGameTime) {
  GameHarness game;
  struct Counter : Component {
    int steps = 0;
    void FixedUpdate() override { ++steps; }
  };
  auto* c = GameObject::Create()->AddComponent<Counter>();
  game.Frame(1.0 / 60);  // Start only
  c->steps = 0;
  for (int i = 0; i < 60; ++i)
    game.Frame(1.0 / 60);
  // With the 1/60 s carried from the first frame the total is 61/60 s, or 50.8 steps: 50 run and
  // 1/60 s is left again.
  EXPECT_EQ(c->steps, 50);  // one second of 0.02 s steps
  c->steps = 0;
  game.Frame(5.0);          // a stall: capped at a third of a second
  // That makes 0.35 s, or 17.5 steps, of which 17 run. Without the cap the stall alone would give
  // 250.
  EXPECT_EQ(c->steps, 17);  // 1/3 s plus the 1/60 s left over from the first frame
  Time::SetTimeScale(0);
  c->steps = 0;
  game.Frames(30);
  // At time scale zero no game time is added, so the remainder of 0.01 s cannot grow into a step.
  EXPECT_EQ(c->steps, 0);
}

namespace {
// Each sequence sets its flag after its wait, so the flag tells whether the sequence got past the
// co_await.
class Waiter : public Component {
 public:
  bool gameDone = false, realDone = false, resumed = false, childDone = false, parentDone = false;
  Coroutine Game() {
    co_await WaitForSeconds{1};
    gameDone = true;
  }
  Coroutine Real() {
    co_await WaitForSecondsRealtime{1};
    realDone = true;
  }
  Coroutine Long() {
    co_await WaitForSeconds{0.5f};
    resumed = true;
  }
  Coroutine Child() {
    co_await WaitForSeconds{0.3f};
    childDone = true;
  }
  Coroutine Parent() {
    co_await Child();
    // Copies childDone instead of storing true, so parentDone also proves that the child had
    // finished before the parent went on.
    parentDone = childDone;
  }
};
}  // namespace

TEST(Coroutines, GameTimeWaitFreezesAtTimeScaleZeroWhileRealTimeRunsOn) {
  GameHarness game;
  auto* w = GameObject::Create()->AddComponent<Waiter>();
  w->StartCoroutine(w->Game());
  w->StartCoroutine(w->Real());
  Time::SetTimeScale(0);
  // Two real seconds are enough for the one-second real-time wait, while the game clock stands
  // still.
  game.Seconds(2);
  EXPECT_TRUE(w->realDone);
  EXPECT_FALSE(w->gameDone);
  Time::SetTimeScale(1);
  // The frozen seconds must not count: 0.9 s of game time is still short of 1 s, and the next 0.15
  // s brings it to 1.05 s.
  game.Seconds(0.9);
  EXPECT_FALSE(w->gameDone);
  game.Seconds(0.15);
  EXPECT_TRUE(w->gameDone);
}

TEST(Coroutines, SequenceNeverResumesOnceItsOwnerIsDestroyedOrDeactivated) {
  GameHarness game;
  GameObject* doomed = GameObject::Create();
  auto* w1 = doomed->AddComponent<Waiter>();
  // w1 dangles once its object is destroyed, so the test asks the Ref. w2 stays valid because its
  // object is only deactivated.
  Ref<Waiter> ref1 = w1;
  w1->StartCoroutine(w1->Long());
  GameObject* hidden = GameObject::Create();
  auto* w2 = hidden->AddComponent<Waiter>();
  w2->StartCoroutine(w2->Long());
  // Both sequences are now 0.2 s into a wait of 0.5 s, so they are interrupted midway.
  game.Seconds(0.2);
  Destroy(doomed);
  hidden->SetActive(false);
  game.Seconds(1);
  EXPECT_FALSE(ref1);
  EXPECT_FALSE(w2->resumed);
  // Deactivation ends a sequence instead of pausing it: switching the object on again does not
  // bring it back.
  hidden->SetActive(true);
  game.Seconds(1);
  EXPECT_FALSE(w2->resumed);
  // Shows that both sequences were dropped and not left waiting forever.
  EXPECT_EQ(game.engine().RunningCoroutines(), 0u);
}

TEST(Coroutines, NestedSequenceRunsToItsEndBeforeTheParentGoesOn) {
  GameHarness game;
  auto* w = GameObject::Create()->AddComponent<Waiter>();
  w->StartCoroutine(w->Parent());
  // The child waits 0.3 s, so it is still waiting at 0.2 s and done by 0.4 s, with the parent
  // resumed in the same span.
  game.Seconds(0.2);
  EXPECT_FALSE(w->childDone);
  game.Seconds(0.2);
  EXPECT_TRUE(w->childDone);
  EXPECT_TRUE(w->parentDone);
}

TEST(Coroutines, StopCoroutineAndWaitUntil) {
  GameHarness game;
  struct Gate : Component {
    bool open = false, passed = false, stoppedRan = false;
    Coroutine Wait() {
      // The condition is read again on later frames, so it captures this and sees the change to
      // open.
      co_await WaitUntil{[this] { return open; }};
      passed = true;
    }
    Coroutine Stopped() {
      co_await NextFrame{};
      stoppedRan = true;
    }
  };
  auto* g = GameObject::Create()->AddComponent<Gate>();
  g->StartCoroutine(g->Wait());
  CoroutineHandle h = g->StartCoroutine(g->Stopped());
  // Stopped before a frame has run. Otherwise NextFrame would resume it within the five frames
  // below.
  g->StopCoroutine(h);
  game.Frames(5);
  EXPECT_FALSE(g->passed);
  EXPECT_FALSE(g->stoppedRan);
  g->open = true;
  // One frame is enough for the wait to notice that the gate is open.
  game.Frame();
  EXPECT_TRUE(g->passed);
}

// Game time stands at 0.3 s when the clock is frozen and reaches 0.65 s at the end, just past the
// 0.6 s delays.
TEST(Invoke, NamedDelayedCallsRunInGameTimeAndCanBeCancelled) {
  GameHarness game;
  struct C : Component {};
  auto* c = GameObject::Create()->AddComponent<C>();
  int boom = 0, other = 0, repeats = 0;
  c->Invoke("noboom", 0.6f, [&] { ++boom; });
  c->Invoke("other", 0.6f, [&] { ++other; });
  c->InvokeRepeating("tick", 0.1f, 0.25f, [&] { ++repeats; });
  EXPECT_TRUE(c->IsInvoking("noboom"));
  game.Seconds(0.3);
  // Cancelling goes by name, so "noboom" and "tick" keep running.
  c->CancelInvoke("other");
  EXPECT_FALSE(c->IsInvoking("other"));
  Time::SetTimeScale(0);
  game.Seconds(1);
  EXPECT_EQ(boom, 0);
  Time::SetTimeScale(1);
  game.Seconds(0.35);
  EXPECT_EQ(boom, 1);
  EXPECT_EQ(other, 0);
  // A call that has fired no longer counts as pending.
  EXPECT_FALSE(c->IsInvoking("noboom"));
  EXPECT_EQ(repeats, 3);  // at 0.1, 0.35 and 0.6
}

TEST(Destroy, ObjectIsFoundUntilTheEndOfTheFrameAndItsHandleReadsNullAfter) {
  GameHarness game;
  struct Killer : Component {
    Ref<GameObject> target;
    bool foundLate = false;
    void Update() override {
      // Runs before LateUpdate in the same frame, so foundLate tells whether a destroyed object
      // can still be found by name.
      if (target) Destroy(target.get());
    }
    void LateUpdate() override { foundLate = GameObject::Find("Target") != nullptr; }
  };
  GameObject* target = GameObject::Create("Target");
  GameObject* child = GameObject::Create("Child");
  child->transform()->SetParent(target->transform());
  auto* k = GameObject::Create("Killer")->AddComponent<Killer>();
  k->target = target;
  // The raw pointers dangle after the frame, so the checks below go through these handles.
  Ref<GameObject> targetRef = target, childRef = child;
  game.Frame();
  EXPECT_TRUE(k->foundLate);
  EXPECT_FALSE(targetRef);
  EXPECT_FALSE(childRef);  // children go with their parent
  EXPECT_EQ(GameObject::Find("Target"), nullptr);
  EXPECT_EQ(GameObject::Find("Child"), nullptr);
}

TEST(Destroy, QueuedObjectsDestroyedAtOnceBeforeTheQueueRunsAreSkipped) {
  // A scene swap destroys every root at once; a Destroy() asked for earlier in the same frame
  // (of an object or one of its components) must not reach the freed object at the frame's end.
  GameHarness game;
  GameObject* root = GameObject::Create("Root");
  auto* probe = root->AddComponent<Probe>();
  // Queues the component and then its object. DestroyImmediate frees both, which leaves two stale
  // entries for the end of the frame.
  Destroy(probe);
  Destroy(root);
  DestroyImmediate(root);
  game.Frame();
  EXPECT_EQ(GameObject::Find("Root"), nullptr);
}

TEST(Destroy, DelayedDestroyWaitsGameTime) {
  GameHarness game;
  Ref<GameObject> o = GameObject::Create("Later");
  Destroy(o.get(), 0.5f);
  // 0.45 s is short of the 0.5 s delay, and the next 0.1 s passes it.
  game.Seconds(0.45);
  EXPECT_TRUE(o);
  game.Seconds(0.1);
  EXPECT_FALSE(o);
}

// The parent sits at (2, 1), turned by 90 degrees and scaled by 2, so a mistake in any one of the
// three shows up in the results.
TEST(Transform, SetParentKeepsOrKeepsNotTheWorldPose) {
  GameHarness game;
  GameObject* parent = GameObject::Create("P");
  parent->transform()->SetPosition({2, 1});
  parent->transform()->SetLocalEulerZ(90);
  parent->transform()->SetLocalScale({2, 2, 1});
  GameObject* a = GameObject::Create("A");
  a->transform()->SetPosition({3, 1});
  // With true the world pose stays and the local values are worked out again to match the new
  // parent.
  a->transform()->SetParent(parent->transform(), true);
  EXPECT_NEAR(a->transform()->position().x, 3, 1e-5);
  EXPECT_NEAR(a->transform()->position().y, 1, 1e-5);
  EXPECT_NEAR(a->transform()->eulerZ(), 0, 1e-4);
  EXPECT_NEAR(a->transform()->localPosition().y, -0.5, 1e-5);  // (1, 0) world = 0.5 down in P
  // The parent doubles its children, so a local scale of 0.5 keeps the world size at 1.
  EXPECT_NEAR(a->transform()->localScale().x, 0.5, 1e-5);

  GameObject* b = GameObject::Create("B");
  b->transform()->SetLocalPosition({1, 0});
  // With false the local values stay and the world pose changes: (1, 0) scaled by 2 is (2, 0),
  // turned by 90 degrees is (0, 2), and moved by (2, 1) is (2, 3).
  b->transform()->SetParent(parent->transform(), false);
  EXPECT_NEAR(b->transform()->position().x, 2, 1e-5);
  EXPECT_NEAR(b->transform()->position().y, 3, 1e-5);
  // Children are kept in the order they were attached, so A has index 0 and B index 1.
  EXPECT_EQ(parent->transform()->GetChild(1), b->transform());
  EXPECT_EQ(parent->transform()->Find("B"), b->transform());
  EXPECT_EQ(b->transform()->GetSiblingIndex(), 1);
}

TEST(Lifecycle, InactiveObjectsWakeOnFirstActivation) {
  GameHarness game;
  g_events.clear();
  const Template* t = TestTemplate(R"({"name": "Root", "children": [
      {"name": "Off", "active": false, "components": [{"type": "Probe", "label": "off"}]}]})");
  GameObject* root = Instantiate(t);
  game.Frame();
  // A component on an object that begins inactive gets no hook at all, not even Awake.
  EXPECT_TRUE(Take().empty());
  GameObject* off = root->transform()->Find("Off")->gameObject();
  EXPECT_FALSE(off->activeInHierarchy());
  off->SetActive(true);
  // Awake and OnEnable run inside SetActive itself, with no frame in between.
  EXPECT_EQ(Take(), (std::vector<std::string>{"off:Awake", "off:OnEnable"}));
  root->SetActive(false);
  // The child was switched on, but an inactive parent makes it inactive in the hierarchy and sends
  // it OnDisable.
  EXPECT_FALSE(off->activeInHierarchy());
  EXPECT_EQ(Take(), (std::vector<std::string>{"off:OnDisable"}));
}

namespace {
// Holds one field for each kind of value the binder is tested with: an object, a component on an
// object, a list, a colour and a template.
class Linker : public Component {
 public:
  Ref<GameObject> head;
  Ref<Probe> probe;
  std::vector<int> numbers;
  Color tint;
  const Template* spawn = nullptr;
  static void Bind(Binder<Linker>& b) {
    b.Field("head", &Linker::head);
    b.Field("probe", &Linker::probe);
    b.Field("numbers", &Linker::numbers);
    b.Field("tint", &Linker::tint);
    b.Field("spawn", &Linker::spawn);
  }
};
REGISTER_COMPONENT(Linker);
}  // namespace

TEST(Templates, FieldsAndReferencesAreBoundOnInstantiate) {
  GameHarness game;
  const Template* t = TestTemplate(R"({"name": "Enemy", "tag": "Eliminate", "layer": 13,
      "components": [{"type": "Linker", "head": "Body/Head", "probe": "Body", "numbers": [1, 2],
                      "tint": "#ff000080", "spawn": {"name": "Puff"}}],
      "children": [{"name": "Body", "components": [{"type": "Probe", "label": "body"}],
                    "children": [{"name": "Head"}]}]})");
  // The position and angle passed here apply to the new root, as the checks on e1 show.
  GameObject* e1 = Instantiate(t, Vector3{1, 2}, 30);
  GameObject* e2 = Instantiate(t);
  auto* l1 = e1->GetComponent<Linker>();
  ASSERT_NE(l1, nullptr);
  EXPECT_EQ(e1->tag, "Eliminate");
  EXPECT_EQ(e1->layer(), 13);
  // The path is followed from the root of the instance, so "Body/Head" leaves out the root's own
  // name.
  EXPECT_EQ(l1->head.get(), e1->transform()->Find("Body/Head")->gameObject());
  EXPECT_EQ(l1->probe->label, "body");
  EXPECT_EQ(l1->numbers, (std::vector<int>{1, 2}));
  // The last two hex digits of the colour are its alpha: 80 is 128, giving 128/255 or about 0.5.
  EXPECT_NEAR(l1->tint.a, 128 / 255.0f, 1e-6);
  ASSERT_NE(l1->spawn, nullptr);
  // An object written inline in JSON becomes a template of its own, here with the root name
  // "Puff".
  EXPECT_EQ(l1->spawn->root().name, "Puff");
  EXPECT_FLOAT_EQ(e1->transform()->position().x, 1);
  EXPECT_FLOAT_EQ(e1->transform()->eulerZ(), 30);
  // Each instance resolves references inside itself.
  EXPECT_EQ(e2->GetComponent<Linker>()->head.get(),
            e2->transform()->Find("Body/Head")->gameObject());
}

TEST(Templates, LoadErrorsNameTheFileAndTheJsonPath) {
  GameHarness game;
  struct Case {
    const char* json;
    const char* expected;
  };
  // The paths count from zero, so /children/1/components/0/head is the field "head" in the first
  // component of the second child.
  const Case cases[] = {
      {R"({"components": [{"type": "Drum"}]})",
       "test.json: /components/0/type: unknown component 'Drum'"},
      {R"({"components": [{"type": "Probe", "lable": "x"}]})",
       "test.json: /components/0/lable: unknown field 'lable'"},
      {R"({"components": [{"type": "Probe", "label": 3}]})",
       "test.json: /components/0/label: expected a string"},
      {R"({"children": [{}, {"components": [{"type": "Linker", "head": "Nope"}]}]})",
       "test.json: /children/1/components/0/head: reference 'Nope' leads to no object"},
      {R"({"components": [{"type": "Linker", "probe": ""}]})",
       "/components/0/probe: object '' has no component"},
      {R"({"components": [{"type": "Linker", "spawn": "NoSuchTemplate"}]})",
       "/components/0/spawn: template 'NoSuchTemplate' did not load: ASSETS: "
       "templates/NoSuchTemplate.json: missing asset"},
      {R"({"components": [{"type": "Linker", "numbers": [1, "2"]}]})",
       "/components/0/numbers/1: expected an integer"},
      {R"({"components": [{"type": "Linker", "tint": "red"}]})",
       "/components/0/tint: expected a colour"},
      {R"({"layer": 40})", "test.json: /layer: expected a layer number 0..31"},
      {R"({"position": [1]})", "test.json: /position: expected an array of 2 to 3 numbers"},
      {R"({"colour": 1})", "test.json: /colour: unknown key 'colour'"},
      {R"({"children": [{"components": [{"speed": 1}]}]})",
       "/children/0/components/0: a component needs a \"type\" string"},
  };
  for (const Case& c : cases) {
    std::string error = TemplateError(c.json);
    // Looks for the expected text anywhere in the error, so some cases leave out the file name in
    // front.
    EXPECT_NE(error.find(c.expected), std::string::npos) << c.json << "\n  gave: " << error;
  }
}

TEST(Templates, MalformedAndMissingTemplateFilesAreClearErrors) {
  GameHarness game;
  std::string error;
  // TryLoadTemplate reports through the error string, while Instantiate with no template logs and
  // returns null.
  EXPECT_EQ(Assets::TryLoadTemplate("DoesNotExist", error), nullptr);
  EXPECT_NE(error.find("templates/DoesNotExist.json: missing asset"), std::string::npos) << error;
  LogCapture log;
  EXPECT_EQ(Instantiate(nullptr), nullptr);
  EXPECT_TRUE(log.Contains("Instantiate called with no template"));
}
