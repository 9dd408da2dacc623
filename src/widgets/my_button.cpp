#include "widgets/my_button.h"

#include "feedback/sound.h"

REGISTER_COMPONENT(MyButton);

void MyButton::Start() {
  if (m_listener != 0) return;
  button = GetComponent<Button>();
  if (!button) return;
  // Held weakly: the button may outlive this behaviour if only the behaviour is destroyed.
  m_listener = button->onClick.AddListener([self = Ref<MyButton>(this)] {
    if (self) self->OnButtonClick();
  });
}

void MyButton::OnButtonClick() {
  if (Sound::instance) Sound::instance->PlayButton(Sound::Button::Default);
}
