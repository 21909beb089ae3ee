#include "main/seams.h"

#include <algorithm>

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

std::string_view sound_name(MoveSound sound) {
    static constexpr std::array<std::string_view, MOVE_SOUND_COUNT> names{
        "check_sound", "move_opponent_sound", "move_self_sound", "capture_sound", "castle_sound"};
    return names[static_cast<std::size_t>(sound)];
}

// Starts the chunk on the first free channel; when all channels are busy the sound is skipped.
void MixerSoundPlayer::play(MoveSound sound) {
    Mix_PlayChannel(-1, chunks_[static_cast<std::size_t>(sound)], 0);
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
