// The window and the platform objects of the game, made once by start-up and held until the
// program ends: the loaded images, sounds and font, the layers, and the four buttons.
#pragma once

#include <SDL.h>

#include <ctime>
#include <memory>
#include <optional>
#include <string>

#include "components/button.h"
#include "gfx/gfx.h"
#include "gfx/tracked_layer.h"
#include "main/platform/platform.h"
#include "main/platform/seams.h"

namespace brackwell {

inline constexpr int FONT_SIZE = 30;
inline constexpr gfx::Rgba BACKGROUND{218, 177, 99, 255};
inline constexpr gfx::Rgb BLACK_TEXT{0, 0, 0};
inline constexpr gfx::Rgb WHITE_TEXT{255, 255, 255};

struct WindowDeleter {
    void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
};
struct RendererDeleter {
    void operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
};
struct TextureDeleter {
    void operator()(SDL_Texture* t) const { SDL_DestroyTexture(t); }
};

// Everything start-up makes. Members are destroyed in reverse order, so the platform goes last.
struct Shell {
    Shell();
    Shell(const Shell&) = delete;
    Shell& operator=(const Shell&) = delete;
    ~Shell();

    Platform platform;

    gfx::Surface icon_surf;  // the white king as loaded
    gfx::Surface icon_32;    // the window icon
    gfx::Surface icon_64;    // the king of the menu
    gfx::Sound check_sound, move_opponent_sound, move_self_sound, capture_sound, castle_sound;
    gfx::Surface title_image;  // scaled 4 times
    std::unique_ptr<SDL_Window, WindowDeleter> window;
    // Where the platform gives the window no surface of its own (Wayland), the picture reaches
    // it through SDL's renderer, by way of a streaming texture of the window's size; both stay
    // null where the window's surface serves (X11, the window system's shared memory).
    std::unique_ptr<SDL_Renderer, RendererDeleter> renderer;
    std::unique_ptr<SDL_Texture, TextureDeleter> window_texture;
    // The window was maximised when F11 made it full screen: the next F11 maximises it again.
    bool maximised_before_full_screen = false;
    // The picture, 800 x 600, on which everything is drawn; presenting shows it on the window,
    // scaled to the window's size.
    gfx::Surface canvas;
    // The window shows no picture or an old one: it must be presented again.
    bool window_stale = true;
    gfx::Font font;

    // The named layers live in LAYERS; these point at them. BOARD_UNIT is held here.
    SDL_Surface* boardbg = nullptr;
    gfx::TrackedLayer pieces;
    gfx::TrackedLayer boardui;
    gfx::TrackedLayer legal_moves;
    gfx::TrackedLayer screenui;
    gfx::Surface BOARD_UNIT;

    std::optional<Button> TAKEBACK_BUTTON, WHITE_BUTTON, BLACK_BUTTON, MENU_BUTTON;

    // Texts that never change, rendered once: the same pixels in every frame.
    gfx::Surface menu_version_text;  // "version i<version>"
    gfx::Surface version_label;      // "brackwell i<version>"
    gfx::Surface thinking_text;      // "thinking..."
    std::string result_text;         // the result box's text, and its rendering
    gfx::Surface result_surface;

    // The real seams, made when a test has not put its own in place.
    std::unique_ptr<SdlMouse> own_mouse;
    std::unique_ptr<FrameClock> own_clock;
    std::unique_ptr<Random> own_random;
    std::unique_ptr<SoundPlayer> own_sounds;
    std::tm (*own_local_time)() = nullptr;  // the real wall clock, when start-up put it in place
    std::unique_ptr<WindowPointer> own_window_pointer;
};

// The shell of the running program; start-up must have made it.
Shell& shell();

// Whether start-up has made a shell that is still there.
bool has_shell();

}  // namespace brackwell
