/*
 * Turns clicks into dialogs, bridge calls and scene loads. The handlers call
 * MyButton::OnButtonClick first and look up the dialog controller or the bridge at the moment of
 * the click, so a button holds no pointer to either. Where that object is null, the dialog and
 * bridge buttons do nothing more, while replay goes on without it. Replay has the longest path
 * (confirmation, interstitial, reload), and its callbacks are built to work after the button
 * itself is gone.
 */
#include "ui/dialog_buttons.h"

#include "bridge/bridge.h"
#include "platform/core/time.h"
#include "platform/data/localization.h"
#include "widgets/utils.h"

void ButtonPause::OnButtonClick() {
  MyButton::OnButtonClick();
  if (DialogController* controller = DialogController::instance)
    controller->ShowDialog(controller->GetDialog(DialogType::Pause), DialogShow::REPLACE_CURRENT);
}

void ButtonOptions::OnButtonClick() {
  MyButton::OnButtonClick();
  if (DialogController* controller = DialogController::instance)
    controller->ShowDialog(DialogType::Option, DialogShow::REPLACE_CURRENT);
}

void ButtonRate::OnButtonClick() {
  MyButton::OnButtonClick();
  CUtils::RateGame();
}

void ButtonFacebook::OnButtonClick() {
  MyButton::OnButtonClick();
  if (auto* bridge = Tarnix::Bridge::BridgeController::instance) bridge->ShowFacebook();
}

void ButtonShare::OnButtonClick() {
  MyButton::OnButtonClick();
  if (auto* bridge = Tarnix::Bridge::BridgeController::instance) bridge->ShareGame();
}

void ButtonInstagram::OnButtonClick() {
  MyButton::OnButtonClick();
  if (auto* bridge = Tarnix::Bridge::BridgeController::instance) bridge->ShowInstagram();
}

void ButtonOpenDialog::Bind(Binder<ButtonOpenDialog>& b) {
  b.template Inherit<MyButton>();
  b.Field("dialogType", &ButtonOpenDialog::dialogType);
  b.Field("dialogShow", &ButtonOpenDialog::dialogShow);
}

void ButtonOpenDialog::OnButtonClick() {
  MyButton::OnButtonClick();
  if (DialogController* controller = DialogController::instance)
    controller->ShowDialog(dialogType, dialogShow);
}

void ButtonReplay::Bind(Binder<ButtonReplay>& b) {
  b.template Inherit<MyButton>();
  b.Field("showConfirmDialog", &ButtonReplay::showConfirmDialog);
  b.Field("useScreenFader", &ButtonReplay::useScreenFader);
}

void ButtonReplay::OnButtonClick() {
  MyButton::OnButtonClick();
  DialogController* controller = DialogController::instance;
  // With no dialog controller there is nothing to ask with, so the replay starts unconfirmed.
  // STACK is used here where the pause and option buttons replace the current dialog.
  if (showConfirmDialog && controller) {
    // The confirmation can outlive this button (its dialog closes under it): hold it weakly.
    Ref<ButtonReplay> self(this);
    controller->ShowYesNoDialog(
        "", Localization::Get("replay.confirm"),
        [self] {
          if (self) self->Replay();
        },
        nullptr, DialogShow::STACK);
    // The dialog's yes callback takes over from here; falling through would replay before the
    // player has answered.
    return;
  }
  Replay();
}

void ButtonReplay::Replay() {
  // Copied to a local so that the reload callback captures a plain bool and not the button, which
  // may be destroyed before the interstitial hands control back.
  const bool fader = useScreenFader;
  auto reload = [fader] {
    // Set before the reload, so that a game left slowed or stopped does not carry that time scale
    // into the new scene.
    Time::SetTimeScale(1);
    CUtils::ReloadScene(fader);
  };
  if (auto* bridge = Tarnix::Bridge::BridgeController::instance)
    bridge->ShowIntersitialAd(true, CallbackEvent(reload));
  else
    reload();
}

void ButtonGotoScene::Bind(Binder<ButtonGotoScene>& b) {
  b.template Inherit<MyButton>();
  b.Field("sceneIndex", &ButtonGotoScene::sceneIndex);
  b.Field("useScreenFader", &ButtonGotoScene::useScreenFader);
  b.Field("useKeyCode", &ButtonGotoScene::useKeyCode);
  // A key by the name input files use ("escape", "space", ...).
  b.Custom("keyCode", [](const Json& j, LoadContext& ctx) -> Applier<ButtonGotoScene> {
    // The name is turned into a key here, while the layout loads, so a bad name is reported then
    // and not at the first key press. The returned applier only copies the finished key into a
    // button.
    if (!j.is_string()) ctx.Fail("expected a key name");
    const KeyCode key = KeyFromName(j.get<std::string>());
    if (key == KeyCode::None) ctx.Fail("unknown key '" + j.get<std::string>() + "'");
    return [key](ButtonGotoScene& button, InstantiateContext&) { button.keyCode = key; };
  });
}

void ButtonGotoScene::Update() {
  if (!useKeyCode || !Input::GetKeyDown(keyCode)) return;
  DialogController* controller = DialogController::instance;
  // While a dialog is up the key does not act here, so a press meant for the dialog does not also
  // leave the scene.
  if (controller && controller->IsDialogShowing()) return;
  // The key goes through the click handler, so it gets the same click behaviour and time scale
  // reset as a tap.
  OnButtonClick();
}

void ButtonGotoScene::OnButtonClick() {
  MyButton::OnButtonClick();
  Time::SetTimeScale(1);
  CUtils::LoadScene(sceneIndex, useScreenFader);
}

REGISTER_COMPONENT(ButtonPause);
REGISTER_COMPONENT(ButtonOptions);
REGISTER_COMPONENT(ButtonRate);
REGISTER_COMPONENT(ButtonFacebook);
REGISTER_COMPONENT(ButtonInstagram);
REGISTER_COMPONENT(ButtonBack);
REGISTER_COMPONENT(ButtonOpenDialog);
REGISTER_COMPONENT(ButtonReplay);
REGISTER_COMPONENT(ButtonShare);
REGISTER_COMPONENT(ButtonGotoScene);
