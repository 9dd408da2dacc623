#pragma once
// The map's "My levels" window: every level the player saved (or imported) in the data folder,
// by number, with its best stars. A tap on Play opens the level in the game scene; Copy puts the
// level's code on the clipboard to send to a friend; Paste code adds the level whose code is on
// the clipboard. A file that does not load is listed with a short note (the whole error goes to
// the log) and left exactly as it is, so a hand edit gone wrong can still be put right; it has
// neither Play nor Copy. The list scrolls when it is longer than the window.
//
// A modal window like the map's other dialogs, opened from the map by DialogType::MyLevels.

#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/assets.h"
#include "platform/ui/ui.h"
#include "widgets/dialog.h"

/// One row of the list (on the row template's root).
class MyLevelRow : public Component {
 public:
  /// "My level 3".
  Ref<Text> label;
  /// The three star places, and the star row holding them (hidden on a broken level).
  Ref<GameObject> stars;
  std::vector<Ref<Image>> starImages;
  const Sprite* starOn = nullptr;
  const Sprite* starOff = nullptr;
  /// The short note of a broken file (hidden on a good one).
  Ref<Text> error;
  Ref<Button> play;
  Ref<Button> copy;
  /// Opens the level in the editor, saved back over its file.
  Ref<Button> edit;
  /// The row's background, and its colour on the level just pasted.
  Ref<Image> back;
  Color newColor{0.85f, 1.0f, 0.8f, 1.0f};

  static void Bind(Binder<MyLevelRow>& b);
  /// Shows level `number` with `bestStars`, or as broken when `broken`.
  void Show(int number, int bestStars, bool broken);
  /// Marks the row as the level just added.
  void MarkNew();
};

class MyLevelsDialog : public Dialog {
 public:
  static inline MyLevelsDialog* instance = nullptr;
  /// Reference pixels from one row's top to the next.
  static constexpr float kRowPitch = 92;
  /// Room below the last row, reference pixels.
  static constexpr float kRowGap = 8;

  /// The scrolling list's content, which the rows are put in.
  Ref<RectTransform> content;
  Ref<ScrollRect> scroll;
  /// The row template.
  const Template* row = nullptr;
  /// Shown instead of the list when there is no level yet: how to make one.
  Ref<GameObject> empty;
  /// One line saying what the last action did (copied, imported, why not).
  Ref<Text> status;
  Color doneColor{0.24f, 0.17f, 0.23f, 1};
  Color problemColor{0.7f, 0.15f, 0.12f, 1};

  MyLevelsDialog();
  static void Bind(Binder<MyLevelsDialog>& b);
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  /// Lists the levels again from the data folder.
  void Refresh();
  /// Opens the level of row `index` in the game scene (once: a second tap while it loads does
  /// nothing).
  void Play(size_t index);
  /// Opens the level of row `index` in the editor (once, as Play).
  void Edit(size_t index);
  /// Puts the code of row `index`'s level on the clipboard.
  void Copy(size_t index);
  /// Adds the level whose code is on the clipboard.
  void Paste();

  struct Listed {
    std::filesystem::path path;
    int number = 0;
    int stars = 0;
    bool broken = false;
    Ref<MyLevelRow> row;
  };
  const std::vector<Listed>& listed() const { return m_listed; }
  /// The status line's text (empty before any action).
  std::string statusText() const;

 private:
  /// `problem`: what went wrong (drawn in problemColor), else what was done (doneColor).
  void ShowStatus(const std::string& text, bool problem = false);
  /// Scrolls so that row `index` is in view.
  void ScrollToRow(size_t index);

  std::vector<Listed> m_listed;
  bool m_opening = false;
};
