// The game spoken: every change on the board and every move of the keys' focus, handed to the
// speech seam (seams.h) in the words of speech/words.h. Each announce_ call is made where its
// event happens and does nothing while speech is off.
//
// Text priority (a newer one replaces one not yet spoken): the cursor, the focus, a selection,
// "thinking". Message priority (always spoken, in order): moves with check, the result, a new
// game, the menu, a takeback, the archive. Answers (spoken in order, the older ones dropped
// when the speech server falls behind, as the key can be pressed again): a refused takeback,
// the board turned, and the two keys of speech's own: R repeats the last message or answer,
// P reads the whole position.
#pragma once

#include <SDL.h>

#include <optional>
#include <string_view>

#include "chess/position.h"

namespace brackwell {

// Turns speech on (true), off (false), or as the desktop's screen reader is (none: asked on a
// thread of its own; speech_pass takes the answer when it comes). A speaker a test has put in
// the seam stays as it is. Never waits.
void start_speech(std::optional<bool> wanted);

// Once a pass: takes the desktop's answer, and writes "brackwell: no speech: <reason>" once
// when the speech server cannot be reached or the line to it breaks. Never waits.
void speech_pass();

// Hangs up, waiting a moment at most for what is queued to be handed over.
void stop_speech();

// The keys' focus moved (a button's label, or the cursor's square); the cursor moved.
void announce_focus();
void announce_cursor();

// After a press on a square: the selection it made, or that nothing is selected.
void announce_selection();

// `move` is about to be played on `before`; the opponent's pause has begun.
void announce_move(const chess::Position& before, const chess::Move& move);
void announce_thinking();

// The game has just ended with `result` ("black wins by checkmate").
void announce_result(std::string_view result);

// A game begins; the menu is back.
void announce_game_start();
void announce_menu();

// The takeback is about to take the last two moves of `before` back; or it was refused.
void announce_takeback(const chess::Position& before);
void announce_takeback_refused();

// The ended game was archived at `path`; or it could not be (app.save_failure says why).
void announce_saved(std::string_view path);
void announce_not_saved();

// B turned the board.
void announce_orientation();

// R repeats the last message (not a position P read), P reads the position; false for any
// other key (a held key speaks once).
bool speech_key(const SDL_KeyboardEvent& key);

}  // namespace brackwell
