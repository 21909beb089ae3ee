// Every way out of the program ends it as a quit request does: a finished game still on the
// screen is archived, or printed with the reason when that fails; a running game and the menu
// leave nothing. SDL turns the close button into a quit request; this module covers the rest:
// - SIGHUP (the terminal closed), SIGINT and SIGTERM: a quit request at once, even from a loop
//   asleep between events (the handler wakes it through a pipe and wake_loop); SIGINT and
//   SIGTERM that were ignored when the game started stay ignored. The handlers are in place
//   before SDL starts, so that a start waiting on a display that does not answer ends at once
//   too (with status 0: no game is on the screen yet);
// - SIGPIPE (the reader of standard output gone): ignored, so a console line that can no longer
//   be written costs only that line;
// - the window destroyed from outside: a quit request;
// - an X error or the connection to the X server lost: the program ends at once, from inside
//   Xlib's handler (Xlib ends the process when its handler returns), after the archive.
// The Wayland compositor gone (or its connection broken by an error) needs nothing here: SDL's
// Wayland driver reports it once as a quit request.
#pragma once

#include <SDL.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace brackwell {

// Installs the handlers of the quit signals and ignores SIGPIPE. Until watch_ways_out, a quit
// signal ends the program at once with status 0, as nothing of a game is there to leave. Call
// before SDL starts: SDL then leaves the signals to these handlers.
void catch_quit_signals();

// From now on a quit signal is a quit request that the frame loop takes (take_quit_signal); for
// a window of SDL's X11 driver, installs the X error handlers and the watch on its destruction.
// Call once the window is open.
void watch_ways_out(SDL_Window* window);

// Whether `event` tells that the window was destroyed from outside.
bool is_window_destroyed(const SDL_Event& event);

// Takes a pending quit signal: true once after any SIGHUP, SIGINT or SIGTERM received since
// the last call.
bool take_quit_signal();

// Held by the frame clock while it sleeps in SDL's wait for events on the loop's thread: a quit
// signal then also interrupts the wait itself, so that it wakes even where SDL's own wake cannot
// come (an X server that does not run).
struct AsleepInWait {
    AsleepInWait();
    ~AsleepInWait();
    AsleepInWait(const AsleepInWait&) = delete;
    AsleepInWait& operator=(const AsleepInWait&) = delete;
};

// What leaving keeps of the game: `archive` archives a finished game still on the screen and
// says whether that went well (archive_before_exit, middle.h, which start-up hands in; the
// platform knows nothing of the game).
void keep_game_on_leaving(bool (*archive)());

// The end of the game's part in the program, whatever the way out: archives a finished game
// that is still on the screen (keep_game_on_leaving) the first time, and gives the exit status
// every time: 0, or 1 when that save failed.
int leave_game();

// Held over the rest of the end once the game is left (leave_game): after a quit signal, that
// rest (the speech, the window, SDL) has a time limit, as a display that does not answer would
// keep the window's teardown waiting for ever; when the limit passes, the program ends at once
// with leave_game's status. After any other way out it does nothing.
class EndLimit {
  public:
    EndLimit();
    ~EndLimit();
    EndLimit(const EndLimit&) = delete;
    EndLimit& operator=(const EndLimit&) = delete;

  private:
    std::mutex lock_;
    std::condition_variable ended_;
    bool done_ = false;
    std::thread watch_;
};

}  // namespace brackwell
