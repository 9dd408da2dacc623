/*
 * Fills the purchase window's labels from a product and forwards its two button calls to
 * StoreSandbox, which holds the open purchase and closes the window.
 */
#include "platform/store/purchase_sheet.h"

#include "platform/store/store_sandbox.h"
#include "platform/ui/ui_graphics.h"

namespace {
// Leaves things as they are when the reference is empty or its object has no Text, so a template
// may omit a label.
void SetText(const Ref<GameObject>& target, const std::string& text) {
  if (GameObject* o = target.get())
    if (Text* label = o->GetComponent<Text>()) label->text = text;
}
}  // namespace

PurchaseSheet::PurchaseSheet() {
  RegisterCall("OnBuy", [] { StoreSandbox::Get().Confirm(); });
  RegisterCall("OnCancel", [] { StoreSandbox::Get().Cancel(); });
}

void PurchaseSheet::Show(const Store::Product& product) {
  SetText(title, product.metadata.localizedTitle);
  SetText(price, product.metadata.localizedPriceString);
  SetText(buyLabel, "Buy  " + product.metadata.localizedPriceString);
}

void PurchaseSheet::Bind(Binder<PurchaseSheet>& b) {
  b.Field("title", &PurchaseSheet::title);
  b.Field("price", &PurchaseSheet::price);
  b.Field("buyLabel", &PurchaseSheet::buyLabel);
}

REGISTER_COMPONENT(PurchaseSheet);
