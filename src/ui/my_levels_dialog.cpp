/*
 * Lists the player's saved levels and runs the actions on them. Refresh rebuilds m_listed from
 * PlayerLevels and makes one row for each entry; the row's buttons carry the entry's index back to
 * Play, Edit or Copy, which check it against m_listed again. Paste imports a code, refreshes, and
 * then finds the new entry by its path to scroll to it and mark it. Results go to the status line,
 * and details of a failure go to the log.
 */
#include "ui/my_levels_dialog.h"

#include <algorithm>

#include "feedback/toast.h"
#include "level/player_levels.h"
#include "level/player_play.h"
#include "platform/core/log.h"
#include "platform/data/localization.h"
#include "platform/ui/clipboard.h"
#include "state/scenes.h"

REGISTER_COMPONENT(MyLevelRow);
REGISTER_COMPONENT(MyLevelsDialog);

namespace {
constexpr float kToastSeconds = 1.5f;
constexpr int kToastFontSize = 34;

void ShowToast(const std::string& message) {
  // Without a live Toast the message is dropped; the status line is set separately, so the player
  // still gets an answer.
  if (Toast::instance) Toast::instance->ShowMessage(message, kToastSeconds, kToastFontSize);
}
}  // namespace

// --- MyLevelRow --------------------------------------------------------------------------------

void MyLevelRow::Bind(Binder<MyLevelRow>& b) {
  b.Field("label", &MyLevelRow::label);
  b.Field("stars", &MyLevelRow::stars);
  b.Field("starImages", &MyLevelRow::starImages);
  b.Field("starOn", &MyLevelRow::starOn);
  b.Field("starOff", &MyLevelRow::starOff);
  b.Field("error", &MyLevelRow::error);
  b.Field("play", &MyLevelRow::play);
  b.Field("copy", &MyLevelRow::copy);
  b.Field("edit", &MyLevelRow::edit);
  b.Field("back", &MyLevelRow::back);
  b.Field("newColor", &MyLevelRow::newColor);
}

void MyLevelRow::MarkNew() {
  if (back) back->color = newColor;
}

void MyLevelRow::Show(int number, int bestStars, bool broken) {
  if (label) label->text = Localization::Format("mylevels.level", number);
  if (stars) stars->SetActive(!broken);
  // Place i is lit when i is below bestStars: with 2 best stars, places 0 and 1 get starOn and
  // place 2 gets starOff. Empty image references are skipped.
  for (size_t i = 0; i < starImages.size(); ++i)
    if (Image* image = starImages[i].get())
      image->sprite = static_cast<int>(i) < bestStars ? starOn : starOff;
  if (error) {
    error->gameObject()->SetActive(broken);
    error->text = broken ? Localization::Get("mylevels.broken") : "";
  }
  // A broken row keeps just its label and note, since none of the three actions can work on a file
  // that does not load.
  if (play) play->gameObject()->SetActive(!broken);
  if (copy) copy->gameObject()->SetActive(!broken);
  if (edit) edit->gameObject()->SetActive(!broken);
}

// --- MyLevelsDialog ----------------------------------------------------------------------------

MyLevelsDialog::MyLevelsDialog() {
  // Paste belongs to the whole dialog, so it is registered once by name; the row buttons are wired
  // in Refresh, each time their rows are made.
  RegisterCall("Paste", [this] { Paste(); });
}

void MyLevelsDialog::Bind(Binder<MyLevelsDialog>& b) {
  b.template Inherit<Dialog>();
  b.Field("content", &MyLevelsDialog::content);
  b.Field("scroll", &MyLevelsDialog::scroll);
  b.Field("row", &MyLevelsDialog::row);
  b.Field("empty", &MyLevelsDialog::empty);
  b.Field("status", &MyLevelsDialog::status);
  b.Field("doneColor", &MyLevelsDialog::doneColor);
  b.Field("problemColor", &MyLevelsDialog::problemColor);
}

void MyLevelsDialog::Awake() {
  instance = this;
  Dialog::Awake();
}

void MyLevelsDialog::Start() {
  Refresh();
  ScrollToRow(0);
}

void MyLevelsDialog::OnDestroy() {
  // Clears the pointer only if it is still this dialog's, so that a newer dialog that has already
  // woken keeps its own.
  if (instance == this) instance = nullptr;
}

void MyLevelsDialog::Refresh() {
  // The old rows go before the list is cleared, because m_listed holds the references needed to
  // find them. An entry whose row was never made is passed over.
  for (Listed& l : m_listed)
    if (l.row) Destroy(l.row->gameObject());
  m_listed.clear();
  for (const PlayerLevels::Entry& e : PlayerLevels::List()) {
    // Stars start at 0 and are looked up below only for a level that loads.
    Listed l{e.path, e.number, 0, !e.error.empty(), {}};
    if (l.broken)
      // The player sees a short note; what is wrong, to put it right, is in the log.
      Debug::LogWarning("MY LEVELS: " + e.path.string() + " is listed as broken: " + e.error);
    else
      l.stars = PlayerLevels::BestStars(e.path);
    m_listed.push_back(std::move(l));
  }
  if (empty) empty->SetActive(m_listed.empty());
  // The list is already filled at this point, so without a content object or row template only the
  // display is missing; the actions still work by index.
  if (!content || !row) return;
  Transform* parent = content->transform();
  for (size_t i = 0; i < m_listed.size(); ++i) {
    Listed& l = m_listed[i];
    GameObject* obj = Instantiate(row, parent, false);
    auto* r = obj ? obj->GetComponent<MyLevelRow>() : nullptr;
    if (!r) {
      Debug::LogError("MY LEVELS: the row template has no MyLevelRow");
      if (obj) Destroy(obj);
      // The entry stays in m_listed without a row. Later rows keep their index and position, so
      // the skipped one leaves a gap and does not shift the others onto the wrong level.
      continue;
    }
    l.row = r;
    // Rows stack down from the content's top, each at its template's offset from its place.
    if (auto* rt = obj->GetComponent<RectTransform>())
      rt->anchoredPosition = {rt->anchoredPosition.x,
                              rt->anchoredPosition.y + kRowPitch * static_cast<float>(i)};
    r->Show(l.number, l.stars, l.broken);
    // The listeners hold the dialog weakly and name the level by index. The index stays right
    // because the rows are destroyed and wired afresh whenever the list is rebuilt.
    Ref<MyLevelsDialog> self(this);
    if (r->play)
      r->play->onClick.AddListener([self, i] {
        if (self) self->Play(i);
      });
    if (r->copy)
      r->copy->onClick.AddListener([self, i] {
        if (self) self->Copy(i);
      });
    if (r->edit)
      r->edit->onClick.AddListener([self, i] {
        if (self) self->Edit(i);
      });
  }
  // The height counts every entry, with or without a row: 3 levels give 3 * 92 + 8 = 284, and an
  // empty list leaves just the gap of 8.
  content->SetSizeWithCurrentAnchors(1, kRowPitch * static_cast<float>(m_listed.size()) + kRowGap);
}

void MyLevelsDialog::Edit(size_t index) {
  // m_opening is shared with Play, so the first tap on either button blocks both from then on;
  // nothing in this class resets it. The test stands before PlayClick, so an ignored tap makes no
  // sound.
  if (index >= m_listed.size() || m_listed[index].broken || m_opening) return;
  PlayClick();
  m_opening = true;
  PlayerPlay::Edit(m_listed[index].path);
}

void MyLevelsDialog::Play(size_t index) {
  if (index >= m_listed.size() || m_listed[index].broken || m_opening) return;
  PlayClick();
  m_opening = true;
  // A player's own level is not a level of the pack: no interstitial stands before it.
  PlayerPlay::Begin({m_listed[index].path, kMenuScene, false});
}

void MyLevelsDialog::Copy(size_t index) {
  // m_opening is not tested here, as copying opens no scene.
  if (index >= m_listed.size() || m_listed[index].broken) return;
  PlayClick();
  std::string error;
  const std::string code = PlayerLevels::Export(m_listed[index].path, error);
  // An empty code is the sign that the export failed; the reason is then in error.
  if (code.empty()) {
    // The file went bad since it was listed (edited meanwhile): list it as it is now.
    Debug::LogWarning("MY LEVELS: cannot copy " + m_listed[index].path.string() + ": " + error);
    // After this the index may name another level or none, so nothing further down this branch
    // reads m_listed. The status is set last and describes the failed copy.
    Refresh();
    ShowStatus(Localization::Get("mylevels.broken"), true);
    return;
  }
  if (!Clipboard::SetText(code)) {
    Debug::LogWarning("MY LEVELS: the clipboard refused the level code");
    ShowStatus(Localization::Get("mylevels.copy_failed"), true);
    return;
  }
  ShowStatus(Localization::Format("mylevels.copied_code", m_listed[index].number));
  ShowToast(Localization::Get("mylevels.copied"));
}

void MyLevelsDialog::Paste() {
  PlayClick();
  const std::string text = Clipboard::GetText();
  // Text made only of spaces, tabs and line breaks counts as an empty clipboard, so the player is
  // not told that a code is bad when there is none.
  if (text.find_first_not_of(" \t\r\n") == std::string::npos) {
    ShowStatus(Localization::Get("mylevels.clipboard_empty"), true);
    return;
  }
  std::string error;
  const auto saved = PlayerLevels::Import(text, error);
  if (!saved) {
    // A bad code says what is wrong with it; a good code around a level that does not load
    // says so, and the log has the level's own error.
    if (error.rfind("share.error.", 0) == 0) {
      // An error with this prefix is itself a localization key and can be shown as it is; other
      // errors are plain text meant for the log.
      ShowStatus(Localization::Get(error), true);
    } else {
      Debug::LogWarning("MY LEVELS: the pasted level does not load: " + error);
      ShowStatus(Localization::Get("mylevels.import_bad_level"), true);
    }
    return;
  }
  Refresh();
  // The import returns a path, not a row number, so the new level is looked up in the rebuilt
  // list. The paths are compared as written, without asking the file system whether two spellings
  // mean one file.
  const auto it = std::find_if(m_listed.begin(), m_listed.end(),
                               [&](const Listed& l) { return l.path == *saved; });
  if (it == m_listed.end()) return;
  ScrollToRow(static_cast<size_t>(it - m_listed.begin()));
  // The row can be missing even when the entry is listed, if its template could not be used.
  if (it->row) it->row->MarkNew();
  // The status line, not a toast: a toast would cover the list the new level just joined.
  ShowStatus(Localization::Format("mylevels.imported", it->number));
}

std::string MyLevelsDialog::statusText() const {
  return status ? status->text : std::string();
}

void MyLevelsDialog::ShowStatus(const std::string& text, bool problem) {
  if (!status) return;
  status->text = text;
  status->color = problem ? problemColor : doneColor;
}

void MyLevelsDialog::ScrollToRow(size_t index) {
  // With fewer than two entries there is nothing to scroll between, and the division below would
  // be by zero.
  if (!scroll || !content || m_listed.size() < 2) return;
  // Vertically 1 shows the top of the content and 0 its bottom.
  const float last = static_cast<float>(m_listed.size() - 1);
  // With 5 entries last is 4: index 0 gives 1 (top), index 2 gives 0.5 and index 4 gives 0
  // (bottom). The clamp keeps an index past the end at the bottom.
  scroll->SetVerticalNormalizedPosition(1.0f -
                                        std::clamp(static_cast<float>(index) / last, 0.f, 1.f));
}
