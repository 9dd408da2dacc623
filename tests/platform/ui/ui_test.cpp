/*
 * Checks the canvas interface: layout, pointer events, buttons, toggles, scrolling, image fills,
 * template loading and drawn pixels. Most tests create a GameHarness, spawn an object tree from
 * template JSON, send pointer events to the current EventSystem and step frames, then look at
 * component state or at what listeners recorded. Image fill tests skip the screen and measure the
 * triangles an Image appends to a batch. The pixel tests attach a headless device through
 * ScreenShot, which needs the game's engine to exist first. Positions are in a 1280 by 720 space
 * with y growing downwards.
 */
#include "platform/ui/ui.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/anim/animation.h"
#include "platform/core/log.h"
#include "platform/render/render_device.h"
#include "platform/render/render_system.h"
#include "support/harness.h"

namespace {
// A component that counts the calls wired to it in templates.
class ClickCounter final : public Component, public MessageReceiver {
 public:
  // The names registered here are the ones a template gives as "method". The lambdas hold this, so
  // they are valid only as long as the component itself.
  ClickCounter() {
    RegisterCall("Clicked", [this] { ++clicks; });
    RegisterFloatCall("Chose", [this](float v) { chosen.push_back(v); });
  }
  int clicks = 0;
  std::vector<float> chosen;
};
// Makes the type name usable as a component "type" in the templates below.
REGISTER_COMPONENT(ClickCounter);

// Gives null when there is no template to instantiate, which tests can assert on before they look
// inside the tree.
GameObject* Spawn(const std::string& json) {
  const Template* t = TestTemplate(json);
  return t ? Instantiate(t) : nullptr;
}

// The path is relative to root, as in "Panel/Child". The result is null both when no object is
// there and when the object lacks the component.
template <class T>
T* Find(GameObject* root, const char* path) {
  Transform* t = root->transform()->Find(path);
  return t ? t->gameObject()->GetComponent<T>() : nullptr;
}

// Each side may differ by less than eps, because scaled and rotated rectangles carry float
// rounding.
bool Near(Rect a, Rect b, float eps = 1e-3f) {
  return std::abs(a.x - b.x) < eps && std::abs(a.y - b.y) < eps &&
         std::abs(a.width - b.width) < eps && std::abs(a.height - b.height) < eps;
}

std::string Show(Rect r) {
  return "(" + std::to_string(r.x) + ", " + std::to_string(r.y) + ", " + std::to_string(r.width) +
         ", " + std::to_string(r.height) + ")";
}

// A press at `from`, moves to `to` in `steps`, and a release there, one event per frame.
void Drag(GameHarness& game, Vector2 from, Vector2 to, int steps) {
  EventSystem& es = EventSystem::current();
  es.PointerDown(from);
  game.Frame();
  for (int i = 1; i <= steps; ++i) {
    // The last step lands exactly on `to`, and the cast keeps the division from being done in
    // integers. Three steps from (340, 360) to (700, 100) visit about (460, 273), (580, 187) and
    // (700, 100).
    es.PointerMove(from + (to - from) * (static_cast<float>(i) / steps));
    game.Frame();
  }
  // Released where the last move ended but a frame later, so the whole drag takes steps + 2
  // frames.
  es.PointerUp(to);
  game.Frame();
}

// Press and release fall in separate frames, so a test sees the state after each has been handled.
void Tap(GameHarness& game, Vector2 at) {
  EventSystem::current().PointerDown(at);
  game.Frame();
  EventSystem::current().PointerUp(at);
  game.Frame();
}

// Total area of the triangles whose corners are all opaque (the fill without its soft fringe).
float OpaqueArea(const TriangleBatch& b) {
  float area = 0;
  // Writing the bound as i + 2 < size stops before an incomplete triangle and is also right for an
  // empty list, where size() - 2 would wrap around.
  for (size_t i = 0; i + 2 < b.indices.size(); i += 3) {
    const RenderVertex& p = b.vertices[b.indices[i]];
    const RenderVertex& q = b.vertices[b.indices[i + 1]];
    const RenderVertex& r = b.vertices[b.indices[i + 2]];
    // One translucent corner is enough to leave the triangle out, since such triangles form the
    // soft edge.
    if (p.color.a < 255 || q.color.a < 255 || r.color.a < 255) continue;
    // Half the absolute cross product of two sides, so the winding does not matter: corners (0,
    // 0), (4, 0) and (0, 3) give |4 * 3 - 0| * 0.5 = 6.
    area += std::abs((q.position.x - p.position.x) * (r.position.y - p.position.y) -
                     (r.position.x - p.position.x) * (q.position.y - p.position.y)) *
            0.5f;
  }
  return area;
}

// The centre of mass of the opaque triangles.
Vector2 OpaqueCentroid(const TriangleBatch& b) {
  float area = 0, cx = 0, cy = 0;
  for (size_t i = 0; i + 2 < b.indices.size(); i += 3) {
    const RenderVertex& p = b.vertices[b.indices[i]];
    const RenderVertex& q = b.vertices[b.indices[i + 1]];
    const RenderVertex& r = b.vertices[b.indices[i + 2]];
    if (p.color.a < 255 || q.color.a < 255 || r.color.a < 255) continue;
    const float a = std::abs((q.position.x - p.position.x) * (r.position.y - p.position.y) -
                             (r.position.x - p.position.x) * (q.position.y - p.position.y)) *
                    0.5f;
    area += a;
    // The mean of the corners is the triangle's own centre. Weighting it by area keeps the result
    // independent of how finely the shape was cut up.
    cx += a * (p.position.x + q.position.x + r.position.x) / 3;
    cy += a * (p.position.y + q.position.y + r.position.y) / 3;
  }
  // Without opaque triangles the area is 0, so the origin is returned instead of dividing by it.
  return area > 0 ? Vector2{cx / area, cy / area} : Vector2{};
}

// --- Layout ----------------------------------------------------------------------------------

// One child laid out in a parent of two sizes: fixed elements keep their size, stretched ones
// follow the parent, and the pivot and anchored position place them.
TEST(RectTransform, AnchorsResolveAgainstTheParentAtTwoSizes) {
  GameHarness game;
  struct Case {
    const char* name;
    // JSON fields pasted into the child's RectTransform; fields left out take their defaults.
    const char* rect;
    Rect inSmall;  // parent 400 x 200 at (100, 50)
    Rect inLarge;  // parent 800 x 600 at (100, 50)
  };
  // In the small parent the centre is (300, 150), so a 100 by 40 child starts at (250, 130).
  // Stretched with -20 and -10 it is 380 by 190 and starts 10 and 5 further in. The corner case
  // takes the parent's far corner (500, 250), steps back 5 each way and then by its own size,
  // which gives (445, 215).
  const std::vector<Case> cases = {
      {"fixed at the centre",
       R"("sizeDelta": [100, 40])",
       {250, 130, 100, 40},
       {450, 330, 100, 40}},
      {"stretched with margins",
       R"("anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [-20, -10])",
       {110, 55, 380, 190},
       {110, 55, 780, 590}},
      {"bottom-right corner, pivot at its own corner",
       R"("anchorMin": [1, 1], "anchorMax": [1, 1], "pivot": [1, 1], "anchoredPosition": [-5, -5],
          "sizeDelta": [50, 30])",
       {445, 215, 50, 30},
       {845, 615, 50, 30}},
      {"stretched across, fixed height at the top",
       R"("anchorMin": [0, 0], "anchorMax": [1, 0], "pivot": [0.5, 0], "sizeDelta": [0, 24],
          "anchoredPosition": [0, 8])",
       {100, 58, 400, 24},
       {100, 58, 800, 24}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The panel is anchored and pivoted at its top left, so it stays at (100, 50) and grows right
    // and down when its size changes.
    GameObject* root = Spawn(std::string(R"({"name": "UI", "components": [{"type": "Canvas"}],
      "children": [{"name": "Panel", "components": [{"type": "RectTransform",
        "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0], "anchoredPosition": [100, 50],
        "sizeDelta": [400, 200]}],
        "children": [{"name": "Child", "components": [{"type": "RectTransform", )") +
                             c.rect + "}]}]}]}");
    ASSERT_TRUE(root);
    auto* panel = Find<RectTransform>(root, "Panel");
    auto* child = Find<RectTransform>(root, "Panel/Child");
    EXPECT_TRUE(Near(child->ScreenRect(), c.inSmall)) << Show(child->ScreenRect());
    // No frame is stepped before the next check, so ScreenRect has to reflect the new size at
    // once.
    panel->sizeDelta = {800, 600};
    EXPECT_TRUE(Near(child->ScreenRect(), c.inLarge)) << Show(child->ScreenRect());
    // Removes this case's tree before the next one is spawned in the same game.
    DestroyImmediate(root);
  }
}

// Scale and rotation act about the pivot, on the element and everything below it.
TEST(RectTransform, ScaleAndRotationTurnAboutThePivot) {
  GameHarness game;
  GameObject* root = Spawn(R"({"name": "UI", "components": [{"type": "Canvas"}],
    "children": [{"name": "Window", "scale": 0.5, "components": [{"type": "RectTransform",
      "sizeDelta": [400, 200]}], "children": [{"name": "Corner", "components": [
        {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
         "sizeDelta": [40, 20]}]}]}]})");
  auto* window = Find<RectTransform>(root, "Window");
  auto* corner = Find<RectTransform>(root, "Window/Corner");
  // Half size about the screen centre (640, 360).
  EXPECT_TRUE(Near(window->ScreenRect(), {540, 310, 200, 100})) << Show(window->ScreenRect());
  // The corner sits at the window's top left and inherits its scale, so 40 by 20 becomes 20 by 10
  // at the window's own scaled corner.
  EXPECT_TRUE(Near(corner->ScreenRect(), {540, 310, 20, 10})) << Show(corner->ScreenRect());
  // A quarter turn counter-clockwise on screen: the top-left corner moves to the bottom left.
  window->transform()->SetLocalScale({1, 1, 1});
  window->transform()->SetLocalEulerZ(90);
  auto corners = window->GetScreenCorners();
  // Relative to the pivot the corner was at (-200, -100). With y pointing down, a
  // counter-clockwise quarter turn takes (x, y) to (y, -x), here (-100, 200), which added to (640,
  // 360) is (540, 560).
  EXPECT_NEAR(corners[0].x, 540, 1e-3);  // was (440, 260)
  EXPECT_NEAR(corners[0].y, 560, 1e-3);
  // The box around the turned window swaps its sides, from 400 by 200 to 200 by 400, about the
  // same centre.
  EXPECT_TRUE(Near(window->ScreenRect(), {540, 160, 200, 400})) << Show(window->ScreenRect());
}

// --- Pointer ---------------------------------------------------------------------------------

constexpr const char* kPointerScene = R"({"name": "UI", "components": [{"type": "Canvas"}],
  "children": [
    {"name": "Button", "components": [
      {"type": "RectTransform", "anchoredPosition": [-300, 0], "sizeDelta": [200, 80]},
      {"type": "Image", "color": "#40a040"}, {"type": "Button"}],
     "children": [{"name": "Label", "components": [{"type": "RectTransform", "stretch": true},
                   {"type": "Text", "text": "Play"}]}]},
    {"name": "Hidden", "active": false, "components": [
      {"type": "RectTransform", "anchoredPosition": [0, 0], "sizeDelta": [200, 80]},
      {"type": "Image"}, {"type": "Button"}]},
    {"name": "Decor", "components": [
      {"type": "RectTransform", "anchoredPosition": [300, 0], "sizeDelta": [200, 80]},
      {"type": "Image", "raycastTarget": false}]},
    {"name": "Clear", "components": [
      {"type": "RectTransform", "anchoredPosition": [0, 250], "sizeDelta": [200, 80]},
      {"type": "Image", "color": [1, 1, 1, 0]}]},
    {"name": "Faded", "components": [
      {"type": "RectTransform", "anchoredPosition": [0, -250], "sizeDelta": [200, 80]},
      {"type": "CanvasGroup", "blocksRaycasts": false}],
     "children": [{"name": "Image", "components": [{"type": "RectTransform", "stretch": true},
                   {"type": "Image"}]}]}]})";

TEST(EventSystem, PointerOverUserInterfaceElements) {
  GameHarness game;
  ASSERT_TRUE(Spawn(kPointerScene));
  EventSystem& es = EventSystem::current();
  EXPECT_FALSE(EventSystem::IsPointerOverGameObject()) << "no pointer seen yet";
  struct Case {
    const char* where;
    Vector2 point;
    bool over;
  };
  // Anchored positions count from the screen centre, so the button at -300 covers x 240 to 440 and
  // y 320 to 400, and its corner (240, 400) still counts as inside. Zero alpha does not stop an
  // image from being hit; raycastTarget, an inactive object or a group with blocksRaycasts off
  // does.
  const std::vector<Case> cases = {
      {"over the button", {340, 360}, true},
      {"over the button's label (the label lets the pointer through to it)", {345, 365}, true},
      {"over the button's edge", {240, 400}, true},
      {"over an inactive button", {640, 360}, false},
      {"over an image that is no raycast target", {940, 360}, false},
      {"over a fully transparent image", {640, 610}, true},
      {"over an image in a group that lets pointers through", {640, 110}, false},
      {"off every element of the canvas", {100, 100}, false},
      {"off the screen", {-50, 900}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    es.PointerMove(c.point);
    game.Frame();
    EXPECT_EQ(EventSystem::IsPointerOverGameObject(), c.over);
  }
  es.PointerMove({340, 360});
  game.Frame();
  // The label stretches over the whole button, so this point is on both; the name shows that the
  // button is the one found.
  EXPECT_EQ(es.Raycast({340, 360})->name, "Button");
}

TEST(EventSystem, TopmostCanvasAndLastDrawnElementTakeThePointer) {
  GameHarness game;
  // A printf format: %s takes the name and %d the sorting order. Any literal percent sign added to
  // this text would have to be doubled.
  const char* kCanvas = R"({"name": "%s", "components": [{"type": "Canvas", "sortingOrder": %d}],
    "children": [{"name": "Back", "components": [{"type": "RectTransform", "sizeDelta": [300, 300]},
      {"type": "Image"}]}, {"name": "Front", "components": [
      {"type": "RectTransform", "sizeDelta": [100, 100]}, {"type": "Image"}]}]})";
  char a[1024], b[1024];
  std::snprintf(a, sizeof a, kCanvas, "Dialog", 10);
  std::snprintf(b, sizeof b, kCanvas, "Hud", 0);
  // The dialog is spawned first and the hud second with the same layout, so the dialog can only
  // win through its higher sorting order.
  GameObject* dialog = Spawn(a);
  GameObject* hud = Spawn(b);
  auto hits = EventSystem::current().RaycastAll({640, 360});
  // Two images in each of two canvases. It is an assertion because the hits are indexed next, from
  // the front one backwards.
  ASSERT_EQ(hits.size(), 4u);
  EXPECT_EQ(hits[0].gameObject, dialog->transform()->Find("Front")->gameObject());
  EXPECT_EQ(hits[1].gameObject, dialog->transform()->Find("Back")->gameObject());
  EXPECT_EQ(hits[2].gameObject, hud->transform()->Find("Front")->gameObject());
  // Off the front image only the back ones are hit.
  EXPECT_EQ(EventSystem::current().RaycastAll({520, 360}).size(), 2u);
  // A disabled canvas no longer takes the pointer, so the same point now reaches the canvas behind
  // it.
  dialog->GetComponent<Canvas>()->SetEnabled(false);
  EXPECT_EQ(EventSystem::current().Raycast({640, 360}),
            hud->transform()->Find("Front")->gameObject());
}

TEST(Button, ClickComesOnReleaseInsideAndNotWhenDraggedOff) {
  GameHarness game;
  GameObject* root = Spawn(kPointerScene);
  auto* button = Find<Button>(root, "Button");
  int clicks = 0;
  button->onClick.AddListener([&] { ++clicks; });
  // The outside point lies over the Faded group, which lets pointers through, so no element takes
  // the pointer there.
  const Vector2 inside{340, 360}, outside{700, 100};

  Tap(game, inside);
  EXPECT_EQ(clicks, 1) << "press and release on the button";

  EventSystem::current().PointerDown(inside);
  game.Frame();
  EXPECT_TRUE(button->IsPressed());
  EXPECT_EQ(clicks, 1) << "nothing on the press itself";
  EventSystem::current().PointerMove(outside);
  game.Frame();
  EXPECT_FALSE(button->IsPressed()) << "the pointer left it";
  EventSystem::current().PointerUp(outside);
  game.Frame();
  EXPECT_EQ(clicks, 1) << "released off the button";

  Drag(game, inside, outside, 3);
  EXPECT_EQ(clicks, 1);
  // Off and back on before the release still clicks, as a finger that wavered.
  EventSystem::current().PointerDown(inside);
  // No frame is stepped between these four events, so they must be handled in order; looking just
  // at the last position would miss that the pointer left and came back.
  EventSystem::current().PointerMove(outside);
  EventSystem::current().PointerMove(inside + Vector2{5, 5});
  EventSystem::current().PointerUp(inside + Vector2{5, 5});
  game.Frame();
  EXPECT_EQ(clicks, 2);

  // Pressed off the button and released on it: no click.
  Drag(game, outside, inside, 2);
  EXPECT_EQ(clicks, 2);

  button->interactable = false;
  Tap(game, inside);
  EXPECT_EQ(clicks, 2) << "not interactable";
  // Each obstacle is lifted before the next is set, so every tap below is blocked for one reason
  // alone.
  button->interactable = true;
  // The group is added to the root, above the button, so the setting has to carry down the
  // hierarchy.
  root->AddComponent<CanvasGroup>()->interactable = false;
  Tap(game, inside);
  EXPECT_EQ(clicks, 2) << "a group above forbids interaction";
  root->GetComponent<CanvasGroup>()->interactable = true;
  button->SetEnabled(false);
  Tap(game, inside);
  EXPECT_EQ(clicks, 2) << "a disabled button takes no events";
}

TEST(Button, TintsItsGraphicByState) {
  GameHarness game;
  GameObject* root = Spawn(kPointerScene);
  auto* button = Find<Button>(root, "Button");
  auto* image = Find<Image>(root, "Button");
  // One frame is stepped after each change of state before the tint is read.
  game.Frame();
  EXPECT_EQ(image->stateTint(), button->colors.normalColor);
  EventSystem::current().PointerDown({340, 360});
  game.Frame();
  EXPECT_EQ(image->stateTint(), button->colors.pressedColor);
  EventSystem::current().PointerUp({340, 360});
  game.Frame();
  button->interactable = false;
  game.Frame();
  EXPECT_EQ(image->stateTint(), button->colors.disabledColor);
  // The tint is kept apart from color: #40a040 still reads as 160 / 255 for green and 64 / 255 for
  // red after pressing and disabling.
  EXPECT_NEAR(image->color.g, 0xa0 / 255.0f, 1e-6) << "its own colour is untouched";
  EXPECT_NEAR(image->color.r, 0x40 / 255.0f, 1e-6);
}

TEST(Toggle, ClickFlipsAndNotifies) {
  GameHarness game;
  GameObject* root =
      Spawn(R"({"name": "UI", "components": [{"type": "Canvas"}, {"type": "ClickCounter"}],
    "children": [{"name": "Sound", "components": [{"type": "RectTransform", "sizeDelta": [60, 60]},
      {"type": "Image"}, {"type": "Toggle", "isOn": true, "graphic": "Sound/Check",
       "onValueChanged": [{"target": "", "method": "Chose"}]}],
      "children": [{"name": "Check", "components": [{"type": "RectTransform", "stretch": true},
        {"type": "Image", "raycastTarget": false}]}]}]})");
  auto* toggle = Find<Toggle>(root, "Sound");
  auto* check = Find<Image>(root, "Sound/Check");
  std::vector<bool> heard;
  toggle->onValueChanged.AddListener([&](bool on) { heard.push_back(on); });
  game.Frame();
  // isOn is true in the template, so the check mark shows before any click.
  EXPECT_TRUE(check->enabled());
  Tap(game, {640, 360});
  Tap(game, {640, 360});
  // The toggle starts on, so the first tap reports false and the second true.
  EXPECT_EQ(heard, (std::vector<bool>{false, true}));
  // The wired method takes a float, so the two states arrive as 0 and 1.
  EXPECT_EQ(root->GetComponent<ClickCounter>()->chosen, (std::vector<float>{0, 1}))
      << "wired calls get the new value";
  toggle->SetIsOnWithoutNotify(false);
  // The check mark follows at once, without a frame, while the count below stays at two because no
  // listener was called.
  EXPECT_FALSE(check->enabled());
  EXPECT_EQ(heard.size(), 2u);
}

TEST(EventTrigger, EntriesGetTheirPointerEventsAndWiredCallsRun) {
  GameHarness game;
  GameObject* root =
      Spawn(R"({"name": "UI", "components": [{"type": "Canvas"}, {"type": "ClickCounter"}],
    "children": [{"name": "Pad", "components": [{"type": "RectTransform", "sizeDelta": [100, 100]},
      {"type": "Image"}, {"type": "EventTrigger", "triggers": [
        {"eventID": "PointerClick", "callback": [{"target": "", "method": "Clicked"}]}]}]}]})");
  auto* trigger = Find<EventTrigger>(root, "Pad");
  std::vector<std::string> seen;
  for (auto type :
       {EventTriggerType::PointerEnter, EventTriggerType::PointerDown, EventTriggerType::PointerUp,
        EventTriggerType::PointerClick, EventTriggerType::PointerExit})
    trigger->AddListener(type, [&seen, type](PointerEventData&) {
      // The type is captured by value, since the loop variable is gone when the event fires, and
      // its value indexes the table of names.
      seen.push_back(EnumNames<EventTriggerType>::names[static_cast<int>(type)]);
    });
  // No move comes before the press, yet PointerEnter is still expected ahead of PointerDown.
  Tap(game, {640, 360});
  // Leaves the pad; this is what produces the final PointerExit.
  EventSystem::current().PointerMove({10, 10});
  game.Frame();
  EXPECT_EQ(seen, (std::vector<std::string>{"PointerEnter", "PointerDown", "PointerUp",
                                            "PointerClick", "PointerExit"}));
  // The call wired in the template ran as well, so listeners added in code do not replace it.
  EXPECT_EQ(root->GetComponent<ClickCounter>()->clicks, 1);
}

// --- Scroll view -----------------------------------------------------------------------------

// A view 800 wide at x 240..1040 over content 2000 wide: the value runs 0..1 over 1200 pixels.
constexpr const char* kScrollScene = R"({"name": "UI", "components": [{"type": "Canvas"}],
  "children": [{"name": "Scroll", "components": [
      {"type": "RectTransform", "sizeDelta": [800, 200]}, {"type": "Image", "color": [0, 0, 0, 0.3]},
      {"type": "ScrollRect", "content": "Scroll/Viewport/Content", "viewport": "Scroll/Viewport"}],
    "children": [{"name": "Viewport", "components": [{"type": "RectTransform", "stretch": true},
        {"type": "RectMask2D"}],
      "children": [{"name": "Content", "components": [{"type": "RectTransform",
          "anchorMin": [0, 0], "anchorMax": [0, 1], "pivot": [0, 0.5], "sizeDelta": [2000, 0]}],
        "children": [{"name": "Item", "components": [{"type": "RectTransform",
            "anchorMin": [0, 0.5], "anchorMax": [0, 0.5], "anchoredPosition": [300, 0],
            "sizeDelta": [150, 150]}, {"type": "Image"}, {"type": "Button"}]}]}]}]}]})";

TEST(ScrollRect, DragMovesTheValueAndNotifiesThenGlidesToRest) {
  GameHarness game;
  GameObject* root = Spawn(kScrollScene);
  auto* scroll = Find<ScrollRect>(root, "Scroll");
  auto* item = Find<Button>(root, "Scroll/Viewport/Content/Item");
  std::vector<std::string> events;
  std::vector<float> values;
  int itemClicks = 0;
  scroll->onBeginDrag.AddListener([&] { events.push_back("begin"); });
  scroll->onEndDrag.AddListener([&] { events.push_back("end"); });
  scroll->onValueChanged.AddListener([&](Vector2 v) { values.push_back(v.x); });
  // The item's centre is at 240 + 300 = 540, which is where the drag below starts, so a click
  // would be counted here if the drag let one through.
  item->onClick.AddListener([&] { ++itemClicks; });
  game.Frame();
  EXPECT_FLOAT_EQ(scroll->horizontalNormalizedPosition(), 0);

  // Dragged left by 240 pixels in 8 frames, starting on the item inside the content.
  Drag(game, {540, 360}, {300, 360}, 8);
  EXPECT_EQ(events, (std::vector<std::string>{"begin", "end"}));
  EXPECT_EQ(itemClicks, 0) << "a drag that began on a button does not press it";
  // Eight moves are made and at least seven must report a change. The assertion also protects
  // values.back() from an empty list.
  ASSERT_GE(values.size(), 7u) << "the value changes as the content moves";
  for (size_t i = 1; i < values.size(); ++i)
    EXPECT_GT(values[i], values[i - 1]);
  // The content can travel 2000 - 800 = 1200 pixels, so dragging by 240 gives a value of 0.2.
  // Dragging left raises it.
  EXPECT_NEAR(values.back(), 240.0f / 1200.0f, 0.01f);

  // Released while moving: it glides on, ever slower, and comes to rest.
  const float released = scroll->horizontalNormalizedPosition();
  // Starts huge so that the first glide step has no limit; after that each step may be no longer
  // than the one before, apart from rounding.
  float lastStep = 1e9f;
  float last = released;
  for (int i = 0; i < 30; ++i) {
    game.Frame();
    const float now = scroll->horizontalNormalizedPosition();
    EXPECT_GE(now, last);
    EXPECT_LE(now - last, lastStep + 1e-6f) << "frame " << i;
    lastStep = now - last;
    last = now;
  }
  // The glide must cover more than 0.05 of the range, which is 60 pixels, so stopping dead on
  // release would fail.
  EXPECT_GT(last, released + 0.05f);
  game.Seconds(10);
  // The velocity has to be exactly zero, not merely small, so the glide must have an end.
  EXPECT_EQ(scroll->velocity(), Vector2(0, 0));
  // Counts notifications rather than comparing values, so a repeated report of an unchanged value
  // would also fail the check below.
  const size_t settled = values.size();
  const float rest = scroll->horizontalNormalizedPosition();
  game.Seconds(1);
  EXPECT_EQ(values.size(), settled) << "no value changes at rest";
  EXPECT_EQ(scroll->horizontalNormalizedPosition(), rest);
}

TEST(ScrollRect, EdgesHoldAndTheValueCanBeSet) {
  GameHarness game;
  GameObject* root = Spawn(kScrollScene);
  auto* scroll = Find<ScrollRect>(root, "Scroll");
  auto* content = Find<RectTransform>(root, "Scroll/Viewport/Content");
  game.Frame();
  // Dragging right at the left end moves nothing.
  Drag(game, {400, 360}, {700, 360}, 5);
  // Gives any movement left over from the drag time to settle before the edge is checked.
  game.Seconds(1);
  EXPECT_FLOAT_EQ(scroll->horizontalNormalizedPosition(), 0);
  EXPECT_FLOAT_EQ(content->anchoredPosition.x, 0);

  scroll->SetHorizontalNormalizedPosition(1);
  // At value 1 the content has moved left by its full travel, 2000 - 800 = 1200 pixels; the
  // halfway value further down gives 600.
  EXPECT_FLOAT_EQ(content->anchoredPosition.x, -1200);
  Drag(game, {700, 360}, {300, 360}, 5);
  game.Seconds(3);
  EXPECT_FLOAT_EQ(scroll->horizontalNormalizedPosition(), 1) << "and the right end holds too";
  scroll->SetHorizontalNormalizedPosition(0.5f);
  EXPECT_FLOAT_EQ(content->anchoredPosition.x, -600);
  // Items outside the view are clipped away from the pointer too.
  scroll->SetHorizontalNormalizedPosition(1);
  // The item's centre has moved to 540 - 1200 = -660, so the point where it used to be now finds
  // the scroll view's own image.
  EXPECT_EQ(EventSystem::current().Raycast({240 + 300, 360})->name, "Scroll");
}

// --- Images ------------------------------------------------------------------------------------

TEST(Image, FillAmountCoversItsShareOfTheRectangle) {
  GameHarness game;
  GameObject* obj = GameObject::Create("Bar");
  auto* image = obj->AddComponent<Image>();
  image->type = ImageType::Filled;
  const Rect rect{-100, -50, 200, 100};  // element space, pivot at the centre
  // Moves the element's rectangle to x 540 to 740 and y 310 to 410 on screen, the space the
  // expected extents use.
  const Affine2 place = Affine2::Translate({640, 360});
  struct Case {
    FillMethod method;
    int origin;
    float amount;
    float xMin, xMax, yMin, yMax;  // extent of what is drawn
  };
  // Horizontal origin 0 fills from the left and 1 from the right; vertical origin 0 fills from the
  // bottom and 1 from the top. A quarter from the right keeps 50 of 200 pixels, from 690 to 740,
  // and 0.3 from the top keeps 30 of 100, from 310 to 340.
  const std::vector<Case> cases = {
      {FillMethod::Horizontal, 0, 0.0f, 0, 0, 0, 0},
      {FillMethod::Horizontal, 0, 0.5f, 540, 640, 310, 410},
      {FillMethod::Horizontal, 0, 1.0f, 540, 740, 310, 410},
      {FillMethod::Horizontal, 1, 0.25f, 690, 740, 310, 410},
      {FillMethod::Vertical, 0, 0.5f, 540, 740, 360, 410},
      {FillMethod::Vertical, 1, 0.3f, 540, 740, 310, 340},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.method)) + " origin " +
                 std::to_string(c.origin) + " amount " + std::to_string(c.amount));
    image->fillMethod = c.method;
    image->fillOrigin = c.origin;
    image->fillAmount = c.amount;
    // A new batch per case keeps the geometry of earlier cases out of the extents and the area.
    TriangleBatch batch;
    image->AppendGeometry(place, rect, 1, batch);
    if (c.amount == 0) {
      // A fill of zero must add nothing at all, not a sliver of zero width or its soft edge.
      EXPECT_TRUE(batch.Empty());
      continue;
    }
    float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
    for (const RenderVertex& v : batch.vertices) {
      // Vertices of the soft edge lie outside the fill itself and would widen the measured extent.
      if (v.color.a < 255) continue;
      x0 = std::min(x0, v.position.x);
      x1 = std::max(x1, v.position.x);
      y0 = std::min(y0, v.position.y);
      y1 = std::max(y1, v.position.y);
    }
    EXPECT_NEAR(x0, c.xMin, 0.01f);
    EXPECT_NEAR(x1, c.xMax, 0.01f);
    EXPECT_NEAR(y0, c.yMin, 0.01f);
    EXPECT_NEAR(y1, c.yMax, 0.01f);
    // The extents alone would not reveal a gap or an overlap inside the shape, so the area has to
    // match too.
    EXPECT_NEAR(OpaqueArea(batch), (c.xMax - c.xMin) * (c.yMax - c.yMin), 0.5f);
  }
}

TEST(Image, RadialFillSweepsClockwiseFromItsOrigin) {
  GameHarness game;
  GameObject* obj = GameObject::Create("Timer");
  auto* image = obj->AddComponent<Image>();
  image->type = ImageType::Filled;
  image->fillMethod = FillMethod::Radial360;
  const Rect rect{-100, -50, 200, 100};
  const Affine2 place = Affine2::Translate({640, 360});
  const float whole = 200 * 100;
  // Angles are those of the square the rectangle stretches, so eighths cover eighths.
  for (float amount : {0.125f, 0.25f, 0.5f, 0.625f, 0.9f, 1.0f}) {
    SCOPED_TRACE(amount);
    image->fillAmount = amount;
    image->fillOrigin = 0;
    image->fillClockwise = true;
    TriangleBatch batch;
    image->AppendGeometry(place, rect, 1, batch);
    // Comparing floats with == is sound here because both sides come from the same literal.
    if (amount == 0.9f) {
      // Not an eighth: the sector's area follows the square's geometry, between the eighths.
      EXPECT_GT(OpaqueArea(batch), whole * 0.875f);
      // 0.9 lies between seven eighths and the whole, so its area must lie between 17500 and
      // 20000.
      EXPECT_LT(OpaqueArea(batch), whole);
    } else {
      // Lines at multiples of 45 degrees cut a square into eight equal triangles, and stretching
      // keeps their shares equal: 0.625 of 20000 is 12500.
      EXPECT_NEAR(OpaqueArea(batch), whole * amount, 1.0f);
    }
  }
  // Origins 0 to 3 are the bottom, right, top and left. A quarter fills one whole quadrant, so two
  // flags are enough to name it.
  struct Quarter {
    int origin;
    bool clockwise;
    bool left, top;  // where the first quarter lands
  };
  // From the bottom clockwise on screen: bottom, then left; from the top: top, then right.
  for (const Quarter& q : std::vector<Quarter>{{0, true, true, false},
                                               {0, false, false, false},
                                               {1, true, false, false},
                                               {2, true, false, true},
                                               {3, true, true, true}}) {
    SCOPED_TRACE("origin " + std::to_string(q.origin) + (q.clockwise ? " cw" : " ccw"));
    image->fillAmount = 0.25f;
    image->fillOrigin = q.origin;
    image->fillClockwise = q.clockwise;
    TriangleBatch batch;
    image->AppendGeometry(place, rect, 1, batch);
    // The centre of mass falls inside the filled quadrant, so comparing it with the rectangle's
    // centre (640, 360) tells which one it is; y grows downwards, so the top is the smaller value.
    const Vector2 c = OpaqueCentroid(batch);
    EXPECT_EQ(c.x < 640, q.left);
    EXPECT_EQ(c.y < 360, q.top);
    EXPECT_NEAR(OpaqueArea(batch), whole / 4, 1.0f);
  }
}

// --- Templates -------------------------------------------------------------------------------

TEST(UiTemplates, FieldsBindByName) {
  GameHarness game;
  GameObject* root = Spawn(R"({"name": "UI", "components": [{"type": "Canvas", "sortingOrder": 5},
      {"type": "ClickCounter"}],
    "children": [{"name": "Gauge", "components": [
      {"type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [0, 1], "pivot": [0, 1],
       "anchoredPosition": [20, -20], "sizeDelta": [300, 40]},
      {"type": "Image", "sprite": "power_gauge_fill", "imageType": "Filled",
       "fillMethod": "Horizontal", "fillOrigin": 1, "fillAmount": 0.4, "preserveAspect": true,
       "color": "#ff000080"},
      {"type": "Text", "text": "Power", "fontSize": 30, "alignment": "MiddleRight", "bold": true,
       "outlineWidth": 2, "wrap": true},
      {"type": "Button", "interactable": false, "pressedScale": 0.9,
       "colors": {"pressedColor": [0.5, 0.5, 0.5, 1]},
       "onClick": [{"target": "", "method": "Chose", "arg": 3}]}]}]})");
  ASSERT_TRUE(root);
  EXPECT_EQ(root->GetComponent<Canvas>()->sortingOrder, 5);
  auto* rt = Find<RectTransform>(root, "Gauge");
  // The anchor is the bottom left of the screen, (0, 720). Moved by (20, -20) that puts the
  // element's own bottom left at (20, 700), and its height of 40 puts the top at 660.
  EXPECT_EQ(rt->ScreenRect(), Rect(20, 660, 300, 40));
  auto* image = Find<Image>(root, "Gauge");
  EXPECT_EQ(image->sprite, FindSprite("power_gauge_fill"));
  EXPECT_EQ(image->type, ImageType::Filled);
  EXPECT_EQ(image->fillMethod, FillMethod::Horizontal);
  EXPECT_EQ(image->fillOrigin, 1);
  EXPECT_FLOAT_EQ(image->fillAmount, 0.4f);
  EXPECT_TRUE(image->preserveAspect);
  // The last two hex digits of the colour are the alpha: 0x80 is 128 of 255.
  EXPECT_NEAR(image->color.a, 128.0f / 255, 1e-4);
  auto* text = Find<Text>(root, "Gauge");
  EXPECT_EQ(text->text, "Power");
  EXPECT_EQ(text->fontSize, 30);
  EXPECT_EQ(text->alignment, TextAnchor::MiddleRight);
  EXPECT_TRUE(text->bold && text->wrap);
  auto* button = Find<Button>(root, "Gauge");
  EXPECT_FALSE(button->interactable);
  EXPECT_FLOAT_EQ(button->pressedScale, 0.9f);
  EXPECT_EQ(button->colors.pressedColor, Color(0.5f, 0.5f, 0.5f, 1));
  ASSERT_EQ(button->onClick.GetPersistentEventCount(), 1);
  // Invoke runs the wired calls directly, so it works even though this button is not interactable.
  button->onClick.Invoke();
  // The "arg" given in the template arrives as the float parameter.
  EXPECT_EQ(root->GetComponent<ClickCounter>()->chosen, (std::vector<float>{3}));
}

TEST(UiTemplates, BadValuesAreLoadErrorsNamingThePath) {
  struct Case {
    const char* component;
    const char* error;
  };
  // Each error is matched as a part of the message, so these entries can leave out its beginning
  // or end. Numbers in a path are list indexes: /components/0/onClick/0/target is the target of
  // the first call of the first component.
  const std::vector<Case> cases = {
      {R"({"type": "Image", "sprite": "no_such_sprite"})", "/components/0/sprite: unknown sprite"},
      {R"({"type": "Image", "fillAmount": 1.5})",
       "/components/0/fillAmount: expected a number within 0..1"},
      {R"({"type": "Image", "fillAmount": "full"})", "/components/0/fillAmount: expected a number"},
      {R"({"type": "Image", "fillMethod": "Radial90"})",
       "/components/0/fillMethod: unknown value 'Radial90'"},
      {R"({"type": "Image", "fillOrigin": 4})",
       "/components/0/fillOrigin: expected an integer 0..3"},
      {R"({"type": "Text", "alignment": "Middle"})",
       "/components/0/alignment: unknown value 'Middle'"},
      {R"({"type": "Text", "fontSize": 12.5})", "/components/0/fontSize: expected an integer"},
      {R"({"type": "RectTransform", "sizeDelta": [1, 2, 3, 4]})", "/components/0/sizeDelta"},
      {R"({"type": "Button", "onClick": [{"target": "Nowhere", "method": "Clicked"}]})",
       "/components/0/onClick/0/target: reference 'Nowhere' leads to no object"},
      {R"({"type": "Button", "onClick": [{"target": "", "method": "Clickd"}]})",
       "takes the message 'Clickd'"},
      {R"({"type": "Button", "onClick": [{"target": "", "method": "Clicked", "when": 1}]})",
       "/components/0/onClick/0/when: unknown field 'when'"},
      {R"({"type": "ScrollRect", "content": ""})",
       "/components/0/content: object '' has no component"},
      {R"({"type": "EventTrigger", "triggers": [{"eventID": "PointerWiggle"}]})",
       "/components/0/triggers/0/eventID: unknown value 'PointerWiggle'"},
      {R"({"type": "Canvas", "sortingOrder": "top"})",
       "/components/0/sortingOrder: expected an integer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.component);
    // The component under test goes first, so its path starts with /components/0. The ClickCounter
    // beside it offers real methods, so a misspelt one is the only fault in its case.
    const std::string error = TemplateError(std::string(R"({"name": "UI", "components": [)") +
                                            c.component + R"(, {"type": "ClickCounter"}]})");
    EXPECT_NE(error.find("test.json"), std::string::npos) << error;
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

// --- Pixels ----------------------------------------------------------------------------------

class ScreenShot {
 public:
  // Hands the device to the running engine's render system, so a GameHarness has to be created
  // before this object.
  ScreenShot() : m_device(RenderDevice::CreateHeadless()) {
    Engine::Get().GetSystem<RenderSystem>().SetDevice(m_device.get());
  }
  ~ScreenShot() {
    // The render system holds a plain pointer, so it is cleared here, before m_device is
    // destroyed. The engine may already be gone, and then there is nothing to clear.
    if (Engine* e = Engine::Current()) e->GetSystem<RenderSystem>().SetDevice(nullptr);
  }
  // Draws the scene as it stands, without stepping the game. The returned reference is to the one
  // stored frame, which the next Take overwrites, so pixels needed later must be copied first.
  const FrameImage& Take() {
    Engine::Get().GetSystem<RenderSystem>().RenderFrame();
    m_device->ReadFrame(m_frame);
    return m_frame;
  }

 private:
  std::unique_ptr<RenderDevice> m_device;
  FrameImage m_frame;
};

// Limits instead of an exact match leave room for small differences from filtering and blending.
bool Reddish(Rgba c) {
  return c.r > 200 && c.g < 60 && c.b < 60;
}

// A picture made at run time, stretched over its rectangle, rows from the top.
TEST(RawImage, DrawsItsPictureStretchedOverItsRectangle) {
  GameHarness game;
  ScreenShot shot;
  GameObject* root = Spawn(R"({"name": "UI", "components": [{"type": "Canvas"}],
    "children": [{"name": "Picture", "components": [{"type": "RectTransform",
      "sizeDelta": [200, 100]}, {"type": "RawImage"}]}]})");
  ASSERT_TRUE(root);
  auto* image = root->transform()->GetChild(0)->gameObject()->GetComponent<RawImage>();
  // Taken while the image has no texture yet, so the centre of its rectangle still shows the bare
  // background.
  const Rgba background = shot.Take().At(640, 360);
  // Top row red, bottom row blue.
  auto picture = std::make_shared<Texture2D>();
  picture->width = 2;
  picture->height = 2;
  // Four bytes per pixel, row by row: two red pixels and then two blue ones, 2 * 2 * 4 = 16 bytes.
  picture->rgba = {255, 0, 0, 255, 255, 0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 255};
  image->texture = picture;
  game.Frame();
  const FrameImage& f = shot.Take();
  // The picture covers y 310 to 410. Sampling at 320 and 400 keeps away from the middle, where the
  // two stretched rows may blend.
  EXPECT_TRUE(Reddish(f.At(640, 320))) << "the top half";
  const Rgba bottom = f.At(640, 400);
  EXPECT_TRUE(bottom.b > 200 && bottom.r < 60) << "the bottom half";
  EXPECT_EQ(f.At(760, 360), background) << "nothing beyond its rectangle";

  // A picture that claims more pixels than it holds draws nothing.
  auto broken = std::make_shared<Texture2D>(*picture);
  // A width of 64 with two rows would need 512 bytes, but the copy still holds 16, so reading it
  // by its claimed size would run past the end.
  broken->width = 64;
  image->texture = broken;
  EXPECT_EQ(shot.Take().At(640, 320), background);
}

TEST(Canvas, DrawsInHierarchyOrderWithMasksGroupsAndLabels) {
  GameHarness game;
  ScreenShot shot;
  GameObject* root = Spawn(R"({"name": "UI", "components": [{"type": "Canvas"}],
    "children": [
      {"name": "Red", "components": [{"type": "RectTransform", "anchoredPosition": [-400, 0],
        "sizeDelta": [200, 200]}, {"type": "Image", "color": "#ff0000"}],
       "children": [{"name": "Blue", "components": [{"type": "RectTransform",
         "sizeDelta": [50, 50]}, {"type": "Image", "color": "#0000ff"}]}]},
      {"name": "Window", "components": [{"type": "RectTransform", "sizeDelta": [200, 200]},
        {"type": "RectMask2D"}, {"type": "CanvasGroup", "alpha": 0.5}],
       "children": [{"name": "Wide", "components": [{"type": "RectTransform",
         "sizeDelta": [600, 100]}, {"type": "Image", "color": "#ff0000"}]}]},
      {"name": "Off", "active": false, "components": [{"type": "RectTransform",
        "anchoredPosition": [400, 0], "sizeDelta": [200, 200]}, {"type": "Image", "color": "#ff0000"}]},
      {"name": "Disabled", "components": [{"type": "RectTransform",
        "anchoredPosition": [400, 200], "sizeDelta": [200, 100]},
        {"type": "Image", "color": "#ff0000", "enabled": false}]}]})");
  ASSERT_TRUE(root);
  game.Frame();
  const FrameImage& f = shot.Take();
  const Rgba background = f.At(20, 20);
  // The red square covers x 140 to 340, and this point is well clear of its blue child, which
  // covers 215 to 265.
  EXPECT_TRUE(Reddish(f.At(160, 300))) << "the red square";
  const Rgba child = f.At(240, 360);
  EXPECT_TRUE(child.b > 200 && child.r < 60) << "its child draws over it";
  // Inside the mask: red at half alpha over the background.
  const Rgba half = f.At(640, 360);
  // Alpha 0.5 averages red with the background, though the alpha is set on the window's group and
  // not on the image itself.
  EXPECT_NEAR(half.r, (255 + background.r) / 2, 6);
  EXPECT_NEAR(half.g, background.g / 2, 6);
  // The image is 600 wide and would reach x 940, but the mask ends at 740, so this pixel must
  // match one far above the window.
  EXPECT_EQ(f.At(800, 360), f.At(800, 100)) << "clipped beyond the mask";
  EXPECT_EQ(f.At(1040, 360), background) << "inactive objects draw nothing";
  EXPECT_EQ(f.At(1040, 560), background) << "disabled images draw nothing";

  // An immediate label shows in the frame it was asked for, over the canvas, then goes.
  GUIStyle style;
  style.fontSize = 40;
  style.textColor = Color::black();
  GUI::Label({560, 330, 160, 60}, "WWWW", style);
  // The label waits in a list until a frame is drawn, so it can be counted before anything shows.
  EXPECT_EQ(GUI::PendingLabels(), 1);
  // From here f shows this new picture as well, because both refer to the same stored frame; half
  // and background were copied, so they still hold the earlier pixels.
  const FrameImage& labelled = shot.Take();
  int dark = 0;
  for (int x = 560; x < 720; ++x)
    for (int y = 330; y < 380; ++y)
      dark += labelled.At(x, y).r < 60 && labelled.At(x, y).g < 60;
  // More than 200 of the 160 by 50 pixels searched must be dark, so a few stray edge pixels are
  // not enough to pass.
  EXPECT_GT(dark, 200);
  // Stepping the game is what drops the label; drawing alone does not do it in this test.
  game.Frame();
  EXPECT_EQ(GUI::PendingLabels(), 0);
  const FrameImage& gone = shot.Take();
  // This point lies under the label's area and inside the masked image, so it must be back to the
  // half-red seen before the label.
  EXPECT_NEAR(gone.At(600, 355).r, half.r, 6);
}
}  // namespace

namespace {
// The start scene's demo interface: a level list that scrolls and a button that lurches.
}  // namespace
