/*
 * Switches a button between its active and inactive look in one call, SetActiveSprite, which
 * stores the flag, passes it to the button and then walks the images, taking sprites from the
 * bound lists by image index.
 */
#include "widgets/c_button.h"

REGISTER_COMPONENT(CButton);

void CButton::Bind(Binder<CButton>& b) {
  b.Field("images", &CButton::images);
  b.Field("activeSprites", &CButton::activeSprites);
  b.Field("inactiveSprites", &CButton::inactiveSprites);
  b.Field("_buttonVideo", &CButton::_buttonVideo);
  b.Field("button", &CButton::button);
  b.Field("isActive", &CButton::isActive);
  b.Field("iconlock", &CButton::iconlock);
}

namespace {
// The sprite lists may be shorter than images: with two active sprites, image 2 gets null instead
// of a read past the end.
const Sprite* At(const std::vector<const Sprite*>& sprites, size_t i) {
  return i < sprites.size() ? sprites[i] : nullptr;
}
}  // namespace

void CButton::SetActiveSprite(bool active, bool isLevelQC) {
  isActive = active;
  if (button) button->interactable = isActive;
  for (size_t i = 0; i < images.size(); ++i) {
    if (iconlock)
      if (Image* lock = iconlock->GetComponent<Image>()) lock->sprite = At(activeSprites, i);
    if (Image* image = images[i].get())
      if (Transform* child = image->transform()->GetChild(0))
        if (Image* face = child->gameObject()->GetComponent<Image>())
          face->sprite = isActive ? At(activeSprites, i) : At(inactiveSprites, i);
    if (_buttonVideo) _buttonVideo->SetActive(isLevelQC);
  }
}
