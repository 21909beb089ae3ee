// The frame clock of the game (seams.h): SDL's performance counter measures, SDL_Delay waits,
// SDL's event wait sleeps.
#pragma once

#include <SDL.h>

#include "main/platform/seams.h"

namespace brackwell {

class SdlFrameClock final : public FrameClock {
  public:
    explicit SdlFrameClock(int per_second = 60);
    void wait_frame() override;
    void wait_event(int timeout_ms) override;
    int sleep_frames(int frames, int timeout_ms) override;
    void go_on() override {}

  private:
    void pace_after_wake();

    Uint64 period_;  // in performance-counter ticks
    Uint64 last_;    // when the last pass was due (or ended, if it ended late)
    // The last pass was woken after a period's rest: the next woken one may go at once.
    bool second_free_ = false;
};

}  // namespace brackwell
