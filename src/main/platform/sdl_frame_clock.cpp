#include "main/platform/sdl_frame_clock.h"

#include <algorithm>

#include "main/platform/ways_out.h"

namespace brackwell {

SdlFrameClock::SdlFrameClock(int per_second)
    : period_(SDL_GetPerformanceFrequency() / static_cast<Uint64>(std::max(per_second, 1))),
      last_(SDL_GetPerformanceCounter()) {}

// Sleeps until one period after the last pass was due; a late pass starts the count afresh, so
// a slow frame is not followed by a burst of fast ones.
void SdlFrameClock::wait_frame() {
    second_free_ = false;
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
    {
        const AsleepInWait asleep;
        if (timeout_ms < 0) {
            SDL_WaitEvent(nullptr);
        } else {
            SDL_WaitEventTimeout(nullptr, timeout_ms);
        }
    }
    pace_after_wake();
}

// A pass woken a period or more after the last one goes at once and opens a burst; the one
// after it goes at once too, once: X11 sends a press's or a key's raw event (XInput 2) apart from
// its core event, a moment before it, and each wakes the loop, so the pass that acts on the
// input is the second. The rest of a burst is paced as wait_frame paces it.
void SdlFrameClock::pace_after_wake() {
    const Uint64 now = SDL_GetPerformanceCounter();
    if (now >= last_ + period_) {
        last_ = now;
        second_free_ = true;
    } else if (second_free_) {
        second_free_ = false;
    } else {
        wait_frame();
    }
}

// The frames are counted from when the last pass was due: the k-th such pass would have been
// made k periods after it. The sleep ends at the time of the pass after `frames` of them, at the
// sound device's time, or at an event; the periods gone by then are the passes made meanwhile,
// at most `frames`, so the pass that follows is never later in the count than the one a pace of
// pass by pass would have made. An event within the first period is still paced to it.
int SdlFrameClock::sleep_frames(int frames, int timeout_ms) {
    const Uint64 frequency = SDL_GetPerformanceFrequency();
    const Uint64 end = last_ + period_ * (static_cast<Uint64>(std::max(frames, 0)) + 1);
    const Uint64 start = SDL_GetPerformanceCounter();
    Uint64 sleep_ms = start < end ? ((end - start) * 1000 + frequency - 1) / frequency : 0;
    if (timeout_ms >= 0) sleep_ms = std::min<Uint64>(sleep_ms, static_cast<Uint64>(timeout_ms));
    if (sleep_ms > 0) {
        const AsleepInWait asleep;
        SDL_WaitEventTimeout(nullptr, static_cast<int>(sleep_ms));
    }
    const Uint64 now = SDL_GetPerformanceCounter();
    const bool woken = SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) == SDL_TRUE;
    if (!woken && (timeout_ms < 0 || sleep_ms < static_cast<Uint64>(timeout_ms)) && now < end) {
        // The wait ends on whole milliseconds, and may end early: the rest of the last one.
        SDL_Delay(static_cast<Uint32>(((end - now) * 1000 + frequency - 1) / frequency));
        last_ = end;
        return frames;
    }
    const Uint64 gone = now > last_ ? (now - last_) / period_ : 0;
    if (gone == 0) {
        wait_frame();
        return 0;
    }
    const int passed = static_cast<int>(std::min<Uint64>(gone, static_cast<Uint64>(frames)));
    last_ = passed == frames && now >= end ? end : now;
    return passed;
}

}  // namespace brackwell
