#pragma once
// SDL_image, opened when the game first decodes a picture (a downloaded promotion image)
// instead of at start: it brings the JPEG, TIFF, WebP and other codec libraries that a start
// would otherwise map before its first frame, and the game's own art is drawn from code. Builds
// that cannot open libraries at run time link it instead (GRENADIER_LINK_MIXER_CURL), and the
// table is then filled at compile time.
//
// The header is still the library's own, for its types; every call goes through the table.

#include <SDL_image.h>

#include <string>

/// SDL_image's functions: `image->Load_RW(rw, 1)` calls IMG_Load_RW(rw, 1).
struct ImageLibrary {
  decltype(&IMG_Load_RW) Load_RW = nullptr;

  /// The library, opened on the first call; null when it does not open or lacks a function
  /// (`error` says why, naming the file). Thread-safe.
  static const ImageLibrary* Get(std::string& error);
  /// The file Get opens (the build's GRENADIER_IMAGE_LIBRARY).
  static std::string File();
};
