#pragma once
// Contact sheets of the sprite library: every sprite in a grid, scaled to fit its cell, with its
// name, size and pivot marked. A developer aid for judging the art side by side; the level
// preview tool and the art tests draw through it.

#include <filesystem>
#include <vector>

class RenderDevice;
class SpriteLibrary;

/// How many sprites one sheet page holds.
inline constexpr int kSpriteSheetPageSize = 40;

/// Draws page `page` (0-based; sprites in name order) as one whole frame on `device`, from
/// BeginFrame to EndFrame. Returns how many sprites the page shows (0 past the last page).
int DrawSpriteSheetPage(RenderDevice& device, const SpriteLibrary& library, int page);

/// Draws every page and writes it as "<stem>-<page>.png" (pages from 1). Returns the files
/// written; stops at the first file that cannot be saved (logged).
std::vector<std::filesystem::path> SaveSpriteSheets(RenderDevice& device,
                                                    const SpriteLibrary& library,
                                                    const std::filesystem::path& stem);
