#pragma once
// Blasts: what happens when a grenade, an arrow box, a bomb or the rocket explodes.

class GrenadeScripts;

namespace Blast {
/// A grenade's blast at its position: sound, the 13/14 layer rule, the effect at the centre, its
/// own collider off. (The caller then starts the grenade's destruction sequence.)
void Grenade(GrenadeScripts& grenade);
}  // namespace Blast
