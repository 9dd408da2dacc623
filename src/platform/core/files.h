#pragma once
// Whole-file reads and crash-safe writes for small files in the data folder.

#include <filesystem>
#include <optional>
#include <string>

namespace Files {
/// The file's bytes; nullopt when it cannot be read.
std::optional<std::string> Read(const std::filesystem::path& path);
/// Replaces `path` with `text` so that a kill at any moment leaves the old or the new file,
/// never a mix: written to a temporary file beside it, synced, renamed over it, the folder
/// synced. False when any step fails (the old file is then untouched).
bool WriteAtomically(const std::filesystem::path& path, const std::string& text);
}  // namespace Files
