// How the dialogs look: every label fits its box in every language, and (with
// GRENADIER_DIALOG_SHOTS=DIR) a screenshot of each dialog over the start scene is written to DIR.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "level/first_scene.h"
#include "platform/core/scene_manager.h"
#include "platform/data/localization.h"
#include "platform/render/render_system.h"
#include "platform/ui/ui.h"
#include "support/harness.h"
#include "ui/complete_dialog.h"
#include "widgets/dialog.h"

namespace {

struct Shown {
  DialogType type;
  const char* name;
};
// Both tests walk this table, so a dialog left out is neither measured nor drawn. The name also
// goes into the file name, as in dialog_my_levels.png.
constexpr Shown kDialogs[] = {
    {DialogType::QuitGame, "quit"},     {DialogType::Pause, "pause"},
    {DialogType::YesNo, "yesno"},       {DialogType::Ok, "ok"},
    {DialogType::Rate, "rate"},         {DialogType::Option, "option"},
    {DialogType::Complete, "complete"}, {DialogType::MyLevels, "my_levels"},
};

class DialogLook : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(SceneManager::LoadSceneNow(0, error)) << error;
    // The start-up scene would move on to the map by itself; the dialogs need a scene that stays.
    for (FirstSceneController* c : FindObjectsOfType<FirstSceneController>())
      Destroy(c->gameObject());
    // Made only after the scene load, which would take an earlier controller away with the old
    // scene.
    controller =
        Instantiate(Assets::LoadTemplate("DialogController"))->GetComponent<DialogController>();
    // The device measures text; frames are drawn only for screenshots (software drawing is slow).
    device = &game.AttachRenderDevice();
    game.engine().GetSystem<RenderSystem>().SetRenderEveryFrame(false);
    game.Frame();
  }
  // Shows one dialog with sample content and returns it at rest. The yes/no and ok dialogs go
  // through the controller's own calls, which build a dialog with the given texts; the others are
  // shown as GetDialog made them.
  Dialog* Open(DialogType type) {
    Dialog* d = controller->GetDialog(type);
    if (type == DialogType::YesNo)
      controller->ShowYesNoDialog(Localization::Get("yesno.title"),
                                  Localization::Get("replay.confirm"), nullptr, nullptr,
                                  DialogShow::REPLACE_CURRENT);
    else if (type == DialogType::Ok)
      controller->ShowOkDialog(Localization::Get("ok.title"), Localization::Get("quit.message"),
                               nullptr, DialogShow::REPLACE_CURRENT);
    else {
      // The result has to be filled in before the dialog is shown.
      if (auto* complete = dynamic_cast<CompleteDialog*>(d)) {
        complete->numStars = 2;
        complete->score = 12345;
        complete->isWin = true;
      }
      controller->ShowDialog(d, DialogShow::REPLACE_CURRENT);
    }
    if (type == DialogType::YesNo || type == DialogType::Ok) {
      // The controller's call made a second dialog and made it current at once, so the one from
      // GetDialog was never shown and is dropped.
      Destroy(d->gameObject());
      d = controller->current;
    }
    // Lets the show animation finish; a dialog still scaling would give the wrong box sizes and
    // pictures.
    game.Seconds(0.5);
    return d;
  }
  // Waits out the hide animation too, so the dialog is gone before the next one opens.
  void CloseAll() {
    controller->CloseCurrentDialog();
    game.Seconds(0.5);
  }

  GameHarness game;
  DialogController* controller = nullptr;
  RenderDevice* device = nullptr;
};

TEST_F(DialogLook, EveryLabelFitsItsBoxInEveryLanguage) {
  for (SystemLanguage language :
       {SystemLanguage::English, SystemLanguage::French, SystemLanguage::Italian,
        SystemLanguage::German, SystemLanguage::Chinese, SystemLanguage::Russian,
        SystemLanguage::Japanese}) {
    // Set before Open, which looks up the message texts in the current language.
    Localization::SetLanguage(language);
    for (const Shown& s : kDialogs) {
      SCOPED_TRACE(Localization::CurrentLocale() + " " + s.name);
      Dialog* d = Open(s.type);
      ASSERT_NE(d, nullptr);
      for (Text* label : d->GetComponentsInChildren<Text>()) {
        // An empty label has no width and would trip the check that the renderer measures
        // something.
        if (label->text.empty()) continue;
        Affine2 toScreen;
        Rect rect;
        ResolveElement(label->gameObject(), toScreen, rect);
        const TextStyle style = label->StyleFor(toScreen, 1);
        // The determinant is the area scale, so its root is the length scale: 1.5 on both axes
        // gives 2.25, then 1.5. The absolute value keeps a mirrored transform from yielding NaN.
        const float scale = std::sqrt(std::abs(toScreen.Determinant()));
        const float width = rect.width * scale, height = rect.height * scale;
        // A wrapping label is broken at the box width first, so too much text shows up as excess
        // height; without wrapping it shows as excess width.
        const std::string shown =
            label->wrap ? WrapText(device->Text(), label->text, style, width) : label->text;
        const Float2 size = device->Text().Measure(shown, style);
        // A measurer that returned zero would let both size checks below pass for any text.
        ASSERT_GT(size.x, 0) << "the text renderer measures nothing";
        // One unit of slack absorbs rounding: a box 200 wide accepts text up to 201.
        EXPECT_LE(size.x, width + 1) << label->gameObject()->name << ": \"" << label->text << "\"";
        EXPECT_LE(size.y, height + 1) << label->gameObject()->name << ": \"" << label->text << "\"";
      }
      CloseAll();
    }
  }
}

TEST_F(DialogLook, Screenshots) {
  const char* dir = std::getenv("GRENADIER_DIALOG_SHOTS");
  if (!dir) GTEST_SKIP() << "set GRENADIER_DIALOG_SHOTS=DIR to write the dialogs' screenshots";
  std::filesystem::create_directories(dir);
  const char* locale = std::getenv("GRENADIER_DIALOG_LOCALE");
  if (locale) {
    // A locale that matches none of these values leaves the language as it was.
    for (int v : {10, 14, 21, 15, 6, 30, 22})
      if (Localization::LocaleOf(v) == locale) Localization::SetLanguage(v);
  }
  for (const Shown& s : kDialogs) {
    Open(s.type);
    // Drawn by hand because SetUp turned off rendering on every frame.
    game.engine().GetSystem<RenderSystem>().RenderFrame();
    EXPECT_TRUE(
        device->SavePng(std::filesystem::path(dir) / (std::string("dialog_") + s.name + ".png")));
    CloseAll();
  }
}

}  // namespace
