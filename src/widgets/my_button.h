#pragma once
// MyButton: the base of every button behaviour of the game. It listens to the Button on its own
// object and plays the click sound before whatever the subclass does.
//
//   class ButtonPause : public MyButton {
//    public:
//     static void Bind(Binder<ButtonPause>& b) { b.template
//     Inherit<MyButton>(); } void OnButtonClick() override {
//       MyButton::OnButtonClick();  // the click first
//       ...
//     }
//   };
//
// A subclass that overrides Start must call MyButton::Start() first, or clicks never reach it.

#include "platform/core/assets.h"
#include "platform/core/scene.h"
#include "platform/ui/ui.h"

class MyButton : public Component {
 public:
  /// Takes the Button on this object and, when there is one, adds OnButtonClick to its onClick
  /// (once, however often Start is called).
  void Start() override;
  /// Plays the click (Sound::Button::Default) when a Sound is present. Subclasses call this first.
  virtual void OnButtonClick();

  /// No fields of its own; subclasses Inherit<MyButton>().
  static void Bind(Binder<MyButton>&) {}

 protected:
  /// The Button on the same object, taken in Start (null before, or when there is none).
  Ref<Button> button;

 private:
  ListenerId m_listener = 0;
};
