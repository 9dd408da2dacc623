#pragma once
// Whole-file reads and crash-safe writes for small files in the data folder.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace Files {
/// No file the game reads (a level, a scene, an input script, the settings) comes near this.
inline constexpr std::uintmax_t kMaxReadBytes = 64u << 20;

/// The bytes of the regular file `path`, at most `maxBytes` of them; nullopt with the reason in
/// `error` otherwise. Never blocks and never allocates past the cap: a pipe (a FIFO would wait
/// for a writer for ever), a device (/dev/zero never ends), a folder or a larger file is refused
/// before a byte is read.
std::optional<std::string> ReadBounded(const std::filesystem::path& path, std::string& error,
                                       std::uintmax_t maxBytes = kMaxReadBytes);
/// The file's bytes; nullopt when it cannot be read (as ReadBounded, without the reason).
std::optional<std::string> Read(const std::filesystem::path& path);
/// Where a write meant for `path` goes: `path` itself when it is a regular file or nothing,
/// the file a symbolic link there leads to (a link is written through, never replaced by a
/// plain file). Nullopt, with the reason in `error`, when that is anything but a regular file
/// or nothing (a folder, a device such as /dev/full, a pipe, a socket, a dangling link's folder
/// missing), so no replace-by-rename can turn what is not ours into a file.
std::optional<std::filesystem::path> WriteTarget(const std::filesystem::path& path,
                                                 std::string& error);
/// Replaces `path` with `text` so that a kill at any moment leaves the old or the new file,
/// never a mix: written to a temporary file beside it, synced, renamed over it, the folder
/// synced. False when any step fails (the old file is then untouched), or when WriteTarget
/// refuses the target; `error` (optional) then says why.
bool WriteAtomically(const std::filesystem::path& path, const std::string& text,
                     std::string* error = nullptr);
}  // namespace Files
