#include "widgets/localized_text.h"

#include "platform/data/localization.h"
#include "platform/ui/ui.h"

void LocalizedText::Awake() {
  Apply();
  m_token = Localization::onLanguageChanged().Subscribe([this] { Apply(); });
  m_subscribed = true;
}

void LocalizedText::OnDestroy() {
  if (m_subscribed) Localization::onLanguageChanged().Unsubscribe(m_token);
  m_subscribed = false;
}

void LocalizedText::Apply() {
  if (Text* label = GetComponent<Text>()) label->text = Localization::Get(key);
}

REGISTER_COMPONENT(LocalizedText);
