#pragma once
// The small buttons that open dialogs or leave scenes. Each is a MyButton: a click plays the
// button sound first, then does what the class says.

#include "platform/core/assets.h"
#include "platform/ui/input.h"
#include "widgets/dialog.h"
#include "widgets/my_button.h"

/// Opens a new Pause dialog, replacing the current one.
class ButtonPause : public MyButton {
 public:
  static void Bind(Binder<ButtonPause>& b) { b.template Inherit<MyButton>(); }
  void OnButtonClick() override;
};

/// Opens a new Option dialog, replacing the current one.
class ButtonOptions : public MyButton {
 public:
  static void Bind(Binder<ButtonOptions>& b) { b.template Inherit<MyButton>(); }
  void OnButtonClick() override;
};

/// Opens the game's store page and remembers that the player rated.
class ButtonRate : public MyButton {
 public:
  static void Bind(Binder<ButtonRate>& b) { b.template Inherit<MyButton>(); }
  void OnButtonClick() override;
};

/// Open the maker's Facebook page and Instagram account through the bridge.
class ButtonFacebook : public MyButton {
 public:
  static void Bind(Binder<ButtonFacebook>& b) { b.template Inherit<MyButton>(); }
  void OnButtonClick() override;
};
class ButtonInstagram : public MyButton {
 public:
  static void Bind(Binder<ButtonInstagram>& b) { b.template Inherit<MyButton>(); }
  void OnButtonClick() override;
};

/// Shares the game on the social network through the bridge (the level-complete dialog).
class ButtonShare : public MyButton {
 public:
  static void Bind(Binder<ButtonShare>& b) { b.template Inherit<MyButton>(); }
  void OnButtonClick() override;
};

/// Only the click sound; the layout wires what else a back button does.
class ButtonBack : public MyButton {
 public:
  static void Bind(Binder<ButtonBack>& b) { b.template Inherit<MyButton>(); }
};

/// Opens a dialog of `dialogType` with `dialogShow`.
class ButtonOpenDialog : public MyButton {
 public:
  DialogType dialogType = DialogType::QuitGame;
  DialogShow dialogShow = DialogShow::DONT_SHOW_IF_OTHERS_SHOWING;

  static void Bind(Binder<ButtonOpenDialog>& b);
  void OnButtonClick() override;
};

/// Replays the level through an interstitial, after a yes/no confirmation when
/// `showConfirmDialog` is set.
class ButtonReplay : public MyButton {
 public:
  bool showConfirmDialog = false;
  bool useScreenFader = false;

  static void Bind(Binder<ButtonReplay>& b);
  void OnButtonClick() override;
  /// Interstitial, then time scale 1 and the active scene reloaded.
  void Replay();
};

/// Loads `sceneIndex` at time scale 1. With `useKeyCode`, `keyCode` going down while no dialog
/// is current acts as a click.
class ButtonGotoScene : public MyButton {
 public:
  int sceneIndex = 0;
  bool useScreenFader = false;
  bool useKeyCode = false;
  KeyCode keyCode = KeyCode::Escape;

  static void Bind(Binder<ButtonGotoScene>& b);
  void Update() override;
  void OnButtonClick() override;
};
