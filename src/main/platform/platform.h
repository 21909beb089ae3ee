// The platform under the game: SDL and its image, sound and font libraries, started and shut
// down in one place; the wake of the frame loop from other threads; and the session bus kept
// from holding SDL's start up.
#pragma once

namespace brackwell {

// SDL and its image, sound and font libraries, each shut down when this goes away (after
// everything that was made with them) if it was started.
struct Platform {
    Platform() = default;
    Platform(const Platform&) = delete;
    Platform& operator=(const Platform&) = delete;
    ~Platform();

    // Starts SDL_image alone, so that a thread may load images while start() runs.
    void start_images();
    // Starts SDL's events and video (start_video), its sound on a device (or, without one,
    // silent: see `silent`), and SDL_ttf; leaves SDL_image alone. Throws gfx::Error.
    void start();

    bool sdl = false;
    bool image = false;
    bool audio = false;
    bool silent = false;  // no sound device: sounds are loaded, never played
    bool mixer = false;
    bool fonts = false;
};

// Wakes the frame loop from its sleep (FrameClock::wait_event) with an event of its own, which
// the loop ignores. Safe from any thread at any time: while SDL's events are not running it
// does nothing. For news that comes from another thread and must act at once.
void wake_loop();

// Whether wake_loop reaches SDL's event queue: true once SDL's events run, false before they
// stop (Platform does both).
void accept_wakes(bool accept);

// Gives the window the desktop entry's id (org.brackwell.brackwell) as its app_id on Wayland and
// its WM_CLASS on X11, so that the desktop finds the entry's name and icon from the window and
// groups it with its launcher. It sets the environment, so it is called first in main, before
// any thread that could read the environment is started.
void name_the_window_for_the_desktop();

// Asks the session bus for Hello, bounded by a second, and where a listener there does not
// answer in time, turns the bus off for the whole process (DBUS_SESSION_BUS_ADDRESS set to an
// address libdbus refuses at once), saying so on standard error. SDL_Init connects to the session
// bus with no time limit, and nothing in SDL turns that off. It sets the environment, so it is
// called first in main, before any thread that could read the environment is started.
void keep_off_a_silent_session_bus();

}  // namespace brackwell
