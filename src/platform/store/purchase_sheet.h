#pragma once
// The sandbox store's purchase sheet: the store's own window over the game (assets/templates/
// StoreSheet.json), showing the product, its price and Buy / Cancel. Its buttons answer the open
// purchase of the current engine's StoreSandbox. It is not the game's UI: the game never lays it
// out or reads it.

#include "platform/core/assets.h"
#include "platform/core/messages.h"
#include "platform/core/scene.h"
#include "platform/store/store.h"

class PurchaseSheet : public Component, public MessageReceiver {
 public:
  /// Template fields: the labels the sheet fills in.
  Ref<GameObject> title;
  Ref<GameObject> price;
  Ref<GameObject> buyLabel;

  PurchaseSheet();
  void Show(const Store::Product& product);

  static void Bind(Binder<PurchaseSheet>& b);
};
