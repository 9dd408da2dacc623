#pragma once
// LocalizedText: keeps the Text label on its object showing one text of the string table in the
// player's language, and follows language changes while it lives.

#include <string>

#include "platform/core/assets.h"
#include "platform/core/callback.h"
#include "platform/core/scene.h"

class LocalizedText : public Component {
 public:
  /// The key in assets/text/strings.json.
  std::string key;

  static void Bind(Binder<LocalizedText>& b) { b.Field("key", &LocalizedText::key); }
  /// Sets the label at once (so the first frame already shows it) and starts following the
  /// language.
  void Awake() override;
  void OnDestroy() override;
  /// Sets the label from `key` now.
  void Apply();

 private:
  Callback<>::Token m_token = 0;
  bool m_subscribed = false;
};
