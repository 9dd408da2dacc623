#pragma once
// The order of the pack's levels as this build ships it, and the move of a save written under
// an earlier order.
//
// Per-level records (stars, best score, the first-completion mark, the attempt count) are keyed
// by level number, so when the levels are put in a new order a save from before would show the
// player's stars on levels they never played. MigrateSave moves each record to the number its
// level has now, once: the pack's order version is stored with the moved records and all of it
// reaches the disk in the store's one transaction, so a kill at any moment leaves either the old
// save (moved again at the next start) or the new one, never a mix.
//
// What stays with the number: the unlock level (N levels open stay N open; a won level above it
// is open anyway, see LevelController::IsLevelOpen), the video locks (one in every five slots,
// and a video already watched keeps its slot open), the current level and everything not per
// level. Main thread only.

namespace PackOrder {

/// The order this build ships. 1: the first release's order; 2: sorted by measured difficulty.
inline constexpr int kVersion = 2;
/// The plain (unciphered) entry holding the order version a save was last moved to.
inline constexpr const char* kVersionKey = "pack_order";

/// The number level `oldLevel` of `fromVersion` has in this build's order; levels past the
/// moved range keep theirs.
int CurrentNumberOf(int oldLevel, int fromVersion);

/// Moves the records in memory only, and stores the version with them; false when the save is
/// already at kVersion. MigrateSave is this and the save.
bool MoveRecords();
/// Moves a save written under an earlier order to this one, then saves. Safe to call at every
/// start: a save already moved (or a new install, which has nothing to move) is left as it is.
bool MigrateSave();

}  // namespace PackOrder
