#include "main/loop.h"

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <iostream>
#include <string>

#include "components/shared.h"
#include "main/app_state.h"
#include "main/happenings.h"
#include "main/input/keys.h"
#include "main/input/move_line.h"
#include "main/input/press.h"
#include "main/input/reader_keys.h"
#include "main/middle.h"
#include "main/platform/shell.h"
#include "main/platform/view.h"
#include "main/platform/ways_out.h"
#include "main/screens/controls.h"
#include "main/screens/game_screen.h"
#include "main/screens/menu.h"
#include "main/screens/redraw.h"
#include "main/screens/turn_flow.h"
#include "main/startup.h"
#include "main/voice/announce.h"
#include "main/voice/presence.h"
#include "main/voice/start_failure.h"

namespace brackwell {

namespace {

// Whether the event is a key of the screen reader's own (reader_keys.h), which the game leaves
// to it; follows its modifiers either way.
bool take_screen_reader_key(const SDL_Event& event) {
    // The text such a key makes is the screen reader's too (the move line takes text).
    if (event.type == SDL_TEXTINPUT) {
        return app.reader_modifiers.insert || app.reader_modifiers.caps_lock;
    }
    if (event.type != SDL_KEYDOWN && event.type != SDL_KEYUP) return false;
    const bool readers = is_screen_reader_key(app.reader_modifiers, event.key);
    app.reader_modifiers = follow_reader_modifiers(app.reader_modifiers, event.key);
    return readers;
}

// The keyboard focus went to another window (keys held then are released there, unseen
// here), or came back: the input WindowFocus.
void window_focus(const SDL_WindowEvent& window) {
    if (window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        app.reader_modifiers = {};
        apply_and_tell(WindowFocus{false});
    } else if (window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
        apply_and_tell(WindowFocus{true});
    }
}

// Whether the event asks the program to end: a quit request, Escape, or the window destroyed
// from outside.
bool is_quit(const SDL_Event& event) {
    return event.type == SDL_QUIT ||
           (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE) ||
           is_window_destroyed(event);
}

// Applies one event: a press's to the press (press.h), the others to the orientation, the
// window and the keys' focus.
void handle_event(const SDL_Event& event) {
    if (event.type == SDL_WINDOWEVENT) {
        // Resized, uncovered, restored: whatever happened, the window is shown anew.
        window_changed();
        window_focus(event.window);
    }
    if (take_press_event(event)) return;
    switch (event.type) {
        case SDL_KEYDOWN:
            if (event.key.keysym.sym == SDLK_b) {
                if (event.key.repeat) break;  // a held B turns the board once
                apply_and_tell(TurnBoard{});
            } else if (event.key.keysym.sym == SDLK_F11) {
                if (!event.key.repeat) toggle_fullscreen();
            } else if (!speech_key(event.key)) {
                handle_play_key(event.key);
            }
            break;
        case SDL_MOUSEMOTION:
            pointer_moved({event.motion.x, event.motion.y});
            break;
        default:
            break;
    }
}

// The message of a failure as one line.
std::string one_line(std::string text) {
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

}  // namespace

void handle_events() {
    SDL_Event event;
    bool quit = take_quit_signal();  // a quit request before this take
    if (quit) app.running = false;
    // Not SDL_PollEvent: in SDL 2.26 a wait without an event to fill (SDL_WaitEvent(nullptr),
    // the clock's sleep) leaves SDL's end-of-poll marker at the head of the queue, and a poll
    // stops there, so the event that woke the loop would wait for the next pass. A peek takes
    // every event and passes over the marker (docs/benchmarks.md).
    SDL_PumpEvents();
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
        if (quit || take_screen_reader_key(event)) continue;
        if (take_move_line_event(event)) continue;  // Escape there closes the line
        if (is_quit(event)) {
            app.running = false;
            quit = true;
        } else {
            handle_event(event);
        }
    }
}

// A frame whose picture would not change draws nothing: it only ticks the game buttons. Nor
// does a frame in which an ended game's press went back to the menu: the board is already reset
// for the next game, and the next pass draws the menu.
void game_pass() {
    turn_flow();
    if (app.game_over) take_ended_game_press(hover_point());
    const bool in_game = app.SCREEN_MODE == GAME_MODE;
    const PictureInputs picture = picture_inputs(GAME_MODE);
    const Point hover = hover_point();
    const bool draw = in_game && must_draw(picture);
    if (draw) game_screen(picture);
    if (in_game) tick_game_buttons(hover);
    ++app.frame;
    if (draw) {
        present_changes(drawn_changes());
    } else {
        refresh_window();
    }
}

namespace {

// An opponent move is pending in a running game: its pause counts game frames.
bool pause_runs() {
    return app.SCREEN_MODE == GAME_MODE && app.gen_next_move_flag && !app.game_over;
}

// As nothing_can_change, the opponent's pause aside.
bool settled_but_for_the_pause() {
    if (!app.running || press_waiting() || shell().window_stale) return false;
    // A move that ended the game is found to have ended it in the next frame.
    if (app.SCREEN_MODE == GAME_MODE && app.game_over != board_result().over) return false;
    return is_drawn(picture_inputs(app.SCREEN_MODE));
}

}  // namespace

bool nothing_can_change() { return !pause_runs() && settled_but_for_the_pause(); }

int frames_the_pause_can_sleep() {
    if (!pause_runs() || !settled_but_for_the_pause()) return 0;
    return static_cast<int>(
        std::clamp<std::int64_t>(app.gen_next_move_timer - app.frame, 0, MAX_PAUSE));
}

bool picture_behind() {
    return app.running && !pause_runs() && !is_drawn(picture_inputs(app.SCREEN_MODE));
}

// A press that the buttons of this pass have seen is spent. A settled pass sleeps until an
// event (or the sound device's time to close) instead of ticking; so does the opponent's pause,
// until its move is due, counting the frames it sleeps through.
void run_pass() {
    speech_pass();
    handle_events();
    // The screen is read once, after the events, and the pass keeps to it: a button that
    // changes the screen takes effect in the next pass.
    if (app.SCREEN_MODE == MENU_MODE) {
        menu_pass();
    } else {
        game_pass();
    }
    follow_move_line();  // a line its game closed
    follow_presence();
    end_pass_press();
    const int sound_due_ms = seams.sounds->close_when_silent();
    if (nothing_can_change()) {
        seams.clock->wait_event(sound_due_ms);
    } else if (const int idle = frames_the_pause_can_sleep(); idle > 0) {
        app.frame += seams.clock->sleep_frames(idle, sound_due_ms);
    } else if (!app.went_on && picture_behind()) {
        // Only once in a row, so that a picture that never settled would still be paced.
        app.went_on = true;
        seams.clock->go_on();
        return;
    } else {
        seams.clock->wait_frame();
    }
    app.went_on = false;
}

void run_loop() {
    while (app.running) run_pass();
}

int run_program(const std::function<void()>& prepare, std::optional<bool> speech) {
    std::unique_ptr<Shell> program;
    try {
        program = start_up();
    } catch (const std::exception& failure) {
        const std::string line = one_line(failure.what());
        std::cerr << "brackwell: " << line << std::endl;
        if (speech == true) say_start_failure(line);
        return 1;
    }
    // Speech starts once the window is there, so that its first words, the menu's, are said
    // only when the menu can be seen.
    start_speech(speech);
    if (prepare) prepare();
    run_loop();
    // A finished game left on the screen is archived as "back to menu" would; if that fails, its
    // text is on standard error and the status tells.
    const int status = leave_game();
    {
        const EndLimit limit;
        stop_speech();
        program.reset();
    }
    return status;
}

}  // namespace brackwell
