/*
 * Turns an encoded picture in memory into a shared Texture2D: SDL_image decodes it, SDL converts
 * it to one pixel format, and the rows are copied out without padding. Failures return null with
 * the reason in `error`; success clears it.
 */
#include "platform/render/texture2d.h"

#include <SDL.h>

#include <cstring>

#include "platform/render/image_library.h"

TextureRef DecodePicture(std::string_view bytes, std::string& error) {
  if (bytes.empty()) {
    error = "no bytes";
    return nullptr;
  }
  const ImageLibrary* image = ImageLibrary::Get(error);
  if (!image) return nullptr;
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  if (!rw) {
    error = SDL_GetError();
    return nullptr;
  }
  // The 1 hands `rw` over to the loader, which closes it even when decoding fails, so no path
  // below closes it.
  SDL_Surface* loaded = image->Load_RW(rw, 1);
  if (!loaded) {
    // SDL_image reports through SDL's own error text.
    error = std::string("not a picture (") + SDL_GetError() + ")";
    return nullptr;
  }
  if (loaded->w <= 0 || loaded->h <= 0 || loaded->w > kMaxPictureSide ||
      loaded->h > kMaxPictureSide) {
    error = "picture of " + std::to_string(loaded->w) + " x " + std::to_string(loaded->h) +
            " pixels is out of bounds";
    SDL_FreeSurface(loaded);
    return nullptr;
  }
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  if (!rgba) {
    error = SDL_GetError();
    return nullptr;
  }
  auto picture = std::make_shared<Texture2D>();
  picture->width = rgba->w;
  picture->height = rgba->h;
  const size_t row = static_cast<size_t>(rgba->w) * 4;
  picture->rgba.resize(row * static_cast<size_t>(rgba->h));
  SDL_LockSurface(rgba);
  for (int y = 0; y < rgba->h; ++y) {
    // Surface rows may be padded, so source and target advance differently. At width 3 a row is 12
    // bytes; with a pitch of 16, row 2 is read at byte 32 and written at byte 24.
    std::memcpy(picture->rgba.data() + row * static_cast<size_t>(y),
                static_cast<const uint8_t*>(rgba->pixels) + static_cast<size_t>(y) * rgba->pitch,
                row);
  }
  SDL_UnlockSurface(rgba);
  SDL_FreeSurface(rgba);
  error.clear();
  return picture;
}
