#include "main/platform/sdl_frame_clock.h"

#include <algorithm>

namespace brackwell {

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

}  // namespace brackwell
