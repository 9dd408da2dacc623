#pragma once
// The game's sounds, made in code: short effects and four music loops.
//
// Every clip is rendered from fixed recipes with seeded noise, so the same name always gives the
// same samples. Levels are normalised: effects peak at about -1 dBFS, music at about -3 dBFS, so
// nothing clips at channel volume 1 and the loops sit under the effects.
//
// Effects are mono, music is stereo, all at 44100 Hz. Music loops span whole bars and wrap every
// note tail and echo around their end, so they loop without a seam.
//
// Use AudioClips::Find (platform/audio.h), which caches; Render itself always synthesises.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/audio.h"

namespace AudioSynth {
/// The effect and music names this file can render, effects first.
const std::vector<std::string>& ClipNames();
/// A freshly synthesised clip; nullopt for an unknown name.
std::optional<AudioClip> Render(std::string_view name);
/// The frames Render(name) would give, without synthesising them; nullopt for an unknown name.
std::optional<size_t> Frames(std::string_view name);
}  // namespace AudioSynth
