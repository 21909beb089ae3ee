#include "main/input/reader_keys.h"

namespace brackwell {

namespace {

enum class Modifier { none, insert, caps_lock };

// The modifier that `key` is, by its place or its meaning: Insert, the keypad's 0 while Num
// Lock is off (its Insert), or Caps Lock.
Modifier modifier_of(const SDL_Keysym& key) {
    const auto is = [&key](SDL_Scancode place, SDL_Keycode meaning) {
        return key.scancode == place || key.sym == meaning;
    };
    if (is(SDL_SCANCODE_CAPSLOCK, SDLK_CAPSLOCK)) return Modifier::caps_lock;
    if (is(SDL_SCANCODE_INSERT, SDLK_INSERT)) return Modifier::insert;
    if (is(SDL_SCANCODE_KP_0, SDLK_KP_0) && (key.mod & KMOD_NUM) == 0) return Modifier::insert;
    return Modifier::none;
}

}  // namespace

ReaderModifiers follow_reader_modifiers(ReaderModifiers held, const SDL_KeyboardEvent& key) {
    const bool down = key.type == SDL_KEYDOWN;
    if (key.type != SDL_KEYDOWN && key.type != SDL_KEYUP) return held;
    switch (modifier_of(key.keysym)) {
        case Modifier::insert:
            held.insert = down;
            break;
        case Modifier::caps_lock:
            held.caps_lock = down;
            break;
        case Modifier::none:
            break;
    }
    return held;
}

bool is_screen_reader_key(ReaderModifiers held, const SDL_KeyboardEvent& key) {
    return modifier_of(key.keysym) != Modifier::none || held.insert || held.caps_lock;
}

}  // namespace brackwell
