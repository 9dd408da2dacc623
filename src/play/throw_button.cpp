/*
 * Shows the button while a throw is possible and passes its click to ShootScripts::ReleaseAim,
 * using the same Wanted test for both.
 */
#include "play/throw_button.h"

#include "platform/ui/ui.h"
#include "play/grenade.h"
#include "play/thrower.h"

REGISTER_COMPONENT(ThrowButton);

void ThrowButton::Bind(Binder<ThrowButton>& b) {
  b.Field("body", &ThrowButton::body);
}

void ThrowButton::Start() {
  if (!body && transform()->childCount() > 0) body = transform()->GetChild(0)->gameObject();
  if (GameObject* b = body.get())
    if (auto* button = b->GetComponent<Button>())
      button->onClick.AddListener([self = Ref<ThrowButton>(this)] {
        if (self) self->Throw();
      });
  Update();
}

bool ThrowButton::Wanted() const {
  const ShootScripts* thrower = ShootScripts::instance;
  // With how_to_play set, letting go of a drag throws by itself, so the button stays hidden.
  return thrower && !thrower->how_to_play && thrower->isCanShoot && thrower->slot._grenade &&
         !thrower->slot._grenade->shoot;
}

void ThrowButton::Update() {
  const bool wanted = Wanted();
  // Hidden, it takes no taps either: a tap there aims.
  if (GameObject* b = body.get())
    if (b->activeSelf() != wanted) b->SetActive(wanted);
}

void ThrowButton::Throw() {
  // Tested again because the state may have changed since the last Update; it also guarantees the
  // instance used below.
  if (!Wanted()) return;
  ShootScripts::instance->ReleaseAim();
}
