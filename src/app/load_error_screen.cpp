/*
 * Builds a full-screen message with a quit button entirely in code, so it reads no scene or
 * template. Child makes a parented object, Place gives it a rectangle, and Label uses both to add
 * text. ShowLoadErrorScreen stacks the parts as a root canvas, a backdrop on it, then the labels
 * and the button on the backdrop.
 */
#include "app/load_error_screen.h"

#include "platform/core/application.h"
#include "platform/core/scene.h"
#include "platform/data/localization.h"
#include "platform/ui/ui.h"

namespace {
// In front of every canvas of the game, the fader and the ad sandbox's included.
constexpr int kSortingOrder = 32000;

// The pivot is the centre, so `position` offsets the rectangle's middle from its anchors. With
// equal anchors `size` is the real size; with anchors {0,0} and {1,1} it is added to the parent's,
// so {0,0} fills the parent exactly.
RectTransform* Place(GameObject* obj, Vector2 anchorMin, Vector2 anchorMax, Vector2 position,
                     Vector2 size) {
  auto* rt = obj->AddComponent<RectTransform>();
  rt->anchorMin = anchorMin;
  rt->anchorMax = anchorMax;
  rt->pivot = {0.5f, 0.5f};
  rt->anchoredPosition = position;
  rt->sizeDelta = size;
  return rt;
}

GameObject* Child(GameObject* parent, const char* name) {
  GameObject* obj = GameObject::Create(name);
  obj->transform()->SetParent(parent->transform(), false);
  return obj;
}

Text* Label(GameObject* parent, const char* name, const std::string& text, Vector2 position,
            Vector2 size, int fontSize, bool bold) {
  GameObject* obj = Child(parent, name);
  Place(obj, {0.5f, 0.5f}, {0.5f, 0.5f}, position, size);
  auto* label = obj->AddComponent<Text>();
  label->text = text;
  label->fontSize = fontSize;
  label->bold = bold;
  label->alignment = TextAnchor::MiddleCenter;
  label->color = Color::white();
  return label;
}

bool g_shown = false;
}  // namespace

void ShowLoadErrorScreen() {
  // Both tests are needed: the flag skips the lookup by name on the first call, and the lookup
  // lets the screen be built again if its object has since been destroyed.
  if (g_shown && GameObject::Find("LoadErrorScreen")) return;
  g_shown = true;
  GameObject* root = GameObject::Create("LoadErrorScreen");
  DontDestroyOnLoad(root);
  root->AddComponent<Canvas>()->sortingOrder = kSortingOrder;
  // The backdrop takes every touch: what is left of the screen underneath cannot be played.
  GameObject* panel = Child(root, "Backdrop");
  Place(panel, {0, 0}, {1, 1}, {0, 0}, {0, 0});
  panel->AddComponent<Image>()->color = {0.07f, 0.08f, 0.12f, 1};
  Label(panel, "Title", Localization::Get("error.title"), {0, -120}, {1000, 80}, 52, true);
  Label(panel, "Message", Localization::Get("error.damaged_files"), {0, 0}, {1000, 120}, 30, false);
  GameObject* quit = Child(panel, "Quit");
  Place(quit, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 150}, {260, 84});
  auto* face = quit->AddComponent<Image>();
  face->color = {0.92f, 0.92f, 0.95f, 1};
  // Half of the button's height of 84, which rounds its ends into full half circles.
  face->cornerRadius = 42;
  quit->AddComponent<Button>()->onClick.AddListener([] { Application::Quit(); });
  // Label makes white text, which would hardly show on the light button face, so the returned
  // component is recoloured dark.
  Text* label = Label(quit, "Label", Localization::Get("quit.title"), {0, 0}, {260, 84}, 34, true);
  label->color = {0.12f, 0.12f, 0.16f, 1};
}
