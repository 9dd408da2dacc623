#include "play/play_hud.h"

#include "platform/ui/ui.h"
#include "play/attacks.h"
#include "play/grenade.h"

void GrenadeShoot::Bind(Binder<GrenadeShoot>& b) {
  // A kind that is not a grenade would leave the thrower's hand empty for the whole level.
  b.Custom("_grenade",
           TemplateWith<GrenadeShoot, GrenadeScripts>(&GrenadeShoot::_grenade, "GrenadeScripts"));
  b.Custom("_countGrena", IntegerIn(&GrenadeShoot::_countGrena, 0, kMaxLevelGrenades));
}

void ButtonGrenade::Bind(Binder<ButtonGrenade>& b) {
  b.Field("_buttonGrenade", &ButtonGrenade::_buttonGrenade);
  b.Field("_image", &ButtonGrenade::_image);
  b.Field("_bgCountGrena", &ButtonGrenade::_bgCountGrena);
  b.Field("_boder", &ButtonGrenade::_boder);
  b.Field("_textCount", &ButtonGrenade::_textCount);
  b.Field("_isFirst", &ButtonGrenade::_isFirst);
}
