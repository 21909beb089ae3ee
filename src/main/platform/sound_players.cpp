#include "main/platform/sound_players.h"

#include <algorithm>
#include <iostream>

namespace brackwell {

MixerSoundPlayer::MixerSoundPlayer(std::array<Mix_Chunk*, MOVE_SOUND_COUNT> chunks,
                                   SoundFormat format, int linger_ms)
    : chunks_(chunks),
      format_(format),
      linger_ms_(static_cast<Uint64>(std::max(linger_ms, 0))),
      silent_from_(SDL_GetTicks64()) {}

// No changes allowed: SDL converts to whatever the hardware wants, so the chunks decoded at
// start-up still fit. A format other than the one asked for is refused all the same.
bool MixerSoundPlayer::reopen() {
    if (Mix_OpenAudioDevice(format_.frequency, format_.format, format_.channels, 1024, nullptr,
                            0) != 0) {
        std::cerr << "brackwell: no sound: " << Mix_GetError() << std::endl;
        return false;
    }
    SoundFormat got;
    if (Mix_QuerySpec(&got.frequency, &got.format, &got.channels) == 0 || got != format_) {
        Mix_CloseAudio();
        std::cerr << "brackwell: no sound: the device opened in another format" << std::endl;
        return false;
    }
    open_ = true;
    return true;
}

// Starts the chunk on the first free channel; when all channels are busy the sound is skipped.
void MixerSoundPlayer::play(MoveSound sound) {
    if (!open_ && !reopen()) return;
    Mix_Chunk* chunk = chunks_[static_cast<std::size_t>(sound)];
    const Uint64 bytes_per_ms = static_cast<Uint64>(format_.frequency) *
                                static_cast<Uint64>(format_.channels) *
                                (SDL_AUDIO_BITSIZE(format_.format) / 8) / 1000;
    const Uint64 length_ms = bytes_per_ms > 0 ? chunk->alen / bytes_per_ms : 0;
    silent_from_ = std::max(silent_from_, SDL_GetTicks64() + length_ms);
    Mix_PlayChannel(-1, chunk, 0);
}

int MixerSoundPlayer::close_when_silent() {
    if (!open_) return -1;
    const Uint64 now = SDL_GetTicks64();
    const Uint64 due = silent_from_ + linger_ms_;
    if (now < due) return static_cast<int>(due - now);
    if (Mix_Playing(-1) > 0) {  // longer than its length said: asked again in a while
        silent_from_ = now;
        return static_cast<int>(linger_ms_);
    }
    Mix_CloseAudio();
    open_ = false;
    return -1;
}

}  // namespace brackwell
