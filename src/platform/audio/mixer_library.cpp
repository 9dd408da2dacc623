/*
 * Fills one table of SDL_mixer function pointers, either from the linked library or by binding
 * names in a library opened at run time. The build flag picks the branch, and callers use the
 * table the same way in both.
 */
#include "platform/audio/mixer_library.h"

#include "platform/core/runtime_library.h"

#ifndef GRENADIER_MIXER_LIBRARY
#define GRENADIER_MIXER_LIBRARY "libSDL2_mixer-2.0.so.0"
#endif

namespace {
std::string& FileOverride() {
  // Built on first use, so it is ready even if called during static initialisation.
  static std::string file;
  return file;
}
}  // namespace

bool MixerLibrary::OpenedAtRunTime() {
#ifdef GRENADIER_LINK_MIXER_CURL
  return false;
#else
  return true;
#endif
}

std::string MixerLibrary::File() {
  return FileOverride().empty() ? std::string(GRENADIER_MIXER_LIBRARY) : FileOverride();
}

void MixerLibrary::SetFileForTesting(std::string file) {
  FileOverride() = std::move(file);
}

const MixerLibrary* MixerLibrary::Get(std::string& error) {
  error.clear();
#ifdef GRENADIER_LINK_MIXER_CURL
  static const MixerLibrary linked = [] {
    MixerLibrary t;
#define GRENADIER_MIXER_LINK(name) t.name = &Mix_##name;
    GRENADIER_MIXER_FUNCTIONS(GRENADIER_MIXER_LINK)
#undef GRENADIER_MIXER_LINK
    return t;
  }();
  return &linked;
#else
  // File() is read on every call, so a changed override reaches the next Get. For Playing, the
  // macro expands to library.Bind(t.Playing, "Mix_Playing").
  return RuntimeLibraries::Get<MixerLibrary>(File(), error, [](RuntimeLibrary& library) {
    MixerLibrary t;
#define GRENADIER_MIXER_BIND(name) library.Bind(t.name, "Mix_" #name);
    GRENADIER_MIXER_FUNCTIONS(GRENADIER_MIXER_BIND)
#undef GRENADIER_MIXER_BIND
    return t;
  });
#endif
}
