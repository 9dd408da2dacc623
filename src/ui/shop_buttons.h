#pragma once
// The buttons that take a player into the shop and back out of it.

#include "platform/core/assets.h"
#include "platform/core/messages.h"
#include "widgets/my_button.h"

/// Opens the shop (scene `gotoIndex`) and remembers `currentIndex` as the scene its back button
/// returns to. Buy(i), called by a button's own onClick before the click reaches this one, opens
/// the shop on tab i.
class ButtonShop : public MyButton, public MessageReceiver {
 public:
  int gotoIndex = 1;
  int currentIndex = 0;
  bool useScreenFader = false;

  ButtonShop();
  static void Bind(Binder<ButtonShop>& b);
  void OnButtonClick() override;
  void Buy(int i);
};

/// The shop's back button: the click sound, and BackButton()/BackGame() return to the scene
/// stored by the ButtonShop that opened the shop.
class ButtonShopSound : public MyButton, public MessageReceiver {
 public:
  ButtonShopSound();
  static void Bind(Binder<ButtonShopSound>& b) { b.template Inherit<MyButton>(); }
  void BackButton();
  void BackGame();
};
