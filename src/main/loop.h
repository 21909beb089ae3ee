// The frame loop: one pass takes the waiting events, then makes a menu pass or a game frame,
// then paces itself. Where in a pass a press acts follows from that order (run_pass, press.h).
#pragma once

#include <functional>
#include <optional>

namespace brackwell {

// The front end: takes every waiting event, in order of arrival, and resolves each once. The
// move line's come first (M, and while the line is open its text and its keys, Escape among
// them: move_line.h); then a quit request, Escape, the window destroyed from outside or a quit
// signal (ways_out.h) clears running and drops the rest of the take; B (any modifiers, not
// repeated) is the input TurnBoard (middle.h); F11 (not repeated) switches full screen; the
// speech's own keys go to the voice (speech_key, announce.h, which names them); left presses and
// releases, Space and Enter, and the window going away or coming back go to the press (press.h),
// which resolves the press to the point and the square it acts on; arrows and Tab move the keys'
// focus, and pointer motion gives the lights back to the pointer (keys.h); a window event has the
// picture shown anew. Everything else is ignored.
void handle_events();

// One game frame after the events: turn flow, an ended game's press (controls.h), the game
// screen, the game buttons, frame + 1, present. A frame whose picture would not change draws
// nothing and only ticks the game buttons.
void game_pass();

// Whether the next pass would do nothing that shows or counts unless an event came first: the
// loop runs, no press waits, the window shows its picture, no opponent move is pending in a
// running game, and the picture the state now makes is the one drawn. The speech's news (the
// desktop's answer, a failure) comes as an event (wake_loop), so it needs no tick. Game frames are
// counted only by the opponent's pause, so the frames such a sleep skips change nothing a player or
// a file can see.
bool nothing_can_change();

// When nothing but the opponent's pause can change (nothing_can_change but for a pending move),
// the game frames before the one its move is due in: those frames would only count, so the loop
// may sleep through them and count them (FrameClock::sleep_frames). 0 otherwise.
int frames_the_pause_can_sleep();

// The picture the state now makes is not the one drawn, though the pass has drawn: a button's
// action (a takeback, the other screen) or its lighting changed the state after the drawing.
// The next pass then follows at once, unpaced, to show it, unless the opponent's pause runs:
// its frames are counted, so they keep their pace and the change shows a frame later.
bool picture_behind();

// One pass of the loop: the events, then a menu pass or a game frame by SCREEN_MODE as it is
// after the events, then the pace: the sound device let go after its silence
// (SoundPlayer::close_when_silent), and a frame's wait, or while nothing can change a wait for
// the next event, no longer than the sound device's time; while only the opponent's pause runs,
// a sleep through its frames (frames_the_pause_can_sleep), which are counted in frame as if
// made; after a pass whose picture is behind (picture_behind), no wait, once. Menu passes are
// paced like game frames but are not counted in frame.
void run_pass();

// Runs passes while running is true.
void run_loop();

// The whole program: start-up, the loop, the end. A start-up failure is reported as one line
// on standard error and gives exit status 1; with speech on (`speech` true) the line is also
// said, without its "brackwell: ", before the program ends (say_start_failure). Speech starts
// only once start-up has opened the window. At the end a finished game still on the game
// screen is archived (archive_before_exit); a failed save there gives exit status 1 too.
// `prepare`, when given, runs between start-up and the loop: a test sets up its game there.
// `speech` turns speech on or off, or (none) follows the desktop's screen reader (announce.h).
int run_program(const std::function<void()>& prepare = {}, std::optional<bool> speech = false);

}  // namespace brackwell
