// A small synthesiser for the move sounds, and their encoding to MP3.
#pragma once

#include <string>
#include <vector>

namespace assets {

constexpr int sample_rate = 44100;

// Mono samples in -1 .. 1.
using Samples = std::vector<float>;

// The five move sounds by file stem: "move-self", "move-opponent", "capture", "castle",
// "move-check".
Samples synthesise(const std::string& name);

// Writes `samples` as 16-bit mono WAV, then encodes it to `mp3_path` with lame.
void write_mp3(const Samples& samples, const std::string& mp3_path);

}  // namespace assets
