#pragma once
// LocalizedText: keeps the Text label (or the world-space TextMesh) on its object showing one text
// of the string table in the player's language, and follows language changes while it lives. A text
// that carries numbers
// ("+{0}", a price) names them in `numbers`: they fill the text's placeholders in order, grouped
// as the language writes them; with no key the label shows the first number alone.

#include <string>
#include <vector>

#include "platform/core/assets.h"
#include "platform/core/callback.h"
#include "platform/core/scene.h"

class LocalizedText : public Component {
 public:
  /// The key in assets/text/strings.json.
  std::string key;
  /// Whole numbers for the text's placeholders {0}, {1}, ...
  std::vector<int> numbers;

  static void Bind(Binder<LocalizedText>& b) {
    b.Field("key", &LocalizedText::key);
    // Only shown, never computed with: coin amounts of the shop reach six figures.
    b.Field("numbers", &LocalizedText::numbers, {-1e9, 1e9});
  }
  /// The label's text in the current language.
  std::string Resolve() const;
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
