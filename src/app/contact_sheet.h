#pragma once
// The contact sheet: every level's opening frame in one picture, for reviewing the curve of
// difficulty at a glance.

#include <filesystem>

/// Renders each shipped level headless as the player first sees it, shrinks it to a quarter,
/// labels it with its number and its figures (stored grid share; how many nudged aims and
/// seeds its stored solution still wins) and writes them in rows of five to `file` (PNG).
/// Returns 0 when the sheet was written with every level drawn; 1 when it could not be written
/// or a level did not load (the sheet is still written, that level's label red).
int WriteContactSheet(const std::filesystem::path& file);
