#include "main/ways_out.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <signal.h>

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>

#include "main/controls.h"

namespace brackwell {

namespace {

volatile std::sig_atomic_t hung_up = 0;
// The exit status, once the game has been left.
std::optional<int> exit_status;
// The game's X window; 0 when the window is not an X11 one.
Window watched = 0;

void on_hang_up(int) { hung_up = 1; }

// Ends the program at once, the game left first.
[[noreturn]] void leave_now(const std::string& reason) {
    if (!exit_status) std::cerr << "brackwell: " << reason << std::endl;
    const int status = leave_game();
    std::cout.flush();
    std::cerr.flush();
    std::_Exit(status);
}

// Xlib's default handler prints the error and ends the process; this one leaves the game first.
// Once the game is left, the window's own end may still raise errors (it is gone already): they
// are ignored.
int on_x_error(Display* display, XErrorEvent* error) {
    if (exit_status) return 0;
    char text[256] = "";
    XGetErrorText(display, error->error_code, text, sizeof text);
    leave_now(std::string("lost the window: ") + text);
}

// The connection to the X server is gone. Xlib ends the process if this returns.
int on_x_io_error(Display*) { leave_now("lost the connection to the display"); }

}  // namespace

void watch_ways_out(SDL_Window* window) {
    exit_status.reset();
    hung_up = 0;
    struct sigaction hang_up {};
    hang_up.sa_handler = on_hang_up;
    sigemptyset(&hang_up.sa_mask);
    hang_up.sa_flags = SA_RESTART;
    ::sigaction(SIGHUP, &hang_up, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    watched = 0;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    watched = info.info.x11.window;
    XSetErrorHandler(on_x_error);
    XSetIOErrorHandler(on_x_io_error);
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);  // for the window's DestroyNotify
}

bool is_window_destroyed(const SDL_Event& event) {
    if (event.type != SDL_SYSWMEVENT || watched == 0 || !event.syswm.msg) return false;
    const SDL_SysWMmsg& message = *event.syswm.msg;
    return message.subsystem == SDL_SYSWM_X11 && message.msg.x11.event.type == DestroyNotify &&
           message.msg.x11.event.xdestroywindow.window == watched;
}

bool take_hang_up() {
    if (!hung_up) return false;
    hung_up = 0;
    return true;
}

int leave_game() {
    if (!exit_status) exit_status = archive_before_exit() ? 0 : 1;
    return *exit_status;
}

}  // namespace brackwell
