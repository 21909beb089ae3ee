// The screen reader's own keys. Orca's commands are keys pressed while its modifier is held:
// Insert (the keypad's Insert too) in its desktop layout, Caps Lock in its laptop layout. Such
// a key is the screen reader's, and the game does nothing with it; the modifier's own presses
// are passed over as well. Caps Lock's lock state is left as it is.
//
// SDL's KMOD_CAPS is Caps Lock's lock state, not whether the key is down, so the modifier keys
// are followed themselves, from their presses and releases.
#pragma once

#include <SDL.h>

namespace brackwell {

// Which of the screen reader's modifier keys are held down now.
struct ReaderModifiers {
    bool insert = false;
    bool caps_lock = false;
    bool operator==(const ReaderModifiers&) const = default;
};

// The modifiers held after `key` (a press or a release; any other key leaves them as they are).
ReaderModifiers follow_reader_modifiers(ReaderModifiers held, const SDL_KeyboardEvent& key);

// Whether `key` belongs to the screen reader: one of its modifier keys, or a key pressed (or
// released) while one of them is held in `held` (as it was before this key).
bool is_screen_reader_key(ReaderModifiers held, const SDL_KeyboardEvent& key);

}  // namespace brackwell
