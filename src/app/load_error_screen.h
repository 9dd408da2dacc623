#pragma once
// What the window shows when a screen of the game cannot load (a damaged or missing scene
// file): a plain message over everything, in the player's language, and a button that quits.
// The load error itself goes to the log, which names the file and the field.

/// Builds the error screen (once; later calls do nothing). It survives scene loads.
void ShowLoadErrorScreen();
