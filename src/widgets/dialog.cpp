/*
 * Creates dialogs from templates, keeps one current over a stack, and runs what their buttons do.
 * A dialog is made by GetDialog, may get labels and actions, and goes to ShowDialog, which
 * subscribes the controller to it and calls Show. Close leads to DoClose, whose onDialogClosed
 * brings the controller to OnOneDialogClosed, where the dialog below is shown again. The time
 * scale is shared state: the pause dialog sets it to 0 and Dialog::Close sets it to 1, so whatever
 * must keep the game frozen has to set 0 again after a Close.
 */
#include "widgets/dialog.h"

#include "bridge/bridge.h"
#include "feedback/sound.h"
#include "platform/anim/animator.h"
#include "platform/core/application.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/data/localization.h"
#include "platform/ui/input.h"
#include "platform/ui/ui.h"
#include "state/progress.h"
#include "state/scenes.h"
#include "state/secure_prefs.h"
#include "widgets/utils.h"

namespace {
// Sets the text of the label on `holder`, when it is laid out and carries one.
void SetLabelText(const Ref<GameObject>& holder, const std::string& text) {
  if (!holder) return;
  if (Text* label = holder->GetComponent<Text>()) label->text = text;
}

// A created dialog as the kind its type promises; a template of another kind is a layout error,
// and the stray copy goes at once instead of lingering unshown.
template <class T>
T* As(Dialog* dialog) {
  if (!dialog) return nullptr;
  if (auto* d = dynamic_cast<T*>(dialog)) return d;
  Debug::LogError("DIALOG: template of type " +
                  std::to_string(static_cast<int>(dialog->dialogType)) +
                  " does not make the dialog its type needs");
  Destroy(dialog->gameObject());
  return nullptr;
}

// Every way out of a dialog that waits for an interstitial goes through here. Without a bridge
// (a scene laid out without the services) nothing could ever run the action, so it runs at once,
// as it would after an interstitial that was not shown.
void AfterInterstitial(std::function<void()> action) {
  if (auto* bridge = Tarnix::Bridge::BridgeController::instance) {
    bridge->ShowIntersitialAd(true, CallbackEvent(std::move(action)));
    return;
  }
  action();
}
}  // namespace

// --- Dialog ----------------------------------------------------------------------------------

Dialog::Dialog() {
  // The lambda calls Close virtually when the button is pressed, so a subclass's override is
  // reached although the base constructor registers it.
  RegisterCall("Close", [this] { Close(); });
}

void Dialog::Bind(Binder<Dialog>& b) {
  b.Field("anim", &Dialog::anim);
  b.Field("hidingAnimation", &Dialog::hidingAnimation);
  b.Field("title", &Dialog::title);
  b.Field("message", &Dialog::message);
}

void Dialog::Awake() {
  if (!anim) anim = GetComponent<Animator>();
}

void Dialog::Update() {
  if (dialogType == DialogType::Complete || !Input::GetKeyDown(KeyCode::Escape)) return;
  // Dialogs shown over one another are all awake; the press belongs to the top one only, and
  // a dialog that closes at once must not hand the same press to the one it uncovers.
  if (DialogController* controller = DialogController::instance) {
    // The order of the two tests matters: a dialog that is not current returns before TakeBackKey,
    // so it does not use up the press meant for the top one.
    if (controller->current.get() != this || !controller->TakeBackKey()) return;
  }
  Close();
}

bool Dialog::IsIdle() {
  if (!anim) return false;
  info = anim->GetCurrentAnimatorStateInfo(0).name;
  return info == kIdleState;
}

void Dialog::Show() {
  if (!anim || !IsIdle()) return;
  isShowing = true;
  anim->SetTrigger("show");
  onDialogOpened.Invoke(this);
}

void Dialog::Close() {
  // Comes before the isShowing check so that time resumes even when nothing is left to close, and
  // before the Invoke below, whose game-time wait would not end at scale 0.
  Time::SetTimeScale(1);
  if (!isShowing) return;
  // Cleared before the wait, so a second Close during the hide animation returns early and DoClose
  // is not scheduled twice.
  isShowing = false;
  // Outside the idle state, for instance while the show animation still runs, the dialog is
  // destroyed without the hide animation.
  if (anim && IsIdle() && hidingAnimation) {
    anim->SetTrigger("hide");
    Invoke("DoClose", hidingAnimation->length(), [this] { DoClose(); });
  } else {
    DoClose();
  }
}

void Dialog::DoClose() {
  // Handlers run while the dialog still exists, because the controller compares its pointer with
  // current. Destruction takes effect at the end of the frame, so the last callback can still be
  // raised on this object.
  onDialogClosed.Invoke(this);
  Destroy(gameObject());
  onDialogCompleteClosed.Invoke();
}

void Dialog::Hide() {
  gameObject()->SetActive(false);
  isShowing = false;
}

void Dialog::PlayClick() {
  if (Sound::instance) Sound::instance->PlayButton(Sound::Button::Default);
}

// --- DialogController ------------------------------------------------------------------------

DialogController::DialogController() {
  // Wired calls pass a float, so 4.0 becomes index 4, the Ok dialog.
  RegisterFloatCall("ShowDialog", [this](float type) { ShowDialog(static_cast<int>(type)); });
  RegisterCall("CloseCurrentDialog", [this] { CloseCurrentDialog(); });
}

void DialogController::Bind(Binder<DialogController>& b) {
  b.Field("baseDialogs", &DialogController::baseDialogs);
}

void DialogController::Awake() {
  instance = this;
}

void DialogController::OnDestroy() {
  // If another controller has woken since, the slot belongs to that one and must survive the
  // destruction of this one.
  if (instance == this) instance = nullptr;
}

Dialog* DialogController::GetDialog(DialogType type) {
  const int index = static_cast<int>(type);
  const Template* tmpl =
      index >= 0 && index < static_cast<int>(baseDialogs.size()) ? baseDialogs[index] : nullptr;
  if (!tmpl) {
    Debug::LogError("DIALOG: " + gameObject()->name + ": no dialog template for type " +
                    std::to_string(index) + "; add one to baseDialogs");
    return nullptr;
  }
  const Vector3 position = tmpl->root().position.value_or(Vector3{});
  GameObject* obj = Instantiate(tmpl, position, transform()->eulerZ());
  Dialog* dialog = obj ? obj->GetComponent<Dialog>() : nullptr;
  if (!dialog) {
    Debug::LogError("DIALOG: template '" + tmpl->name() + "' has no Dialog component");
    if (obj) Destroy(obj);
    return nullptr;
  }
  // Stamped only after Instantiate, so code that runs during creation sees the default type,
  // QuitGame.
  dialog->dialogType = type;
  return dialog;
}

void DialogController::ShowDialog(Dialog* dialog, DialogShow option) {
  if (Dialog* previous = current.get()) {
    switch (option) {
      case DialogShow::STACK:
        previous->Hide();
        break;
      case DialogShow::REPLACE_CURRENT:
        // Without a hide animation this closes at once: OnOneDialogClosed runs here, pops the
        // entry and may make the dialog below current, and the assignment after the switch then
        // puts the new dialog in its place. With an animation the close is reported later, when
        // the old dialog is no longer current, and is ignored.
        previous->Close();
        break;
      case DialogShow::DONT_SHOW_IF_OTHERS_SHOWING:
        // The new dialog already exists by now, so turning it down means destroying it; current
        // and the stack stay as they are.
        if (dialog) Destroy(dialog->gameObject());
        return;
      default:
        break;
    }
  }
  current = dialog;
  if (!dialog) return;
  // A dialog shown again is already on the stack and subscribed; registering it twice would push a
  // second entry and run its handlers twice.
  if (option == DialogShow::SHOW_PREVIOUS) {
    dialog->Show();
    return;
  }
  // The handlers hold the controller weakly: a dialog may outlive its scene's controller.
  Ref<DialogController> self(this);
  dialog->onDialogOpened.Subscribe([self](Dialog* d) {
    if (self) self->OnOneDialogOpened(d);
  });
  dialog->onDialogClosed.Subscribe([self](Dialog* d) {
    if (self) self->OnOneDialogClosed(d);
  });
  dialogs.push_back(dialog);
  dialog->Show();
}

void DialogController::ShowDialog(DialogType type, DialogShow option) {
  ShowDialog(GetDialog(type), option);
}

void DialogController::ShowDialog(int type) {
  ShowDialog(GetDialog(static_cast<DialogType>(type)), DialogShow::DONT_SHOW_IF_OTHERS_SHOWING);
}

Dialog* DialogController::ShowYesNoDialog(const std::string& title, const std::string& content,
                                          std::function<void()> onYesListener,
                                          std::function<void()> onNoListenter, DialogShow option) {
  auto* dialog = As<YesNoDialog>(GetDialog(DialogType::YesNo));
  if (!dialog) return nullptr;
  SetLabelText(dialog->title, title);
  SetLabelText(dialog->message, content);
  dialog->onYesClick = std::move(onYesListener);
  dialog->onNoClick = std::move(onNoListenter);
  ShowDialog(dialog, option);
  return dialog;
}

Dialog* DialogController::ShowOkDialog(const std::string& title, const std::string& content,
                                       std::function<void()> onOkListener, DialogShow option) {
  auto* dialog = As<OkDialog>(GetDialog(DialogType::Ok));
  if (!dialog) return nullptr;
  SetLabelText(dialog->title, title);
  SetLabelText(dialog->message, content);
  dialog->onOkClick = std::move(onOkListener);
  ShowDialog(dialog, option);
  return dialog;
}

void DialogController::CloseCurrentDialog() {
  if (Dialog* d = current.get()) d->Close();
}

void DialogController::CloseDialog(DialogType type) {
  if (Dialog* d = current.get(); d && d->dialogType == type) d->Close();
}

bool DialogController::IsDialogShowing() const {
  return current.get() != nullptr;
}

bool DialogController::IsDialogShowing(DialogType type) const {
  Dialog* d = current.get();
  return d && d->dialogType == type;
}

void DialogController::OnOneDialogOpened(Dialog* /*dialog*/) {}

void DialogController::OnOneDialogClosed(Dialog* dialog) {
  // A replaced dialog reports here after its successor became current; popping then would remove
  // the successor's entry.
  if (dialog != current.get()) return;
  current = nullptr;
  if (!dialogs.empty()) dialogs.pop_back();
  if (!dialogs.empty()) ShowDialog(dialogs.back().get(), DialogShow::SHOW_PREVIOUS);
}

bool DialogController::TakeBackKey() {
  const int64_t frame = Time::frameCount();
  // The first call in a frame records it and gets true; later calls in the same frame get false.
  // The initial -1 lets frame 0 count as new.
  if (m_backKeyFrame == frame) return false;
  m_backKeyFrame = frame;
  return true;
}

// --- Message dialogs -------------------------------------------------------------------------

YesNoDialog::YesNoDialog() {
  // Both handlers are virtual, so RateDialog's overrides are reached through these registrations.
  RegisterCall("OnYesClick", [this] { OnYesClick(); });
  RegisterCall("OnNoClick", [this] { OnNoClick(); });
}

// The action runs before Close, so a time scale it sets at once is overwritten with 1.
void YesNoDialog::OnYesClick() {
  if (onYesClick) onYesClick();
  PlayClick();
  Close();
}

void YesNoDialog::OnNoClick() {
  if (onNoClick) onNoClick();
  PlayClick();
  Close();
}

OkDialog::OkDialog() {
  RegisterCall("OnOkClick", [this] { OnOkClick(); });
}

void OkDialog::OnOkClick() {
  PlayClick();
  if (onOkClick) onOkClick();
  PlayClick();
  Close();
}

// Replaces an onYesClick set before the first run; onNoClick is not touched, so without one No
// just closes.
void QuitGameDialog::Start() {
  onYesClick = [] { Application::Quit(); };
}

void RateDialog::OnYesClick() {
  YesNoDialog::OnYesClick();
  CUtils::RateGame();
}

void RateDialog::OnNoClick() {
  YesNoDialog::OnNoClick();
  Tossa::Utils::SetAskRateTime();
}

void QuitGame::ShowConfirmDialog() {
  if (DialogController* controller = DialogController::instance)
    controller->ShowDialog(DialogType::QuitGame, DialogShow::REPLACE_CURRENT);
}

// --- Pause -----------------------------------------------------------------------------------

PauseDialog::PauseDialog() {
  RegisterCall("MenuClick", [this] { MenuClick(); });
  RegisterCall("ContinueClick", [this] { ContinueClick(); });
  RegisterCall("ReplayClick", [this] { ReplayClick(); });
  RegisterCall("OnToggleChanged", [this] { OnToggleChanged(); });
}

// Buttons wired to the inherited Yes and No reach the same two handlers as those wired by name,
// but the Yes and No path also plays the click and closes the dialog.
void PauseDialog::Start() {
  onYesClick = [this] { MenuClick(); };
  onNoClick = [this] { ContinueClick(); };
  Time::SetTimeScale(0);
}

void PauseDialog::GotoMenu() {
  if (leaveLevel)
    leaveLevel();
  else
    CUtils::LoadScene(kMenuScene, true);
  Time::SetTimeScale(1);
}

void PauseDialog::MenuClick() {
  // Captures nothing, so the action still works when the dialog was destroyed before the
  // interstitial ended.
  AfterInterstitial([] { GotoMenu(); });
}

void PauseDialog::ContinueClick() {
  AfterInterstitial([] { Time::SetTimeScale(1); });
}

void PauseDialog::ReplayClick() {
  // The attempt in play is lost with a replay: the player confirms first. The interstitial may
  // close after the dialog is gone (the scene reloads, a back press): the dialog is held weakly
  // and the replay happens either way.
  Ref<PauseDialog> self(this);
  // Shared by the replay action and the close handler below, which may run in either order.
  // Without a bridge the action runs inside the Yes click: the flag is true when the question
  // closes, and the time scale stays 1. If the question closes while the interstitial is still up,
  // the flag is false, the handler freezes the game again, and the action later sets the scale to
  // 1.
  auto replayed = std::make_shared<bool>(false);
  auto replay = [self, replayed] {
    AfterInterstitial([self, replayed] {
      *replayed = true;
      CUtils::ReloadScene(true);
      PlayClick();
      if (self) self->Close();
      Time::SetTimeScale(1);
    });
  };
  DialogController* controller = DialogController::instance;
  Dialog* ask = controller ? controller->ShowYesNoDialog(Localization::Get("common.replay"),
                                                         Localization::Get("replay.confirm"),
                                                         replay, nullptr, DialogShow::OVER_CURRENT)
                           : nullptr;
  if (!ask) return replay();
  // Closing a dialog resumes the game; the level stays frozen behind the pause until the player
  // leaves it (back to it with "no", or while the interstitial before the replay is up).
  ask->onDialogClosed.Subscribe([self, replayed](Dialog*) {
    if (!*replayed && self) Time::SetTimeScale(0);
  });
}

void PauseDialog::OnToggleChanged() {
  PlayClick();
}

// --- Options ---------------------------------------------------------------------------------

OptionDialog::OptionDialog() {
  // Wired calls pass a switch's value as 1 or 0.
  RegisterFloatCall("ChangeLanguage", [this](float next) { ChangeLanguage(next > 0.5f); });
  RegisterFloatCall("ChangePlay", [this](float value) { ChangePlay(value > 0.5f); });
  RegisterCall("SetEnglish", [this] { SetEnglish(); });
  RegisterCall("SetItalian", [this] { SetItalian(); });
  RegisterCall("SetJapanese", [this] { SetJapanese(); });
}

void OptionDialog::Bind(Binder<OptionDialog>& b) {
  b.template Inherit<YesNoDialog>();
  b.Field("_language", &OptionDialog::_language);
  b.Field("ttt", &OptionDialog::ttt);
  b.Field("rtt", &OptionDialog::rtt);
  b.Field("_sprite", &OptionDialog::_sprite);
  b.Field("languageLabel", &OptionDialog::languageLabel);
}

void OptionDialog::Start() {
  ShowSwitch(LevelController::GetHowToPlay());
  ShowLanguage();
  m_languageToken = Localization::onLanguageChanged().Subscribe([this] { ShowLanguage(); });
  m_subscribed = true;
}

// The handler holds a plain pointer, so it must be removed before the dialog goes. The flag covers
// a dialog destroyed before Start, which has no token to give back.
void OptionDialog::OnDestroy() {
  if (m_subscribed) Localization::onLanguageChanged().Unsubscribe(m_languageToken);
  m_subscribed = false;
}

void OptionDialog::ShowSwitch(bool value) {
  // Each sprite is looked up on its own, so a list of one still yields the selected sprite and
  // null for the other.
  const Sprite* selected = _sprite.size() > 0 ? _sprite[0] : nullptr;
  const Sprite* other = _sprite.size() > 1 ? _sprite[1] : nullptr;
  if (Button* release = ttt.get()) {
    release->interactable = !value;
    if (Image* image = release->GetComponent<Image>()) image->sprite = value ? selected : other;
  }
  if (Button* button = rtt.get()) {
    button->interactable = value;
    if (Image* image = button->GetComponent<Image>()) image->sprite = value ? other : selected;
  }
}

void OptionDialog::ShowLanguage() {
  if (Text* label = languageLabel.get()) label->text = Localization::Get("language.name");
}

void OptionDialog::ChangePlay(bool value) {
  LevelController::SetHowToPlay(value);
  // A setting the player changes is kept from that moment, whatever ends the game next.
  CPlayerPrefs::Save();
  ShowSwitch(value);
}

void OptionDialog::ChangeLanguage(bool value) {
  const int count = static_cast<int>(_language.size());
  if (count == 0) return;  // no list laid out: nothing to switch between
  int index = LevelController::GetLanguage();
  // Wraps at both ends: with six names, next from 5 gives 0 and previous from 0 gives 5.
  if (value)
    index = index >= count - 1 ? 0 : index + 1;
  else
    index = index <= 0 ? count - 1 : index - 1;
  LevelController::SetLanguage(index);
  CPlayerPrefs::Save();
  Debug::Log(std::to_string(index));
  // The name list may be longer than kLanguageByIndex: with seven names, index 6 is stored but
  // switches no language. After a switch the label follows through the subscription made in Start.
  if (index >= 0 && index < static_cast<int>(std::size(kLanguageByIndex)))
    Localization::SetLanguage(kLanguageByIndex[index]);
}

// Japanese, which SetJapanese selects, is not in the list and gives -1.
int OptionDialog::IndexOf(SystemLanguage language) {
  for (int i = 0; i < static_cast<int>(std::size(kLanguageByIndex)); ++i)
    if (kLanguageByIndex[i] == language) return i;
  return -1;
}

void OptionDialog::SetEnglish() {
  Localization::SetLanguage(SystemLanguage::English);
}

void OptionDialog::SetItalian() {
  Localization::SetLanguage(SystemLanguage::Italian);
}

void OptionDialog::SetJapanese() {
  Localization::SetLanguage(SystemLanguage::Japanese);
}

REGISTER_COMPONENT(DialogController);
REGISTER_COMPONENT(Dialog);
REGISTER_COMPONENT(YesNoDialog);
REGISTER_COMPONENT(OkDialog);
REGISTER_COMPONENT(PauseDialog);
REGISTER_COMPONENT(QuitGameDialog);
REGISTER_COMPONENT(RateDialog);
REGISTER_COMPONENT(OptionDialog);
REGISTER_COMPONENT(QuitGame);
