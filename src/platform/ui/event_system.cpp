/*
 * Turns pointer input into handler calls on interface objects, one event at a time. BeginFrame
 * polls the device first and then replays the fed events; both go through Process, which raycasts
 * afresh, updates the shared m_data and dispatches by kind. Hover compares m_hovered with the new
 * ancestor chain, while m_held and the references in m_data carry a press from Down through Move
 * to Up. Objects remembered between events are held as Ref, because handlers may destroy them.
 * EventTrigger is a component at the receiving end that forwards such calls to its listed
 * callbacks.
 */
#include "platform/ui/event_system.h"

#include <algorithm>

#include "platform/render/screen.h"
#include "platform/ui/input.h"
#include "platform/ui/ui_canvas.h"

namespace {
template <class I>
bool HasHandler(GameObject* o) {
  for (auto& c : o->components())
    if (c->isActiveAndEnabled() && !c->IsDestroying() && dynamic_cast<I*>(c.get())) return true;
  return false;
}

/// The object itself or its nearest ancestor with an enabled component taking I.
template <class I>
GameObject* GetEventHandler(GameObject* o) {
  for (Transform* t = o ? o->transform() : nullptr; t; t = t->parent())
    if (HasHandler<I>(t->gameObject())) return t->gameObject();
  return nullptr;
}

/// Calls `call` on every enabled component of `o` taking I; false when there was none.
template <class I, class F>
bool Execute(GameObject* o, F call) {
  if (!o) return false;
  // Handles first: a handler may add, remove or destroy components.
  std::vector<Ref<Component>> targets;
  // Disabled components are collected too: the enabled test comes just before each call, so a
  // handler switched off by an earlier one is skipped.
  for (auto& c : o->components())
    if (dynamic_cast<I*>(c.get())) targets.emplace_back(c.get());
  bool any = false;
  for (auto& ref : targets) {
    Component* c = ref.get();
    if (!c || !c->isActiveAndEnabled() || c->IsDestroying()) continue;
    any = true;
    call(*dynamic_cast<I*>(c));
  }
  return any;
}

template <class I, class F>
GameObject* ExecuteHierarchy(GameObject* start, F call) {
  // The object found is returned so that Down can record it as the press.
  GameObject* target = GetEventHandler<I>(start);
  if (target) Execute<I>(target, call);
  return target;
}
}  // namespace

EventSystem& EventSystem::current() {
  return Engine::Get().GetSystem<EventSystem>();
}

bool EventSystem::IsPointerOverGameObject() {
  Engine* engine = Engine::Current();
  if (!engine) return false;
  EventSystem* es = engine->FindSystem<EventSystem>();
  if (!es) return false;
  // Computed at most once a frame: the answer then holds until the next BeginFrame, even if the
  // interface moves meanwhile.
  if (es->m_overUiStale) {
    es->m_overUi = es->m_seen && es->Raycast(es->m_data.position) != nullptr;
    es->m_overUiStale = false;
  }
  return es->m_overUi;
}

void EventSystem::AddCanvas(Canvas* c) {
  if (std::find(m_canvases.begin(), m_canvases.end(), c) == m_canvases.end())
    m_canvases.push_back(c);
}

void EventSystem::RemoveCanvas(Canvas* c) {
  std::erase(m_canvases, c);
}

void EventSystem::PointerDown(Vector2 point) {
  m_fed.push_back({Kind::Down, point});
}
void EventSystem::PointerMove(Vector2 point) {
  m_fed.push_back({Kind::Move, point});
}
void EventSystem::PointerUp(Vector2 point) {
  m_fed.push_back({Kind::Up, point});
}

std::vector<RaycastResult> EventSystem::RaycastAll(Vector2 point) const {
  std::vector<Canvas*> order;
  for (Canvas* c : m_canvases)
    if (c->isActiveAndEnabled() && !c->IsDestroying() && c->isRootCanvas()) order.push_back(c);
  // Topmost first: the reverse of the drawing order.
  std::sort(order.begin(), order.end(), [](const Canvas* a, const Canvas* b) {
    // Layer outranks order: a canvas on layer 1 with order 0 comes before one on layer 0 with
    // order 50. Full ties go to the larger enableOrder.
    if (a->sortingLayer != b->sortingLayer) return a->sortingLayer > b->sortingLayer;
    if (a->sortingOrder != b->sortingOrder) return a->sortingOrder > b->sortingOrder;
    return a->enableOrder() > b->enableOrder();
  });
  std::vector<RaycastResult> out;
  const Float2 p{point.x, point.y};
  for (Canvas* canvas : order) {
    std::vector<RaycastResult> hits;
    canvas->Walk([&](const Canvas::Element& e) {
      if (!e.clip.Contains(point)) return false;  // masks below only shrink the clip
      if (!e.blocksRaycasts) return true;
      for (auto& c : e.object->components()) {
        auto* g = dynamic_cast<Graphic*>(c.get());
        if (!g || !g->enabled() || !g->raycastTarget) continue;
        // An element scaled to zero has no inverse transform and covers no point.
        if (e.localToScreen.Determinant() == 0) continue;
        const Float2 local = e.localToScreen.Inverse().Apply(p);
        if (e.rect.Contains({local.x, local.y})) {
          hits.push_back({e.object, canvas});
          // One hit per object, however many of its graphics contain the point.
          break;
        }
      }
      return true;
    });
    // Hits were gathered in drawing order, so A, B, C is appended as C, B, A to put the last drawn
    // first.
    out.insert(out.end(), hits.rbegin(), hits.rend());
    if (canvas->modal) {
      // Nothing behind it takes the pointer: off its own elements, the point lands on the
      // canvas itself, which takes no event.
      if (hits.empty()) out.push_back({canvas->gameObject(), canvas});
      break;
    }
  }
  return out;
}

GameObject* EventSystem::Raycast(Vector2 point) const {
  auto hits = RaycastAll(point);
  return hits.empty() ? nullptr : hits.front().gameObject;
}

void EventSystem::BeginFrame() {
  PollInput();
  // The list is taken out before processing, so an event fed by a handler waits for the next frame
  // instead of growing the list being walked.
  auto fed = std::move(m_fed);
  m_fed.clear();
  for (const Fed& f : fed)
    Process(f.kind, f.point);
  // Walking every canvas costs more than the rest of a quiet frame, and the answer is asked
  // for mostly while a finger is down. Then it is taken here, before any Update can move the
  // UI under the finger; otherwise only when someone asks.
  m_overUiStale = true;
  if (Input::touchCount() > 0 || Input::GetMouseButton(0) || Input::GetMouseButtonUp(0))
    IsPointerOverGameObject();
}

void EventSystem::OnSceneUnloaded() {
  // m_held is left as it is: a finger still down ends with an Up that finds no press, click or
  // drag.
  m_hovered.clear();
  m_data.pointerEnter.reset();
  m_data.pointerPress.reset();
  m_data.rawPointerPress.reset();
  m_data.pointerDrag.reset();
  m_data.dragging = false;
  m_data.eligibleForClick = false;
}

void EventSystem::PollInput() {
  const Vector3 mouse = Input::mousePosition();
  const Vector2 p = Screen::ScreenToReference({mouse.x, mouse.y});
  const bool moved = !(p == m_lastInputPoint);
  m_lastInputPoint = p;
  // A Down carries its own position, so it replaces the Move. Without the button, mouse movement
  // counts only while nothing is held, which keeps the idle mouse from dragging a press that was
  // fed in.
  if (Input::GetMouseButtonDown(0)) {
    Process(Kind::Down, p);
  } else if (moved && (Input::GetMouseButton(0) || !m_held)) {
    Process(Kind::Move, p);
  }
  // Tested separately from the Down, so a tap that begins and ends within one frame still gives
  // both events in order.
  if (Input::GetMouseButtonUp(0)) Process(Kind::Up, p);
}

void EventSystem::Hover(GameObject* hit) {
  std::vector<GameObject*> chain;
  for (Transform* t = hit ? hit->transform() : nullptr; t; t = t->parent())
    chain.push_back(t->gameObject());
  auto inChain = [&](GameObject* o) {
    return std::find(chain.begin(), chain.end(), o) != chain.end();
  };
  // Exits, deepest first, for what the pointer left.
  std::vector<Ref<GameObject>> old = std::move(m_hovered);
  m_hovered.clear();
  for (auto& ref : old) {
    GameObject* o = ref.get();
    // Going from one button to its sibling in a panel exits the first button only, as the panel is
    // in both chains.
    if (o && !inChain(o))
      Execute<IPointerExitHandler>(o, [&](IPointerExitHandler& h) { h.OnPointerExit(m_data); });
  }
  // Enters for what it newly entered.
  auto wasHovered = [&](GameObject* o) {
    for (auto& ref : old)
      if (ref.get() == o) return true;
    return false;
  };
  std::vector<Ref<GameObject>> chainRefs(chain.begin(), chain.end());
  for (auto& ref : chainRefs) {
    GameObject* o = ref.get();
    if (o && !wasHovered(o))
      Execute<IPointerEnterHandler>(o, [&](IPointerEnterHandler& h) { h.OnPointerEnter(m_data); });
  }
  m_hovered = std::move(chainRefs);
}

void EventSystem::Process(Kind kind, Vector2 point) {
  // A second Down first ends the running press at its last position, so that press still gets its
  // PointerUp.
  if (kind == Kind::Down && m_held) Process(Kind::Up, m_data.position);
  // A release at a new place first runs as a Move. With the default threshold, Down at (100,100)
  // and Up at (150,100) therefore still begins a drag, sends one Drag and then ends it.
  if (kind == Kind::Up && m_held && !(point == m_data.position)) Process(Kind::Move, point);
  m_seen = true;
  m_data.delta = kind == Kind::Down ? Vector2{} : point - m_data.position;
  m_data.position = point;
  m_data.used = false;
  GameObject* hit = Raycast(point);
  m_data.pointerEnter = hit;

  switch (kind) {
    case Kind::Down: {
      Hover(hit);
      m_data.pressPosition = point;
      m_data.eligibleForClick = true;
      m_data.dragging = false;
      m_data.clickTime = Time::realtimeSinceStartup();
      m_data.clickCount = 1;
      m_data.rawPointerPress = hit;
      m_data.pointerPress = nullptr;
      // The drag target is settled at the press and kept until release, even when the pointer
      // leaves it.
      m_data.pointerDrag = GetEventHandler<IDragHandler>(hit);
      m_held = true;
      GameObject* press = ExecuteHierarchy<IPointerDownHandler>(
          hit, [&](IPointerDownHandler& h) { h.OnPointerDown(m_data); });
      // Lets an object that takes clicks but not PointerDown be pressed and clicked.
      if (!press) press = GetEventHandler<IPointerClickHandler>(hit);
      m_data.pointerPress = press;
      Execute<IInitializePotentialDragHandler>(
          m_data.pointerDrag.get(),
          [&](IInitializePotentialDragHandler& h) { h.OnInitializePotentialDrag(m_data); });
      break;
    }
    case Kind::Move: {
      Hover(hit);
      if (!m_held) break;
      GameObject* drag = m_data.pointerDrag.get();
      if (!drag) break;
      // At the default threshold of 10, a press at (100,100) moved to (106,108) is exactly 10 away
      // and begins the drag.
      if (!m_data.dragging &&
          Vector2::Distance(point, m_data.pressPosition) >= pixelDragThreshold) {
        m_data.dragging = true;
        Execute<IBeginDragHandler>(drag, [&](IBeginDragHandler& h) { h.OnBeginDrag(m_data); });
        GameObject* press = m_data.pointerPress.get();
        // When one object is both press and drag target it keeps its press, so releasing over it
        // still clicks after a drag.
        if (press && press != drag) {
          Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(m_data); });
          m_data.eligibleForClick = false;
          m_data.pointerPress = nullptr;
          m_data.rawPointerPress = nullptr;
        }
      }
      // The move that begins a drag also sends the first Drag. The target is read again because
      // the handlers above may have destroyed it.
      if (m_data.dragging && m_data.pointerDrag)
        Execute<IDragHandler>(m_data.pointerDrag.get(), [&](IDragHandler& h) { h.OnDrag(m_data); });
      break;
    }
    case Kind::Up: {
      if (!m_held) break;
      // Cleared before the handlers run, so pointerHeld() is already false inside them.
      m_held = false;
      GameObject* press = m_data.pointerPress.get();
      Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(m_data); });
      // If the press took PointerDown but only its parent takes clicks, the click target is the
      // parent, which differs from the press, and nothing is clicked.
      if (press && m_data.eligibleForClick && GetEventHandler<IPointerClickHandler>(hit) == press)
        Execute<IPointerClickHandler>(press,
                                      [&](IPointerClickHandler& h) { h.OnPointerClick(m_data); });
      // EndDrag comes after the click, so a click handler still sees `dragging` true when the
      // press was also a drag.
      if (m_data.dragging && m_data.pointerDrag)
        Execute<IEndDragHandler>(m_data.pointerDrag.get(),
                                 [&](IEndDragHandler& h) { h.OnEndDrag(m_data); });
      m_data.dragging = false;
      m_data.eligibleForClick = false;
      m_data.pointerPress = nullptr;
      m_data.rawPointerPress = nullptr;
      m_data.pointerDrag = nullptr;
      break;
    }
  }
}

// --- EventTrigger --------------------------------------------------------------------------

void EventTrigger::AddListener(EventTriggerType type, std::function<void(PointerEventData&)> fn) {
  Entry e;
  e.eventID = type;
  e.callback.AddListener(std::move(fn));
  triggers.push_back(std::move(e));
}

void EventTrigger::Raise(EventTriggerType type, PointerEventData& data) {
  // The count is fixed at the start, so entries added by a callback wait for the next event; the
  // second bound covers entries removed meanwhile.
  const size_t n = triggers.size();
  for (size_t i = 0; i < n && i < triggers.size(); ++i) {
    if (triggers[i].eventID != type) continue;
    // A copy: a callback may add entries and move the list.
    auto callback = triggers[i].callback;
    callback.Invoke(data);
  }
}

void EventTrigger::Bind(Binder<EventTrigger>& b) {
  b.Field("triggers", &EventTrigger::triggers);
  BindEnabledField(b);
}
REGISTER_COMPONENT(EventTrigger);
