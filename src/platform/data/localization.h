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
// Besides the real languages there is a pseudo-language ("pseudo"), made from the English texts
// on load: every letter accented, every text about 40 % longer and wrapped in [ ]. A screen in it
// shows at a glance a text that skipped the table (plain ASCII letters), a box too small for a
// longer translation, and a text cut at either end.
//
// Texts that carry numbers are patterns with C#-style placeholders ("Level {0}"), filled by
// Format; numbers go through Number, which groups digits as the language's players read them
// (12,500 in English, 12 500 in French and Russian, 12.500 in German and Italian).
//
// Main loop only.

#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/callback.h"
#include "platform/data/format.h"

/// System-language values of the languages the game has texts for.
enum class SystemLanguage {
  Chinese = 6,
  English = 10,
  French = 14,
  German = 15,
  Italian = 21,
  Japanese = 22,
  Russian = 30,
  /// Not a value a device reports: the pseudo-language, chosen from the command line or a test.
  Pseudo = 1000,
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

/// The text of `key` with its placeholders filled: Format("hud.level", Number(3)).
std::string Format(std::string_view key, std::initializer_list<FormatArg> args);
template <typename... Args>
std::string Format(std::string_view key, const Args&... args) {
  return Format(key, {FormatArg(args)...});
}
/// `value` under a FormatNumber pattern ("#,##0" by default: whole, grouped by thousands), with
/// the current language's group and decimal separators.
std::string Number(double value, std::string_view pattern = "#,##0");
/// The same for a language code; unknown codes format as English.
std::string NumberIn(std::string_view code, double value, std::string_view pattern = "#,##0");

/// Every language code the table has texts for, English first, the pseudo-language last.
std::vector<std::string> Codes();
/// The texts of one language (key -> text); null for a code the table lacks.
const std::map<std::string, std::string, std::less<>>* TextsOf(std::string_view code);
/// The pseudo-language's form of an English text (placeholders and line breaks kept).
std::string Pseudo(std::string_view english);

/// Shows this run in `code` ("en", "ja", "pseudo", ...) without storing it as the player's
/// choice; an empty code ends the override. False for a code the table lacks.
bool UseForThisRun(std::string_view code);

/// The language code a POSIX locale names ("ja_JP.UTF-8" -> "ja", "zh_TW" -> "zh"); empty for
/// one the game has no texts for, and for "C" and "POSIX".
std::string CodeOfLocale(std::string_view posixLocale);
/// The device's language as a code of the table, from LC_ALL, LC_MESSAGES and LANG in that
/// order (the first one set decides); empty when it is none the game has texts for.
std::string SystemLocale();
/// On the first start (no language stored) stores the device's language when the game has
/// texts for it, else English, and returns the stored language; later starts return nothing
/// and change nothing.
/// `systemCode` is the device's language as SystemLocale gives it.
std::optional<SystemLanguage> ChooseAtFirstStart(std::string_view systemCode);

/// Raised after SetLanguage changed the language, so visible labels can refresh. Listeners may
/// subscribe and unsubscribe from inside a call.
Callback<>& onLanguageChanged();

/// Forgets the loaded table, so the next lookup reads the file again (tests).
void ReloadTable();
}  // namespace Localization
