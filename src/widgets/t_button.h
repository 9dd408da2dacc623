#pragma once
// On/off buttons: TButton shows one of two sprites for its state and flips it on a click;
// ButtonSoundToggle and ButtonMusicToggle are the game's sound and music switches built on it.

#include "platform/core/assets.h"
#include "platform/render/render_system.h"
#include "widgets/my_button.h"

/// A button with an on and an off look. The image shown is the Button's target graphic when that is
/// an Image, else the Image on the same object.
class TButton : public MyButton {
 public:
  bool isOn = false;
  const Sprite* on = nullptr;
  const Sprite* off = nullptr;

  bool IsOn() const { return isOn; }
  /// Sets the state and shows its sprite at once.
  void SetIsOn(bool value);

  /// The click sound, then the state flips and its sprite shows.
  void OnButtonClick() override;

  /// Fields "isOn", "on", "off" (sprite names).
  static void Bind(Binder<TButton>& b);

 protected:
  /// Shows `on` or `off` on the button's image (nothing without an image).
  void Refresh();
};

/// The sound switch: shows the stored sound setting when it first runs; a click flips it, stores it
/// (muting or unmuting every Sound channel at once) and plays the click again. The first click
/// sounds before the change and the second after it, so exactly one is heard whichever way the
/// switch goes.
class ButtonSoundToggle : public TButton {
 public:
  static void Bind(Binder<ButtonSoundToggle>& b) { b.template Inherit<TButton>(); }
  void Start() override;
  void OnButtonClick() override;
};

/// The music switch: shows the stored music setting when it first runs; a click flips it, stores it
/// (starting or stopping the music at once) and plays the click again.
class ButtonMusicToggle : public TButton {
 public:
  static void Bind(Binder<ButtonMusicToggle>& b) { b.template Inherit<TButton>(); }
  void Start() override;
  void OnButtonClick() override;
};
