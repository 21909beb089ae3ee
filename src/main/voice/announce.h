// The game spoken: every change on the board and every move of the keys' focus, as the shell
// tells it (happenings.h), handed to the speech seam (seams.h) in the words of speech/words.h.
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

#include "main/happenings.h"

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

// The voice's ear: says what happened in the words of speech/words.h, from the facts that
// `what` carries, at the priority of its kind (above); nothing while speech is off.
void announce(const Happening& what);

// R repeats the last message (not a position P read), P reads the position; false for any
// other key (a held key speaks once).
bool speech_key(const SDL_KeyboardEvent& key);

}  // namespace brackwell
