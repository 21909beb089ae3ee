// The window system's pointer (seams.h) for the game's window, asked through SDL's global
// mouse state, which bypasses SDL's events.
#pragma once

#include <SDL.h>

#include "main/platform/seams.h"

namespace brackwell {

class SdlWindowPointer final : public WindowPointer {
  public:
    explicit SdlWindowPointer(SDL_Window* window) : window_(window) {}
    bool held_for_sdl() const override;
    bool held() const override;
    Point position() const override;

  private:
    SDL_Window* window_;
};

}  // namespace brackwell
