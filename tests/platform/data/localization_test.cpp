/*
 * Checks how a language is chosen, stored and looked up, and that the text tables are complete.
 * The current language lives in PlayerPrefs as a locale code under kLocaleKey: SetLanguage writes
 * it and notifies subscribers, CurrentLanguage reads it back, and Get takes the text from that
 * language's table.
 */
#include "platform/data/localization.h"

#include <gtest/gtest.h>

#include "platform/core/assets.h"
#include "platform/data/prefs_store.h"
#include "support/harness.h"

namespace {

TEST(Localization, SystemLanguagesPickTheirTextsAndAreStoredAsLocale) {
  GameHarness game;
  EXPECT_EQ(Localization::CurrentLanguage(), SystemLanguage::English);  // nothing stored
  EXPECT_EQ(Localization::Get("common.yes"), "Yes");

  struct Case {
    int system;
    const char* locale;
    const char* yes;
  };
  // English comes last, after Japanese, so its "Yes" shows a real switch and not just the starting
  // state.
  const Case cases[] = {
      {14, "fr", "Oui"}, {21, "it", "Sì"},   {15, "de", "Ja"},  {6, "zh", "是"},
      {30, "ru", "Да"},  {22, "ja", "はい"}, {10, "en", "Yes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    EXPECT_TRUE(Localization::SetLanguage(c.system));
    EXPECT_EQ(PlayerPrefs::GetString(Localization::kLocaleKey), c.locale);
    EXPECT_EQ(static_cast<int>(Localization::CurrentLanguage()), c.system);
    EXPECT_EQ(Localization::Get("common.yes"), c.yes);
  }

  // A language without texts changes nothing.
  Localization::SetLanguage(SystemLanguage::German);
  EXPECT_FALSE(Localization::SetLanguage(11));
  EXPECT_EQ(Localization::CurrentLocale(), "de");
  // A stored code the game does not know reads as English.
  PlayerPrefs::SetString(Localization::kLocaleKey, "xx");
  EXPECT_EQ(Localization::CurrentLanguage(), SystemLanguage::English);
}

TEST(Localization, ChangesAreAnnouncedAndUnknownKeysShowThemselves) {
  GameHarness game;
  int changes = 0;
  // The callback holds a reference to the local counter, so it has to be unsubscribed before the
  // test returns.
  auto token = Localization::onLanguageChanged().Subscribe([&] { ++changes; });
  Localization::SetLanguage(SystemLanguage::French);
  Localization::SetLanguage(SystemLanguage::French);  // no change, no notice
  Localization::SetLanguage(SystemLanguage::Russian);
  Localization::onLanguageChanged().Unsubscribe(token);
  // The game starts in English, so the first French and the Russian call count, and the repeated
  // French doesn't.
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(Localization::Get("no.such.text"), "no.such.text");
}

// Every language carries every text the English table has, so no label falls back mid-dialog.
TEST(Localization, EveryLanguageHasEveryText) {
  GameHarness game;
  Json table;
  std::string error;
  ASSERT_TRUE(Assets::ReadJson("text/strings.json", table, error)) << error;
  ASSERT_TRUE(table.contains("en"));
  for (const char* code : {"en", "fr", "it", "de", "zh", "ru", "ja"}) {
    SCOPED_TRACE(code);
    ASSERT_TRUE(table.contains(code));
    for (auto& [key, text] : table["en"].items()) {
      EXPECT_TRUE(table[code].contains(key)) << key;
      EXPECT_TRUE(table[code][key].is_string()) << key;
    }
    // Together with the key check above, equal sizes mean the key sets are the same, so a
    // translation has no leftover keys either.
    EXPECT_EQ(table[code].size(), table["en"].size());
  }
}

}  // namespace
