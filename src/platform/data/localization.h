#pragma once
// The localization package: the player's language and the game's texts in it.
//
// The language is chosen by a system-language value, as a phone reports the device's language
// (10 English, 14 French, 21 Italian, 15 German, 6 Chinese, 30 Russian, 22 Japanese), and kept
// in the plain preference store under "locale" as a language code ("en", "fr", "it", "de", "zh",
// "ru", "ja"). With nothing stored, or a code the game does not know, the language is English.
//
// Texts come from assets/text/strings.json, one object of key -> text per language code, read
// on first use. A key missing in the current language falls back to English, then to the key
// itself, so a forgotten text shows up as its key instead of an empty label. A malformed table
// is logged once and every lookup then gives its key.
//
// Main loop only.

#include <string>
#include <string_view>

#include "platform/core/callback.h"

/// System-language values of the languages the game has texts for.
enum class SystemLanguage {
  Chinese = 6,
  English = 10,
  French = 14,
  German = 15,
  Italian = 21,
  Japanese = 22,
  Russian = 30,
};

namespace Localization {
inline constexpr const char* kLocaleKey = "locale";

/// Sets the current language from a system-language value. False, with one log line, for a
/// value the game has no texts for; the stored choice then stays as it was.
bool SetLanguage(int systemLanguage);
inline bool SetLanguage(SystemLanguage language) {
  return SetLanguage(static_cast<int>(language));
}
SystemLanguage CurrentLanguage();
/// The current language code ("en" when none is stored).
std::string CurrentLocale();
/// The language code of a system-language value; empty for one the game has no texts for.
std::string LocaleOf(int systemLanguage);

/// The text of `key` in the current language (see the fallbacks above).
std::string Get(std::string_view key);

/// Raised after SetLanguage changed the language, so visible labels can refresh. Listeners may
/// subscribe and unsubscribe from inside a call.
Callback<>& onLanguageChanged();

/// Forgets the loaded table, so the next lookup reads the file again (tests).
void ReloadTable();
}  // namespace Localization
