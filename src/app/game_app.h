#pragma once

#include "app/command_line.h"

/// Runs the program as the options say; returns the exit status (0 done, 1 runtime failure,
/// 2 bad usage).
int RunGame(const Options& options);
