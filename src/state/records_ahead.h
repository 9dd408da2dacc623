#pragma once
// The records a scene reads and writes in its first frames (and, for a level, at its end), by
// scene, so that their ciphers are derived on workers while the scene loads behind a fade or the
// loading screen. Each cipher costs about a millisecond on purpose; the map's first frame alone
// touches a dozen records on a first start and three for every level played, which on the main
// thread would hold that frame up by as many milliseconds.

namespace RecordsAhead {
/// Starts deriving the ciphers of the records scene `sceneIndex` will touch (the game scene's:
/// those of the current level, its end and the next level's start). Call it as the load of the
/// scene is asked for. Main thread only.
void ForScene(int sceneIndex);
}  // namespace RecordsAhead
