// The game spoken: every change on the board and every move of the keys' focus, as the shell
// tells it (happenings.h), handed to the speech seam (seams.h) in the words of speech/words.h.
//
// Text priority (a newer one replaces one not yet spoken): the cursor, the focus, a selection,
// a piece not the side to move's, "thinking". Message priority (always spoken, in order): moves
// with check (and the swap of sides), the result, a new game, the menu, a takeback, the
// archive. Answers (spoken in order, the older ones dropped when the speech server falls
// behind, as the key can be pressed again): a refused takeback (also in an ended game), the
// board turned, a press with nothing focused, and R's repeat of the last message or answer.
// Readings (a newer one replaces an older one not yet spoken to its end): the keys' questions,
// P the whole position, H the cursor's rank, V its file, L the last moves, T the turn and the
// material, A the attackers of the cursor's square. Ctrl silences what is being said and
// everything waiting.
#pragma once

#include <SDL.h>

#include <optional>
#include <string>
#include <string_view>

#include "main/happenings.h"

namespace brackwell {

// Turns speech on (true), off (false), or as the desktop's screen reader is (none: its switch
// followed on a thread of its own; speech_pass turns speech on and off as it flips). Unless it
// is off, the screen reader is watched for the presence on the accessibility bus
// (voice/presence.h): while that reads the game, the news goes to it and not to the speech
// line, and when it ends the speech line says it again. A speaker a test has put in the seam
// stays as it is. Never waits.
void start_speech(std::optional<bool> wanted);

// Once a pass: follows the desktop's switch, and writes "brackwell: no speech: <reason>" once
// for each outage: the speech server cannot be reached, or the line to it breaks. Never waits.
void speech_pass();

// Hangs up, waiting a moment at most for what is queued to be handed over.
void stop_speech();

// The voice's ear: says what happened in the words of speech/words.h, from the facts that
// `what` carries, at the priority of its kind (above); nothing while speech is off.
void announce(const Happening& what);

// The game's window lost the keyboard focus: what is being said and everything waiting is
// cancelled at once, so that the screen reader's words for the other window come next. While
// the window is away, only the opponent's move and the result are said, once each, at
// speech's away priority (behind what the screen reader says).
void window_left();

// The window has the keyboard focus again after window_left(): where the player is, in one
// sentence ("brackwell, game: you play white, white to move, cursor e2"), which speech also
// says as it comes on, and R before anything else was said.
void window_back();

// The window's coming and going (WindowLeft, WindowBack): when it loses the keyboard focus,
// what is being said and everything waiting is cancelled at once, so that the screen reader's
// words for the other window come next; while it is away only the opponent's move and the
// result are said, once each, at speech's away priority (behind what the screen reader says),
// and the news cut by its going is said again so. Back, and as speech comes on, and on R before
// anything else was said: where the player is, in one sentence ("brackwell, game: you play
// white, white to move, cursor e2").

// The words the voice says for the keys' place as it stands: the focused button, or the board's
// cursor with the selection in mind ("e2, white pawn"); empty with nothing focused.
std::string place_words();

// Ctrl, R and the question keys (above); false for any other key. A held key speaks once; the
// questions say nothing on the menu.
bool speech_key(const SDL_KeyboardEvent& key);

}  // namespace brackwell
