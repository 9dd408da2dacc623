// Every text a player sees comes from the string table, in every language.
//
//  - The table: every language has every key, with the same placeholders.
//  - The layouts: a label in a scene or template names a key (LocalizedText) or shows a number
//    or a symbol; words written into a layout would stay English in every language.
//  - The screens: the loading screen, the map and its dialogs, a level's HUD and its dialogs,
//    the complete dialog after a win and a loss, and every tab of the shop, shown in every
//    language and in the pseudo-language. No label shows a key (a text missing from the table),
//    none shows the English text in another language, and in the pseudo-language, where every
//    letter of the table is accented, none shows a plain ASCII letter (a text that skipped the
//    table, or English glued to a number in code).
//  - Fit: in the real languages every label fits its box; the pseudo-language's overflows are
//    listed (GRENADIER_I18N_STRICT_FIT=1 makes them fail).
//
// GRENADIER_I18N_SHOTS=DIR writes the map, the HUD, the complete dialog and the shop as
// DIR/<screen>_<language>.png for the languages in GRENADIER_I18N_LANGS (default: ja,ru,pseudo).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/level_run.h"
#include "bridge/service_hooks.h"
#include "editor/level_editor.h"
#include "feedback/toast.h"
#include "level/first_scene.h"
#include "level/player_levels.h"
#include "platform/core/assets.h"
#include "platform/core/json_file.h"
#include "platform/core/paths.h"
#include "platform/core/scene_manager.h"
#include "platform/data/localization.h"
#include "platform/data/prefs_store.h"
#include "platform/render/render_device.h"
#include "platform/render/render_system.h"
#include "platform/render/text.h"
#include "platform/render/text_mesh.h"
#include "platform/ui/ui.h"
#include "state/currency.h"
#include "state/progress.h"
#include "state/scenes.h"
#include "state/secure_prefs.h"
#include "support/harness.h"
#include "ui/complete_dialog.h"
#include "ui/my_levels_dialog.h"
#include "ui/shop_controller.h"
#include "ui/shop_dialog.h"
#include "widgets/dialog.h"
#include "widgets/localized_text.h"

namespace fs = std::filesystem;

namespace {

const std::vector<std::string> kRealLanguages = {"en", "fr", "it", "de", "zh", "ru", "ja"};

std::set<std::string> Placeholders(const std::string& text) {
  std::set<std::string> out;
  static const std::regex item(R"(\{\d+[^}]*\})");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), item); it != std::sregex_iterator();
       ++it)
    out.insert(it->str());
  return out;
}

// A UTF-8 text's code points.
std::vector<char32_t> CodePoints(const std::string& s) {
  std::vector<char32_t> out;
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    const int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    char32_t cp = n == 1 ? c : c & (0xFF >> (n + 1));
    for (int k = 1; k < n && i + k < s.size(); ++k)
      cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out.push_back(cp);
    i += static_cast<size_t>(n);
  }
  return out;
}

bool IsAsciiLetter(char32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// A letter of any script; punctuation, arrows and shapes (U+2000..U+2BFF) are not.
bool IsLetter(char32_t c) {
  if (c < 0x80) return IsAsciiLetter(c);
  if (c < 0xC0) return false;
  if (c >= 0x2000 && c <= 0x2BFF) return false;
  if (c >= 0x3000 && c <= 0x303F) return false;  // CJK punctuation
  return true;
}

bool HasLetter(const std::string& s) {
  for (char32_t c : CodePoints(s))
    if (IsLetter(c)) return true;
  return false;
}

bool HasAsciiLetter(const std::string& s) {
  for (char32_t c : CodePoints(s))
    if (IsAsciiLetter(c)) return true;
  return false;
}

// --- The table -----------------------------------------------------------------------------

TEST(I18nTable, EveryLanguageHasEveryKeyWithTheSamePlaceholders) {
  GameHarness game;
  const auto* english = Localization::TextsOf("en");
  ASSERT_NE(english, nullptr);
  ASSERT_GT(english->size(), 50u);
  for (const std::string& code : kRealLanguages) {
    SCOPED_TRACE(code);
    const auto* texts = Localization::TextsOf(code);
    ASSERT_NE(texts, nullptr) << "no texts at all";
    for (const auto& [key, text] : *english) {
      auto it = texts->find(key);
      if (it == texts->end()) {
        ADD_FAILURE() << "missing " << key;
        continue;
      }
      EXPECT_FALSE(it->second.empty()) << key;
      EXPECT_EQ(Placeholders(it->second), Placeholders(text)) << key << ": " << it->second;
    }
    for (const auto& [key, text] : *texts)
      EXPECT_TRUE(english->count(key)) << key << " is not an English key";
  }
  // Every text of every language is drawn by a face that has its glyphs: the CJK face has no
  // digits or Latin letters, so "Level {0}" in Japanese once showed its number as a box.
  if (std::filesystem::exists(TextRenderer::kFallbackFontPath)) {
    auto device = RenderDevice::CreateHeadless();
    ASSERT_NE(device, nullptr);
    for (const std::string& code : kRealLanguages)
      for (const auto& [key, text] : *Localization::TextsOf(code))
        EXPECT_TRUE(device->Text().MissingGlyphs(text).empty())
            << code << " " << key << ": " << text;
  }
  // The options offer these six; Japanese is reached by its own button.
  for (SystemLanguage l : OptionDialog::kLanguageByIndex)
    EXPECT_NE(Localization::TextsOf(Localization::LocaleOf(static_cast<int>(l))), nullptr);
}

TEST(I18nTable, ThePseudoLanguageIsLongerAccentedAndKeepsPlaceholders) {
  struct Case {
    const char* english;
    const char* pseudo;
  };
  const Case cases[] = {
      {"OK", "[ÖĶ]"},
      {"Level {0}", "[Ļééṽéļ {0}]"},
      {"Time : {0}", "[Ţîîɱé : {0}]"},
      {"Go!\nNow", "[Ĝöö!\nÑöŵ]"},
      {"Why?", "[Ŵĥý?]"},  // no vowel to double, and the brackets make it long enough
      {"{0} %", "[{0} %]"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Localization::Pseudo(c.english), c.pseudo);
  // About 40 % longer than the English, counted in characters.
  for (const char* english :
       {"Not enough coins, please buy more.", "Characters", "Watch a video"}) {
    const double n = static_cast<double>(CodePoints(english).size());
    const double p = static_cast<double>(CodePoints(Localization::Pseudo(english)).size());
    EXPECT_GE(p, std::ceil(n * 1.4)) << english;
    EXPECT_FALSE(HasAsciiLetter(Localization::Pseudo(english))) << english;
  }
}

TEST(I18nTable, NumbersAreGroupedAsEachLanguageWritesThem) {
  GameHarness game;
  struct Case {
    const char* code;
    double value;
    const char* pattern;
    const char* shown;
  };
  const Case cases[] = {
      {"en", 12500, "#,##0", "12,500"},        {"ja", 1234567, "#,##0", "1,234,567"},
      {"zh", 60000, "#,##0", "60,000"},        {"fr", 12500, "#,##0", "12\u202f500"},
      {"ru", 120000, "#,##0", "120\u00a0000"}, {"de", 12500, "#,##0", "12.500"},
      {"it", 1234.5, "#,##0.##", "1.234,5"},   {"de", 999, "#,##0", "999"},
      {"fr", -2500, "#,##0", "-2\u202f500"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Localization::NumberIn(c.code, c.value, c.pattern), c.shown) << c.code;
  // The current language decides Number and the placeholders of Format.
  ASSERT_TRUE(Localization::UseForThisRun("de"));
  EXPECT_EQ(Localization::Format("iap.delivered", Localization::Number(18000)),
            "+18.000 Münzen aus deinem Kauf!");
  ASSERT_TRUE(Localization::UseForThisRun("ru"));
  EXPECT_EQ(Localization::Format("hud.level", Localization::Number(7)), "Уровень 7");
  ASSERT_TRUE(Localization::UseForThisRun(""));
  EXPECT_EQ(Localization::Format("hud.time", "02:59"), "Time : 02:59");
}

TEST(I18nTable, AFirstStartFollowsTheDevicesLanguageWhenTheGameHasIt) {
  struct Case {
    const char* locale;
    const char* stored;
    int optionIndex;
  };
  const Case cases[] = {
      {"ja_JP.UTF-8", "ja", 0},  // not among the options' six: their index stays at English
      {"ru_RU.UTF-8", "ru", 5},
      {"de_AT", "de", 3},
      {"zh_TW.UTF-8", "zh", 4},
      {"fr_CA@euro", "fr", 1},
      {"pt_BR.UTF-8", "en", 0},
      {"C", "en", 0},
      {"", "en", 0},
      {"pseudo", "en", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    TempDir data;
    {
      GameSession session;
      SessionConfig config;
      config.dataDir = data.path();
      config.startScene = -1;
      config.systemLocale = c.locale;
      std::string error;
      ASSERT_TRUE(session.Start(config, error)) << error;
      EXPECT_EQ(Localization::CurrentLocale(), c.stored);
      EXPECT_EQ(LevelController::GetLanguage(), c.optionIndex);
      // The player's own choice is kept over the device's from then on.
      Localization::SetLanguage(SystemLanguage::Italian);
    }
    GameSession again;
    SessionConfig config;
    config.dataDir = data.path();
    config.startScene = -1;
    config.systemLocale = c.locale;
    std::string error;
    ASSERT_TRUE(again.Start(config, error)) << error;
    EXPECT_EQ(Localization::CurrentLocale(), "it");
  }
  EXPECT_EQ(Localization::CodeOfLocale("ja"), "ja");
  EXPECT_EQ(Localization::CodeOfLocale("POSIX"), "");
}

TEST(I18nTable, ThisRunsLanguageIsNotStoredAndThePlayersChoiceEndsIt) {
  GameHarness game;
  EXPECT_FALSE(Localization::UseForThisRun("xx"));
  ASSERT_TRUE(Localization::UseForThisRun("pseudo"));
  EXPECT_EQ(Localization::CurrentLanguage(), SystemLanguage::Pseudo);
  EXPECT_EQ(Localization::Get("common.ok"), "[ÖĶ]");
  EXPECT_FALSE(PlayerPrefs::HasKey(Localization::kLocaleKey) &&
               PlayerPrefs::GetString(Localization::kLocaleKey) == "pseudo");
  // A stored "pseudo" (an old build, a hand edit) reads as English.
  Localization::SetLanguage(SystemLanguage::Russian);
  EXPECT_EQ(Localization::CurrentLocale(), "ru");
  PlayerPrefs::SetString(Localization::kLocaleKey, "pseudo");
  EXPECT_EQ(Localization::CurrentLocale(), "en");
  // No device reports the pseudo-language.
  EXPECT_FALSE(Localization::SetLanguage(static_cast<int>(SystemLanguage::Pseudo)));
}

// --- The layouts ---------------------------------------------------------------------------

void WalkLayout(const Json& o, const std::string& where, const std::set<std::string>& keys,
                std::vector<std::string>& faults) {
  if (o.is_array()) {
    for (const Json& child : o)
      WalkLayout(child, where, keys, faults);
    return;
  }
  if (!o.is_object()) return;
  if (o.contains("components") && o["components"].is_array()) {
    const Json* label = nullptr;
    const Json* localized = nullptr;
    for (const Json& c : o["components"]) {
      if (!c.is_object() || !c.contains("type")) continue;
      const std::string type = c["type"].get<std::string>();
      if (type == "Text" || type == "TextMesh") label = &c;
      if (type == "LocalizedText") localized = &c;
    }
    const std::string name = where + "/" + o.value("name", std::string("?"));
    if (localized) {
      const std::string key = localized->value("key", std::string());
      if (!key.empty() && !keys.count(key)) faults.push_back(name + ": no text '" + key + "'");
      if (!label) faults.push_back(name + ": LocalizedText without a label");
    } else if (label) {
      const std::string text = label->value("text", std::string());
      if (HasLetter(text) && text != "f")
        faults.push_back(name + ": \"" + text + "\" is written into the layout");
    }
  }
  for (auto& [k, v] : o.items())
    if (k != "components") WalkLayout(v, where, keys, faults);
}

TEST(I18nLayout, EveryLabelOfEverySceneAndTemplateNamesAKeyOrShowsANumber) {
  GameHarness game;
  std::set<std::string> keys;
  for (const auto& [key, text] : *Localization::TextsOf("en"))
    keys.insert(key);
  std::vector<std::string> faults;
  int files = 0;
  for (const char* folder : {"scenes", "templates"}) {
    for (const auto& entry : fs::directory_iterator(Paths::AssetDir() / folder)) {
      if (entry.path().extension() != ".json") continue;
      // The sandbox store's sheet stands in for the phone's own purchase screen.
      if (entry.path().stem() == "StoreSheet") continue;
      Json j;
      std::string error;
      ASSERT_TRUE(
          Assets::ReadJson(std::string(folder) + "/" + entry.path().filename().string(), j, error))
          << error;
      WalkLayout(j, entry.path().filename().string(), keys, faults);
      ++files;
    }
  }
  EXPECT_GT(files, 40);
  for (const std::string& f : faults)
    ADD_FAILURE() << f;
}

// --- The screens ---------------------------------------------------------------------------

struct Label {
  std::string screen;
  std::string path;
  std::string text;
  bool fits = true;
  std::string size;
  /// The label had to cut its text with an ellipsis to keep it in its box.
  bool cut = false;
  /// The characters no face draws for it (they would show as boxes).
  std::u32string missing;
};

std::string PathOf(const GameObject* o) {
  std::string path = o->name;
  for (const Transform* t = o->transform()->parent(); t; t = t->parent())
    path = t->gameObject()->name + "/" + path;
  return path;
}

// A promotion that is on, with a picture, for the map's card.
struct PromotionShown : Tarnix::ICrossPromotion {
  TextureRef MenuIcon() const override {
    return std::make_shared<const Texture2D>(Texture2D{2, 2, std::vector<uint8_t>(16, 200)});
  }
  void OpenPromotedApp() override {}
};

class I18nScreens : public ::testing::Test {
 protected:
  // Every label shown now, with whether it fits its box.
  std::vector<Label> Shown(const std::string& screen) {
    game->Frame();
    std::vector<Label> out;
    for (Text* label : FindObjectsOfType<Text>()) {
      if (!label->gameObject()->activeInHierarchy() || !label->enabled() || label->text.empty())
        continue;
      Label l{screen, PathOf(label->gameObject()), label->text, true, "", false, {}};
      Affine2 toScreen;
      Rect rect;
      ResolveElement(label->gameObject(), toScreen, rect);
      const TextStyle style = label->StyleFor(toScreen, 1);
      const float scale = std::sqrt(std::abs(toScreen.Determinant()));
      const float width = rect.width * scale, height = rect.height * scale;
      const std::string wrapped =
          label->wrap ? WrapText(device->Text(), label->text, style, width) : label->text;
      Float2 size = device->Text().Measure(wrapped, style);
      if (label->fitToBox) {
        // What the label really draws: shrunk to fit, and past its smallest size cut.
        TextStyle fitted = style;
        const float minSize =
            (label->minFontSize > 0 ? static_cast<float>(label->minFontSize)
                                    : static_cast<float>(label->fontSize) * 0.6f) *
            scale;
        const std::string shown = label->FitInto(device->Text(), fitted, width, height, minSize);
        l.cut = shown.find("\xE2\x80\xA6") != std::string::npos &&
                label->text.find("\xE2\x80\xA6") == std::string::npos;
        size = device->Text().Measure(shown, fitted);
      }
      l.fits = size.x <= width + 1 && size.y <= height + 1;
      std::ostringstream s;
      s << std::lround(size.x) << "x" << std::lround(size.y) << " in " << std::lround(width) << "x"
        << std::lround(height);
      l.size = s.str();
      l.missing = device->Text().MissingGlyphs(label->text);
      out.push_back(l);
    }
    for (TextMesh* mesh : FindObjectsOfType<TextMesh>())
      if (mesh->gameObject()->activeInHierarchy() && !mesh->text.empty())
        out.push_back({screen, PathOf(mesh->gameObject()), mesh->text, true, "", false,
                       device->Text().MissingGlyphs(mesh->text)});
    return out;
  }

  void Boot(const std::string& code) {
    game.reset();
    game = std::make_unique<GameHarness>();
    ASSERT_TRUE(Localization::UseForThisRun(code));
    device = &game->AttachRenderDevice();
    game->engine().GetSystem<RenderSystem>().SetRenderEveryFrame(false);
  }
  void Shot(const std::string& screen, const std::string& code) {
    if (shotsDir.empty()) return;
    game->engine().GetSystem<RenderSystem>().RenderFrame();
    EXPECT_TRUE(device->SavePng(fs::path(shotsDir) / (screen + "_" + code + ".png")));
  }
  DialogController* Dialogs() { return DialogController::instance; }
  void ShowDialog(DialogType type) {
    ASSERT_NE(Dialogs(), nullptr);
    Dialogs()->ShowDialog(Dialogs()->GetDialog(type), DialogShow::REPLACE_CURRENT);
    game->Seconds(0.6);
  }
  void CloseDialog() {
    Dialogs()->CloseCurrentDialog();
    game->Seconds(0.6);
  }

  // Walks every screen in `code`, adding what each shows to `labels`.
  void Walk(const std::string& code, std::vector<Label>& labels) {
    auto add = [&](const std::vector<Label>& more) {
      labels.insert(labels.end(), more.begin(), more.end());
    };
    Boot(code);
    std::string error;
    // The loading screen, half-way.
    ASSERT_TRUE(SceneManager::LoadSceneNow(kStartScene, error)) << error;
    game->Seconds(0.3);
    add(Shown("loading"));
    // The map and its dialogs.
    ASSERT_TRUE(
        game->RunUntil([] { return SceneManager::GetActiveSceneIndex() == kMenuScene; }, 20));
    game->Seconds(1.5);
    add(Shown("map"));
    Shot("map", code);
    for (DialogType type : {DialogType::Option, DialogType::QuitGame, DialogType::Rate}) {
      ShowDialog(type);
      add(Shown("map dialog"));
      CloseDialog();
    }
    // My levels, with a level, a broken file and the line a copy writes; then empty.
    {
      std::filesystem::create_directories(PlayerLevels::Dir());
      std::filesystem::copy_file(Paths::AssetDir() / "levels" / "Level_1.json",
                                 PlayerLevels::Dir() / "My_Level_1.json");
      std::ofstream(PlayerLevels::Dir() / "My_Level_2.json") << "{";
      ShowDialog(DialogType::MyLevels);
      if (MyLevelsDialog* d = MyLevelsDialog::instance) {
        d->Copy(0);
        game->Frame();
      }
      add(Shown("my levels"));
      CloseDialog();
      std::filesystem::remove_all(PlayerLevels::Dir());
      ShowDialog(DialogType::MyLevels);
      add(Shown("my levels empty"));
      CloseDialog();
    }
    {
      // The cross-promotion card, as a configuration that switches it on shows it.
      PromotionShown promo;
      Tarnix::ServiceHooks::crossPromotion = &promo;
      game->Seconds(0.5);
      add(Shown("map promotion"));
      Tarnix::ServiceHooks::crossPromotion = nullptr;
      game->Seconds(0.5);
    }
    // A level's HUD, its pause dialog and a lost grenade's toast.
    ASSERT_TRUE(OpenLevel(game->session(), 1, error)) << error;
    game->Seconds(4);
    add(Shown("hud"));
    Shot("hud", code);
    if (Toast::instance) {
      Toast::instance->ShowMessage(Localization::Get("toast.grenade_lost"), 1, 100);
      game->Seconds(0.3);
      add(Shown("toast"));
    }
    ShowDialog(DialogType::Pause);
    add(Shown("pause"));
    CloseDialog();
    // The booster shop with the widest balance, and its line for a price not covered.
    CurrencyController::SetBalance(1234567);
    ShowDialog(DialogType::Shop);
    if (ShopDialog* shop = ShopDialog::instance)
      if (GameObject* line = shop->notEnough.get()) line->SetActive(true);
    add(Shown("booster shop"));
    CloseDialog();
    CurrencyController::SetBalance(3000);
    // The complete dialog after a win (counted up) and after a loss.
    const LevelResult r = PlayThrows(game->session(), {{45, 0.6f, 0}});
    EXPECT_TRUE(r.completed);
    ASSERT_TRUE(game->RunUntil(
        [] { return CompleteDialog::instance && CompleteDialog::instance->currentlevel != 0; }, 5));
    game->Seconds(6);
    add(Shown("complete"));
    Shot("complete", code);
    if (CompleteDialog* d = CompleteDialog::instance) {
      d->isWin = false;
      d->numStars = 0;
      Dialogs()->ShowDialog(d, DialogShow::REPLACE_CURRENT);
      game->Seconds(1);
      add(Shown("complete lost"));
    }
    // A mechanism's first card (level 1's hand and its line were on the HUD above).
    ASSERT_TRUE(OpenLevel(game->session(), 9, error)) << error;
    game->Seconds(4);
    add(Shown("tip card"));
    Shot("tip_card", code);
    // The shop, tab by tab, with a balance in the thousands.
    CurrencyController::SetBalance(1234567);
    CPlayerPrefs::Save();
    SceneManager::LoadScene(kShopScene);
    game->Seconds(1);
    for (int tab = 0; tab < 3; ++tab) {
      if (TabBehaviour::instance) TabBehaviour::instance->TabChanged(tab);
      game->Seconds(0.5);
      add(Shown("shop tab " + std::to_string(tab)));
      if (tab == 0) Shot("shop", code);
      if (tab == 2) Shot("shop_coins", code);
    }
    if (ShopController::instance) {
      ShopController::instance->OnBuyCharacterClick(3);  // more than the balance: a toast
      game->Seconds(0.3);
      add(Shown("shop toast"));
    }
    // The level editor, with the line that says why an empty level is not saved.
    SceneManager::LoadScene(kEditorScene);
    game->Seconds(1);
    add(Shown("editor"));
    Shot("editor", code);
    if (LevelEditor::instance) {
      LevelEditor::instance->Save();
      game->Seconds(0.1);
      add(Shown("editor status"));
    }
  }

  std::unique_ptr<GameHarness> game;
  RenderDevice* device = nullptr;
  std::string shotsDir;
};

TEST_F(I18nScreens, EveryScreenShowsTheTableInEveryLanguageAndTheRealOnesFit) {
  std::map<std::string, std::set<std::string>> english;  // English text -> its keys
  std::set<std::string> keys;
  {
    GameHarness table;
    for (const auto& [key, text] : *Localization::TextsOf("en")) {
      english[text].insert(key);
      keys.insert(key);
    }
  }
  const bool strictFit = std::getenv("GRENADIER_I18N_STRICT_FIT") != nullptr;
  std::vector<std::string> codes = kRealLanguages;
  codes.push_back("pseudo");
  std::vector<Label> pseudoOverflows;
  for (const std::string& code : codes) {
    SCOPED_TRACE(code);
    std::vector<Label> labels;
    Walk(code, labels);
    if (HasFatalFailure()) return;
    ASSERT_GT(labels.size(), 100u) << "the walk saw few labels: a screen did not open";
    std::set<std::string> screens;
    for (const Label& l : labels)
      screens.insert(l.screen);
    EXPECT_GE(screens.size(), 10u);
    const auto* texts = Localization::TextsOf(code);
    ASSERT_NE(texts, nullptr);
    for (const Label& l : labels) {
      const std::string where = l.screen + ": " + l.path + ": \"" + l.text + "\"";
      EXPECT_FALSE(keys.count(l.text)) << where << " shows its key: the text is missing";
      if (code != "en") {
        // A text the language writes as English does ("OK", a language's own name) is fine.
        auto e = english.find(l.text);
        if (e != english.end()) {
          bool same = false;
          for (const std::string& key : e->second)
            same = same || texts->at(key) == l.text;
          if (!same) ADD_FAILURE() << where << " is English (" << *e->second.begin() << ")";
        }
      }
      // The ad network's own texts and the social network's logo letter are not ours.
      if (code == "pseudo" && HasAsciiLetter(l.text) && l.text != "f" &&
          l.path.find("NativeAd") == std::string::npos)
        ADD_FAILURE() << where << " did not come from the table";
      // A digit in a Japanese line once showed as a box: the CJK face has none of its own.
      if (!l.missing.empty() && std::filesystem::exists(TextRenderer::kFallbackFontPath))
        ADD_FAILURE() << where << " shows " << l.missing.size() << " character(s) as boxes";
      // Nothing may run out of its box, in any language; a real language's text must also fit
      // whole, while the pseudo-language's cuts are listed for whoever lays the screens out.
      if (!l.fits)
        ADD_FAILURE() << code << " " << where << " runs out of its box (" << l.size << ")";
      else if (l.cut && (code != "pseudo" || strictFit))
        ADD_FAILURE() << code << " " << where << " is cut to fit its box (" << l.size << ")";
      else if (l.cut)
        pseudoOverflows.push_back(l);
    }
  }
  if (!pseudoOverflows.empty()) {
    std::ostringstream list;
    for (const Label& l : pseudoOverflows)
      list << "\n  " << l.screen << ": " << l.path << " (" << l.size << ")";
    std::printf("pseudo-language: %zu labels cut to fit their box:%s\n", pseudoOverflows.size(),
                list.str().c_str());
  }
}

TEST_F(I18nScreens, Screenshots) {
  const char* dir = std::getenv("GRENADIER_I18N_SHOTS");
  if (!dir) GTEST_SKIP() << "set GRENADIER_I18N_SHOTS=DIR to write the screens in each language";
  shotsDir = dir;
  fs::create_directories(shotsDir);
  const char* langs = std::getenv("GRENADIER_I18N_LANGS");
  std::stringstream list(langs ? langs : "ja,ru,pseudo");
  std::string code;
  while (std::getline(list, code, ',')) {
    std::vector<Label> labels;
    Walk(code, labels);
  }
}

}  // namespace
