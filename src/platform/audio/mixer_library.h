#pragma once
// SDL_mixer, opened when the game first opens an audio device instead of at start: it brings
// some forty libraries of its own (codecs, synthesisers, sound servers) that a headless run
// never uses and a start in the window would map before its first frame. Builds that cannot
// open libraries at run time (static builds, some phones) link it instead
// (GRENADIER_LINK_MIXER_CURL); the table is then filled at compile time.
//
// The header is still the library's own, for its types and constants (Mix_Chunk,
// MIX_MAX_VOLUME); every call goes through the table.

#include <SDL_mixer.h>

#include <string>

// The functions the game calls, by their names without "Mix_".
// clang-format off
#define GRENADIER_MIXER_FUNCTIONS(X) \
  X(OpenAudio) \
  X(CloseAudio) \
  X(QuerySpec) \
  X(AllocateChannels) \
  X(Volume) \
  X(PlayChannelTimed) \
  X(HaltChannel) \
  X(ExpireChannel) \
  X(Playing) \
  X(LoadWAV_RW) \
  X(QuickLoad_RAW) \
  X(FreeChunk) \
  X(RegisterEffect) \
  X(UnregisterAllEffects) \
  X(SetPostMix)
// clang-format on

/// SDL_mixer's functions: `mix->Playing(-1)` calls Mix_Playing(-1).
struct MixerLibrary {
#define GRENADIER_MIXER_SLOT(name) decltype(&Mix_##name) name = nullptr;
  GRENADIER_MIXER_FUNCTIONS(GRENADIER_MIXER_SLOT)
#undef GRENADIER_MIXER_SLOT

  /// The library, opened on the first call; null when it does not open or lacks a function
  /// (`error` says why, naming the file). Main thread.
  static const MixerLibrary* Get(std::string& error);
  /// Opened at run time (true) or linked into the program.
  static bool OpenedAtRunTime();
  /// The file Get opens (the build's GRENADIER_MIXER_LIBRARY, the library's name on the system
  /// it targets).
  static std::string File();
  /// Points later Gets at another file (tests: one that does not exist); "" restores the
  /// build's. A table already handed out stays valid. No effect when the library is linked.
  static void SetFileForTesting(std::string file);
};
