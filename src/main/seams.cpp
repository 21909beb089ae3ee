#include "main/seams.h"

#include <algorithm>
#include <iostream>

namespace brackwell {

Seams seams;

SdlFrameClock::SdlFrameClock(int per_second)
    : period_(SDL_GetPerformanceFrequency() / static_cast<Uint64>(std::max(per_second, 1))),
      last_(SDL_GetPerformanceCounter()) {}

// Sleeps until one period after the last pass was due; a late pass starts the count afresh, so
// a slow frame is not followed by a burst of fast ones.
void SdlFrameClock::wait_frame() {
    const Uint64 due = last_ + period_;
    const Uint64 now = SDL_GetPerformanceCounter();
    if (now >= due) {
        last_ = now;
        return;
    }
    const Uint64 frequency = SDL_GetPerformanceFrequency();
    const Uint64 ms = ((due - now) * 1000 + frequency - 1) / frequency;
    SDL_Delay(static_cast<Uint32>(ms));
    last_ = due;
}

// SDL's wait sleeps in the display connection's poll (X11, Wayland) until an event or an
// SDL_PushEvent from any thread wakes it.
void SdlFrameClock::wait_event(int timeout_ms) {
    if (timeout_ms < 0) {
        SDL_WaitEvent(nullptr);
    } else {
        SDL_WaitEventTimeout(nullptr, timeout_ms);
    }
    wait_frame();
}

std::string_view sound_name(MoveSound sound) {
    static constexpr std::array<std::string_view, MOVE_SOUND_COUNT> names{
        "check_sound", "move_opponent_sound", "move_self_sound", "capture_sound", "castle_sound"};
    return names[static_cast<std::size_t>(sound)];
}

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

bool SdlWindowPointer::held_for_sdl() const {
    return (SDL_GetMouseState(nullptr, nullptr) & SDL_BUTTON_LMASK) != 0;
}

bool SdlWindowPointer::held() const {
    return (SDL_GetGlobalMouseState(nullptr, nullptr) & SDL_BUTTON_LMASK) != 0;
}

Point SdlWindowPointer::position() const {
    Point global, window;
    SDL_GetGlobalMouseState(&global.x, &global.y);
    SDL_GetWindowPosition(window_, &window.x, &window.y);
    return {global.x - window.x, global.y - window.y};
}

std::tm local_time_now() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

}  // namespace brackwell
