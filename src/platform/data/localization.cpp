#include "platform/data/localization.h"

#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>

#include "platform/core/assets.h"
#include "platform/core/log.h"
#include "platform/data/prefs_store.h"

namespace Localization {
namespace {

struct Language {
  SystemLanguage system;
  const char* code;
  // How the language's players read a long number: the separator between groups of three
  // digits and the decimal mark.
  const char* group;
  const char* decimal;
};
// French groups with a narrow no-break space, Russian with a no-break space, so a number never
// breaks across lines. The pseudo-language uses a separator no real language here does, so a
// number that skipped Number shows up in it.
constexpr Language kLanguages[] = {
    {SystemLanguage::English, "en", ",", "."},  {SystemLanguage::French, "fr", "\u202f", ","},
    {SystemLanguage::Italian, "it", ".", ","},  {SystemLanguage::German, "de", ".", ","},
    {SystemLanguage::Chinese, "zh", ",", "."},  {SystemLanguage::Russian, "ru", "\u00a0", ","},
    {SystemLanguage::Japanese, "ja", ",", "."}, {SystemLanguage::Pseudo, "pseudo", "\u2009", ","},
};
constexpr const char* kFallbackCode = "en";
constexpr const char* kPseudoCode = "pseudo";
constexpr const char* kTableFile = "text/strings.json";

std::string& RunOverride() {
  static std::string code;
  return code;
}

const Language* FindByCode(std::string_view code) {
  for (const Language& l : kLanguages)
    if (code == l.code) return &l;
  return nullptr;
}

using Table = std::map<std::string, std::map<std::string, std::string, std::less<>>, std::less<>>;

// No value means loading has not been tried; a present but empty table means it failed.
std::optional<Table>& LoadedTable() {
  static std::optional<Table> table;
  return table;
}

// A table that fails to load is logged once and stays empty, so every lookup gives its key.
const Table& GetTable() {
  std::optional<Table>& table = LoadedTable();
  if (table) return *table;
  table.emplace();
  Json j;
  std::string error;
  if (!Assets::ReadJson(kTableFile, j, error)) {
    Debug::LogError("LOCALIZATION: " + error);
    return *table;
  }
  if (!j.is_object()) {
    Debug::LogError(std::string("LOCALIZATION: ") + kTableFile + ": expected an object");
    return *table;
  }
  Table parsed;
  for (auto& [code, texts] : j.items()) {
    if (!texts.is_object()) {
      Debug::LogError(std::string("LOCALIZATION: ") + kTableFile + ": /" + code +
                      ": expected an object");
      return *table;
    }
    for (auto& [key, text] : texts.items()) {
      if (!text.is_string()) {
        Debug::LogError(std::string("LOCALIZATION: ") + kTableFile + ": /" + code + "/" + key +
                        ": expected a string");
        return *table;
      }
      parsed[code][key] = text.get<std::string>();
    }
  }
  // The pseudo-language is made, never written: it follows every change of the English texts.
  auto english = parsed.find(kFallbackCode);
  if (english != parsed.end()) {
    auto& pseudo = parsed[kPseudoCode];
    for (const auto& [key, text] : english->second)
      pseudo[key] = Pseudo(text);
  }
  *table = std::move(parsed);
  return *table;
}

const Language* FindBySystem(int systemLanguage) {
  for (const Language& l : kLanguages)
    if (static_cast<int>(l.system) == systemLanguage && l.system != SystemLanguage::Pseudo)
      return &l;
  return nullptr;
}

const Language& Current() {
  if (const Language* l = FindByCode(RunOverride())) return *l;
  const std::string code = PlayerPrefs::GetString(kLocaleKey, kFallbackCode);
  // The pseudo-language is for one run; a stored one reads as English like any unknown code.
  const Language* l = FindByCode(code);
  return l && l->system != SystemLanguage::Pseudo ? *l : kLanguages[0];
}

// Accented look-alikes of the ASCII letters, all drawn by DejaVu Sans.
constexpr const char* kAccentedUpper[26] = {"Å", "Ɓ", "Ç", "Ð", "É", "Ƒ", "Ĝ", "Ĥ", "Î",
                                            "Ĵ", "Ķ", "Ļ", "Ṁ", "Ñ", "Ö", "Þ", "Ǫ", "Ŕ",
                                            "Š", "Ţ", "Û", "Ṽ", "Ŵ", "Ẋ", "Ý", "Ž"};
constexpr const char* kAccentedLower[26] = {"á", "ƀ", "ç", "ð", "é", "ƒ", "ĝ", "ĥ", "î",
                                            "ĵ", "ķ", "ļ", "ɱ", "ñ", "ö", "þ", "ǫ", "ŕ",
                                            "š", "ţ", "û", "ṽ", "ŵ", "ẋ", "ý", "ž"};

bool IsVowel(char c) {
  switch (c) {
    case 'a':
    case 'e':
    case 'i':
    case 'o':
    case 'u':
    case 'A':
    case 'E':
    case 'I':
    case 'O':
    case 'U':
      return true;
    default:
      return false;
  }
}

// An empty text counts as found, so Get returns it without falling back to English.
std::optional<std::string> Lookup(std::string_view code, std::string_view key) {
  const Table& table = GetTable();
  auto lang = table.find(code);
  if (lang == table.end()) return std::nullopt;
  auto text = lang->second.find(key);
  if (text == lang->second.end()) return std::nullopt;
  return text->second;
}

}  // namespace

bool SetLanguage(int systemLanguage) {
  const Language* language = FindBySystem(systemLanguage);
  if (!language) {
    Debug::Log("LOCALIZATION: no texts for system language " + std::to_string(systemLanguage));
    return false;
  }
  const bool changed = Current().code != std::string_view(language->code);
  PlayerPrefs::SetString(kLocaleKey, language->code);
  // The player's own choice ends a language the command line asked for.
  RunOverride().clear();
  if (changed) onLanguageChanged().Invoke();
  return true;
}

SystemLanguage CurrentLanguage() {
  return Current().system;
}

std::string CurrentLocale() {
  return Current().code;
}

std::string LocaleOf(int systemLanguage) {
  const Language* language = FindBySystem(systemLanguage);
  return language ? language->code : "";
}

std::string Get(std::string_view key) {
  if (auto text = Lookup(Current().code, key)) return *text;
  if (auto text = Lookup(kFallbackCode, key)) return *text;
  return std::string(key);
}

std::string Format(std::string_view key, std::initializer_list<FormatArg> args) {
  return StringFormatArgs(Get(key), args);
}

std::string NumberIn(std::string_view code, double value, std::string_view pattern) {
  const Language* language = FindByCode(code);
  if (!language) language = &kLanguages[0];
  // FormatNumber writes the invariant separators; swap them in one pass, so a "." that was
  // a group separator is not taken for a decimal mark.
  const std::string invariant = FormatNumber(value, pattern);
  std::string out;
  out.reserve(invariant.size() + 8);
  for (char c : invariant) {
    if (c == ',')
      out += language->group;
    else if (c == '.')
      out += language->decimal;
    else
      out += c;
  }
  return out;
}

std::string Number(double value, std::string_view pattern) {
  return NumberIn(Current().code, value, pattern);
}

std::vector<std::string> Codes() {
  std::vector<std::string> codes;
  for (const Language& l : kLanguages)
    if (GetTable().count(l.code)) codes.push_back(l.code);
  return codes;
}

const std::map<std::string, std::string, std::less<>>* TextsOf(std::string_view code) {
  const Table& table = GetTable();
  auto it = table.find(code);
  return it == table.end() ? nullptr : &it->second;
}

std::string Pseudo(std::string_view english) {
  // Letters count towards the length; placeholders ("{0}") are copied as they are.
  int letters = 0;
  for (std::size_t i = 0; i < english.size(); ++i) {
    if (english[i] == '{') {
      const std::size_t close = english.find('}', i);
      if (close != std::string_view::npos) {
        i = close;
        continue;
      }
    }
    if ((static_cast<unsigned char>(english[i]) & 0xC0) != 0x80) ++letters;
  }
  // 40 % longer, the two brackets included; the rest by doubling vowels from the left, then
  // by tildes before the closing bracket when a text has too few vowels.
  int extra = static_cast<int>(std::ceil(letters * 0.4)) - 2;
  std::string out = "[";
  for (std::size_t i = 0; i < english.size(); ++i) {
    const char c = english[i];
    if (c == '{') {
      const std::size_t close = english.find('}', i);
      if (close != std::string_view::npos) {
        out.append(english.substr(i, close - i + 1));
        i = close;
        continue;
      }
    }
    const char* accented = nullptr;
    if (c >= 'a' && c <= 'z') accented = kAccentedLower[c - 'a'];
    if (c >= 'A' && c <= 'Z') accented = kAccentedUpper[c - 'A'];
    if (!accented) {
      out += c;
      continue;
    }
    out += accented;
    if (extra > 0 && IsVowel(c)) {
      out += accented;
      --extra;
    }
  }
  for (; extra > 0; --extra)
    out += "~";
  out += "]";
  return out;
}

bool UseForThisRun(std::string_view code) {
  if (code.empty()) {
    const bool changed = !RunOverride().empty();
    RunOverride().clear();
    if (changed) onLanguageChanged().Invoke();
    return true;
  }
  const Language* language = FindByCode(code);
  if (!language) {
    Debug::Log("LOCALIZATION: no texts for language '" + std::string(code) + "'");
    return false;
  }
  const bool changed = Current().code != std::string_view(language->code);
  RunOverride() = language->code;
  if (changed) onLanguageChanged().Invoke();
  return true;
}

std::string CodeOfLocale(std::string_view posixLocale) {
  // "ll_CC.charset@modifier": only the language part decides.
  const std::size_t end = posixLocale.find_first_of("_.@-");
  const std::string_view language = posixLocale.substr(0, end);
  const Language* l = FindByCode(language);
  return l && l->system != SystemLanguage::Pseudo ? l->code : "";
}

std::string SystemLocale() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value && *value) return CodeOfLocale(value);
  }
  return "";
}

std::optional<SystemLanguage> ChooseAtFirstStart(std::string_view systemCode) {
  if (PlayerPrefs::HasKey(kLocaleKey)) return std::nullopt;
  const Language* language = FindByCode(systemCode);
  if (!language || language->system == SystemLanguage::Pseudo) language = &kLanguages[0];
  PlayerPrefs::SetString(kLocaleKey, language->code);
  return language->system;
}

Callback<>& onLanguageChanged() {
  static Callback<> callback;
  return callback;
}

// Also gives a table that failed to load another attempt.
void ReloadTable() {
  LoadedTable().reset();
}

}  // namespace Localization
