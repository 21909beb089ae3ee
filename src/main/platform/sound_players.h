// The game's sound players (seams.h): SDL_mixer's, and the silent one of a machine without a
// sound device.
#pragma once

#include <SDL.h>
#include <SDL_mixer.h>

#include <array>

#include "main/platform/seams.h"

namespace brackwell {

// The sound device's format: what the chunks were decoded for.
struct SoundFormat {
    int frequency = 0;
    Uint16 format = 0;
    int channels = 0;
    friend bool operator==(const SoundFormat&, const SoundFormat&) = default;
};

// Mix_PlayChannel on the first free channel, over chunks the caller keeps, decoded for
// `format`. It owns the device, open when it is made: the device is closed once nothing has
// played for `linger_ms`, and opened again, in the same format, by the next sound. An open
// stream keeps the desktop's sound server (and its sound card) awake, and SDL's audio thread
// writes silence into it many times a second; a paused one does too.
class MixerSoundPlayer final : public SoundPlayer {
  public:
    static constexpr int LINGER_MS = 6000;  // the opponent's reply, 1 to 5 s on, finds it open
    MixerSoundPlayer(std::array<Mix_Chunk*, MOVE_SOUND_COUNT> chunks, SoundFormat format,
                     int linger_ms = LINGER_MS);
    // A device that cannot be opened again costs the sound, with one line on standard error.
    void play(MoveSound sound) override;
    int close_when_silent() override;
    bool device_open() const { return open_; }

  private:
    bool reopen();

    std::array<Mix_Chunk*, MOVE_SOUND_COUNT> chunks_;
    SoundFormat format_;
    Uint64 linger_ms_;
    bool open_ = true;
    Uint64 silent_from_;  // SDL_GetTicks64() when the last sound started ends
};

// The player of a machine without a sound device: it plays nothing.
class SilentSoundPlayer final : public SoundPlayer {
  public:
    void play(MoveSound) override {}
};

}  // namespace brackwell
