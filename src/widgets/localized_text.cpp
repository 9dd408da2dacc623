/*
 * Resolve builds the string from key and numbers, Apply writes it to the components, and Awake
 * runs Apply once and then again on each language change until OnDestroy unsubscribes.
 */
#include "widgets/localized_text.h"

#include "platform/data/localization.h"
#include "platform/render/text_mesh.h"
#include "platform/ui/ui.h"

void LocalizedText::Awake() {
  Apply();
  m_token = Localization::onLanguageChanged().Subscribe([this] { Apply(); });
  m_subscribed = true;
}

void LocalizedText::OnDestroy() {
  // The callback captures this, so it must not outlive the component.
  if (m_subscribed) Localization::onLanguageChanged().Unsubscribe(m_token);
  m_subscribed = false;
}

std::string LocalizedText::Resolve() const {
  std::vector<std::string> shown;
  for (int n : numbers)
    shown.push_back(Localization::Number(n));
  if (key.empty()) return shown.empty() ? "" : shown.front();
  const std::string pattern = Localization::Get(key);
  switch (shown.size()) {
    case 0:
      return pattern;
    case 1:
      return StringFormat(pattern, shown[0]);
    case 2:
      return StringFormat(pattern, shown[0], shown[1]);
    // Three or more: the fourth number and later ones are ignored.
    default:
      return StringFormat(pattern, shown[0], shown[1], shown[2]);
  }
}

void LocalizedText::Apply() {
  if (Text* label = GetComponent<Text>()) label->text = Resolve();
  if (TextMesh* mesh = GetComponent<TextMesh>()) mesh->text = Resolve();
}

REGISTER_COMPONENT(LocalizedText);
