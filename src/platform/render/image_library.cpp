/*
 * Fills the SDL_image call table, either from the linked function or by binding the symbol from
 * the library that File() names.
 */
#include "platform/render/image_library.h"

#include "platform/core/runtime_library.h"

#ifndef GRENADIER_IMAGE_LIBRARY
#define GRENADIER_IMAGE_LIBRARY "libSDL2_image-2.0.so.0"
#endif

std::string ImageLibrary::File() {
  return GRENADIER_IMAGE_LIBRARY;
}

const ImageLibrary* ImageLibrary::Get(std::string& error) {
  // Cleared first so that text from an earlier failure is not read as this call's.
  error.clear();
#ifdef GRENADIER_LINK_MIXER_CURL
  static const ImageLibrary linked = [] {
    ImageLibrary t;
    t.Load_RW = &IMG_Load_RW;
    return t;
  }();
  return &linked;
#else
  return RuntimeLibraries::Get<ImageLibrary>(File(), error, [](RuntimeLibrary& library) {
    ImageLibrary t;
    library.Bind(t.Load_RW, "IMG_Load_RW");
    return t;
  });
#endif
}
