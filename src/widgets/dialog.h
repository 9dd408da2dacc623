#pragma once
// The dialog framework: every modal window of the game is a Dialog made from a template, shown
// and hidden by its own animator, closed by the back key and destroyed when it closes. One
// DialogController per scene creates dialogs by DialogType, keeps the current dialog and a stack
// of the dialogs it opened, and decides by a DialogShow mode what happens to the dialog already
// showing.
//
// References to dialogs are weak: a destroyed dialog reads as no dialog everywhere, so `current`
// reads null once its dialog is gone, and stale stack entries (a replaced dialog that finished
// its hide animation) re-show as nothing.
//
// Clocks: the hide animation's wait before a closing dialog is destroyed runs in game time; every
// Close() first sets the time scale back to 1, so that wait always runs. The dialogs' animators
// run in real time, so the pause dialog animates while the game is frozen behind it.

#include <functional>
#include <string>
#include <vector>

#include "platform/anim/animation_clip.h"
#include "platform/core/assets.h"
#include "platform/core/callback.h"
#include "platform/core/messages.h"
#include "platform/core/scene.h"
#include "platform/data/localization.h"

class Animator;
class Button;
class Text;
struct Sprite;

/// The dialog kinds; the value indexes the controller's template list.
enum class DialogType {
  QuitGame = 0,
  Pause = 1,
  Settings = 2,  // no code opens it; a layout may
  YesNo = 3,
  Ok = 4,
  InviteFriends = 5,  // no code opens it; a layout may
  PromoteQuit = 6,    // no code opens it; a layout may
  Complete = 7,
  Rate = 8,
  Option = 9,
  Shop = 10,      // the in-level booster shop
  MyLevels = 11,  // the map's list of the player's own levels
};
inline constexpr int kDialogTypeCount = 12;

/// What ShowDialog does with the dialog that is current when a new one is shown.
enum class DialogShow {
  /// With a current dialog the new one is destroyed at once and not shown.
  DONT_SHOW_IF_OTHERS_SHOWING = 0,
  /// The current dialog is closed.
  REPLACE_CURRENT = 1,
  /// The current dialog is hidden (deactivated, kept). It stays invisible when re-shown.
  STACK = 2,
  /// The new dialog becomes current and is shown, without being registered or pushed (the
  /// controller uses it to re-show the dialog under a closed one).
  SHOW_PREVIOUS = 3,
  /// The current dialog stays visible below the new one.
  OVER_CURRENT = 4,
  /// The same as OVER_CURRENT.
  NOT_REPLACE_CURRENT = 5,
};

template <>
struct EnumNames<DialogType> {
  static constexpr const char* const kNames[] = {
      "QuitGame",    "Pause",    "Settings", "YesNo",  "Ok",   "InviteFriends",
      "PromoteQuit", "Complete", "Rate",     "Option", "Shop", "MyLevels"};
  static constexpr const char* const* names = kNames;
  static constexpr int count = kDialogTypeCount;
};

template <>
struct EnumNames<DialogShow> {
  static constexpr const char* const kNames[] = {
      "DONT_SHOW_IF_OTHERS_SHOWING", "REPLACE_CURRENT", "STACK", "SHOW_PREVIOUS", "OVER_CURRENT",
      "NOT_REPLACE_CURRENT"};
  static constexpr const char* const* names = kNames;
  static constexpr int count = 6;
};

/// The base of every dialog. Layout buttons reach its handlers by name ("Close", and the
/// subclasses' own).
class Dialog : public Component, public MessageReceiver {
 public:
  static constexpr const char* kIdleState = "Idle";

  Dialog();

  /// Shows and hides the window with the triggers "show" and "hide"; rests in "Idle". Taken
  /// from the dialog's own object when it wakes if the layout leaves it empty.
  Ref<Animator> anim;
  /// The hide animation; its length is how long a closing dialog waits (game time) before it
  /// is destroyed. Not laid out: the dialog is destroyed at once.
  const AnimationClip* hidingAnimation = nullptr;
  /// Objects carrying the title and message text labels (set by the message dialogs).
  Ref<GameObject> title;
  Ref<GameObject> message;

  /// Raised when the dialog starts showing.
  Callback<Dialog*> onDialogOpened;
  /// Raised just before the dialog is destroyed.
  Callback<Dialog*> onDialogClosed;
  /// Raised after the dialog was marked for destruction (it is gone at the end of the frame).
  Callback<> onDialogCompleteClosed;

  /// Stamped by the controller when it creates the dialog.
  DialogType dialogType = DialogType::QuitGame;
  /// The animator state IsIdle read last.
  std::string info;
  /// True between a successful Show and Close or Hide.
  bool isShowing = false;

  static void Bind(Binder<Dialog>& b);

  void Awake() override;
  /// The back key closes the dialog, unless it is a Complete dialog. Only the controller's
  /// current dialog reacts, and one press closes one dialog.
  void Update() override;

  /// Only with an animator resting in "Idle": isShowing = true, fires "show", raises
  /// onDialogOpened. Otherwise nothing. Never reactivates a dialog Hide() deactivated.
  virtual void Show();
  /// Sets the time scale to 1 (always); then, when showing: plays the hide animation and
  /// destroys the dialog after it (game time), or at once without animation.
  virtual void Close();
  /// Raises onDialogClosed, destroys the dialog's object, raises onDialogCompleteClosed.
  void DoClose();
  /// Deactivates the dialog's object (not destroyed); isShowing = false.
  void Hide();
  /// Whether the animator's current state on layer 0 is "Idle" (false without an animator).
  bool IsIdle();
  bool IsShowing() const { return isShowing; }

 protected:
  /// The click sound of every button.
  static void PlayClick();
};

/// One scene's dialog manager. Layout buttons reach "ShowDialog" (with the type as argument)
/// and "CloseCurrentDialog" by name.
class DialogController : public Component, public MessageReceiver {
 public:
  DialogController();

  /// The controller of the scene that woke last; null when it is gone.
  static inline DialogController* instance = nullptr;

  /// The current dialog (reads null once destroyed).
  Ref<Dialog> current;
  /// Dialog templates indexed by DialogType value; null entries for types the scene lacks.
  std::vector<const Template*> baseDialogs;
  /// Dialogs shown with a registering mode, most recent last (the top).
  std::vector<Ref<Dialog>> dialogs;

  static void Bind(Binder<DialogController>& b);
  void Awake() override;
  void OnDestroy() override;

  /// A new dialog from baseDialogs[type], its type stamped, at the template's own position with
  /// the controller's rotation. Null (with a logged layout error) when the type has no template.
  Dialog* GetDialog(DialogType type);
  /// Shows a created dialog as `option` says. A null dialog becomes "no current dialog".
  void ShowDialog(Dialog* dialog, DialogShow option);
  void ShowDialog(DialogType type, DialogShow option);
  /// The form layout buttons bind: DONT_SHOW_IF_OTHERS_SHOWING.
  void ShowDialog(int type);

  /// A YesNo dialog with its title and message labels set and its two actions, shown as
  /// `option` says. Returns it (null when the scene has no YesNo template).
  Dialog* ShowYesNoDialog(const std::string& title, const std::string& content,
                          std::function<void()> onYesListener, std::function<void()> onNoListenter,
                          DialogShow option);
  Dialog* ShowOkDialog(const std::string& title, const std::string& content,
                       std::function<void()> onOkListener, DialogShow option);

  void CloseCurrentDialog();
  void CloseDialog(DialogType type);
  bool IsDialogShowing() const;
  bool IsDialogShowing(DialogType type) const;

  void OnOneDialogOpened(Dialog* dialog);
  /// For the current dialog: no current dialog, pop the top, re-show the new top with
  /// SHOW_PREVIOUS. For any other dialog (replaced while it hid): nothing.
  void OnOneDialogClosed(Dialog* dialog);

  /// The back key is handled once per frame: true when this frame's press already closed a
  /// dialog (or was taken by one).
  bool TakeBackKey();

 private:
  int64_t m_backKeyFrame = -1;
};

/// A message with Yes and No.
class YesNoDialog : public Dialog {
 public:
  YesNoDialog();
  std::function<void()> onYesClick;
  std::function<void()> onNoClick;

  static void Bind(Binder<YesNoDialog>& b) { b.template Inherit<Dialog>(); }
  /// Runs onYesClick when set, plays the click, closes.
  virtual void OnYesClick();
  virtual void OnNoClick();
};

/// A message with one button.
class OkDialog : public Dialog {
 public:
  OkDialog();
  std::function<void()> onOkClick;

  static void Bind(Binder<OkDialog>& b) { b.template Inherit<Dialog>(); }
  /// Click, onOkClick when set, click again, close.
  virtual void OnOkClick();
};

/// The in-level pause. Freezes game time (time scale 0) when it first runs; every way out
/// goes through an interstitial (shown or not) before it acts.
class PauseDialog : public YesNoDialog {
 public:
  PauseDialog();
  static void Bind(Binder<PauseDialog>& b) { b.template Inherit<YesNoDialog>(); }
  void Start() override;
  /// Yes: interstitial, then the level map (with the fader) at time scale 1.
  void MenuClick();
  /// No: interstitial, then time scale 1. The dialog closes right after the request.
  void ContinueClick();
  /// Asks "replay?" in a YesNo dialog stacked over this one; yes: interstitial, then reload the
  /// level with the fader, click, close, time scale 1 (the dialog stays open until the
  /// interstitial is over); no: back to this dialog.
  void ReplayClick();
  void OnToggleChanged();

  /// Loads the level map with the fader at time scale 1.
  static void GotoMenu();

  /// Where Menu leads instead of the level map, while set: the game scene sets it while it plays
  /// a player's own level, which goes back to where it was opened from (the editor, the map).
  static inline std::function<void()> leaveLevel;
};

/// "Quit the game?": yes quits the application, no closes.
class QuitGameDialog : public YesNoDialog {
 public:
  static void Bind(Binder<QuitGameDialog>& b) { b.template Inherit<YesNoDialog>(); }
  void Start() override;
};

/// The rate prompt: yes opens the store page (and the prompt never returns); no holds the
/// prompt back for a while (the ask-rate time).
class RateDialog : public YesNoDialog {
 public:
  static void Bind(Binder<RateDialog>& b) { b.template Inherit<YesNoDialog>(); }
  void OnYesClick() override;
  void OnNoClick() override;
};

/// Options: the language and the throw control. Its yes and no actions are unset, so both just
/// close it.
class OptionDialog : public YesNoDialog {
 public:
  OptionDialog();
  /// The language names of the switch; only the length is used.
  std::vector<std::string> _language;
  /// The throw-control switch: `ttt` selects throwing on release (flag true), `rtt` the throw
  /// button (flag false). The selected one shows _sprite[0] and cannot be pressed; the other
  /// shows _sprite[1].
  Ref<Button> ttt;
  Ref<Button> rtt;
  std::vector<const Sprite*> _sprite;
  /// Shows the current language's name (optional).
  Ref<Text> languageLabel;

  static void Bind(Binder<OptionDialog>& b);
  void Start() override;
  void OnDestroy() override;

  /// Stores the throw-control flag and updates the switch.
  void ChangePlay(bool value);
  /// Next (true) or previous language index, wrapping over _language; indexes 0..5 switch to
  /// English, French, Italian, German, Chinese, Russian; others are only stored.
  void ChangeLanguage(bool value);
  void SetEnglish();
  void SetItalian();
  void SetJapanese();
  /// The languages of indexes 0..5, in order.
  static constexpr SystemLanguage kLanguageByIndex[] = {
      SystemLanguage::English, SystemLanguage::French,  SystemLanguage::Italian,
      SystemLanguage::German,  SystemLanguage::Chinese, SystemLanguage::Russian};
  /// The index of `language` in that list; -1 for one the list does not offer.
  static int IndexOf(SystemLanguage language);

 private:
  void ShowSwitch(bool value);
  void ShowLanguage();
  Callback<>::Token m_languageToken = 0;
  bool m_subscribed = false;
};

/// The first scene's quit confirmation.
class QuitGame : public Component, public MessageReceiver {
 public:
  static inline QuitGame* instance = nullptr;
  QuitGame() {
    RegisterCall("ShowConfirmDialog", [this] { ShowConfirmDialog(); });
  }
  void Awake() override { instance = this; }
  void OnDestroy() override {
    if (instance == this) instance = nullptr;
  }
  /// A new QuitGame dialog with REPLACE_CURRENT.
  void ShowConfirmDialog();
};
