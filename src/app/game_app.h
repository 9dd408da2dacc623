#pragma once

#include <optional>

#include "app/command_line.h"

union SDL_Event;

/// What a window or app event means for the game's pause: true when it goes to the background
/// or loses focus (the system may kill it from there), false when it comes back, nothing for
/// every other event.
std::optional<bool> PauseChangeOf(const SDL_Event& e);

/// Runs the program as the options say; returns the exit status (0 done, 1 runtime failure,
/// 2 bad usage).
int RunGame(const Options& options);
