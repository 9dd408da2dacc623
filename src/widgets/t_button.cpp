/*
 * Toggle buttons whose isOn flag decides which sprite shows. The sound and music switches read
 * their setting once, in Start, and after that each click pushes the flipped flag back to the
 * setting.
 */
#include "widgets/t_button.h"

#include "feedback/music.h"
#include "feedback/sound.h"
#include "state/secure_prefs.h"

REGISTER_COMPONENT(TButton);
REGISTER_COMPONENT(ButtonSoundToggle);
REGISTER_COMPONENT(ButtonMusicToggle);

void TButton::Bind(Binder<TButton>& b) {
  b.Inherit<MyButton>();
  b.Field("isOn", &TButton::isOn);
  b.Field("on", &TButton::on);
  b.Field("off", &TButton::off);
}

void TButton::SetIsOn(bool value) {
  isOn = value;
  Refresh();
}

void TButton::OnButtonClick() {
  MyButton::OnButtonClick();
  SetIsOn(!isOn);
}

void TButton::Refresh() {
  // Before Start the Button is not taken yet; look for it so a state set early still shows.
  Button* b = button ? button.get() : GetComponent<Button>();
  Image* image = b ? dynamic_cast<Image*>(b->targetGraphic.get()) : nullptr;
  // Reached with no Button, with a Button that has no target graphic, or with a target graphic
  // that is not an Image, since dynamic_cast then gives null.
  if (!image) image = GetComponent<Image>();
  if (image) image->sprite = isOn ? on : off;
}

void ButtonSoundToggle::Start() {
  TButton::Start();
  SetIsOn(Sound::IsEnabled());
}

void ButtonSoundToggle::OnButtonClick() {
  TButton::OnButtonClick();
  // TButton has already flipped the flag, so IsOn() is the new setting here.
  if (Sound::instance)
    Sound::instance->SetEnabled(IsOn());
  else
    Sound::Store(IsOn());
  MyButton::OnButtonClick();
}

void ButtonMusicToggle::Start() {
  TButton::Start();
  SetIsOn(Music::IsEnabled());
}

void ButtonMusicToggle::OnButtonClick() {
  TButton::OnButtonClick();
  if (Music::instance)
    Music::instance->SetEnabled(IsOn(), true);
  else
    Music::Store(IsOn());
  MyButton::OnButtonClick();
}
