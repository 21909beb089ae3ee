#include "main/input/move_line.h"

#include <string>

#include "components/shared.h"
#include "main/app_state.h"
#include "main/happenings.h"

namespace brackwell {

namespace {

// Whether a byte of UTF-8 begins a character.
bool starts_character(char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }

// A game runs: the line has a side to move for.
bool game_runs() { return app.SCREEN_MODE == GAME_MODE && !app.game_over && !BOARD.is_game_over(); }

void open_line() {
    if (app.SCREEN_MODE != GAME_MODE) return happened(MoveLineUnavailable{false});
    if (!game_runs()) return happened(MoveLineUnavailable{true});
    app.move_line = MoveLine{};
    app.move_line.open = true;
    SDL_StartTextInput();
    happened(MoveLineOpened{});
}

// Each character of the UTF-8 `text` goes to the line while it has room, and is said back.
void type(const char* text) {
    const std::string typed(text);
    std::size_t count = 0;
    for (const char c : app.move_line.text) count += starts_character(c);
    for (std::size_t i = 0; i < typed.size();) {
        std::size_t end = i + 1;
        while (end < typed.size() && !starts_character(typed[end])) ++end;
        if (count == MOVE_LINE_MAX) return;
        const std::string character = typed.substr(i, end - i);
        app.move_line.text += character;
        app.move_line.refusal.clear();
        ++count;
        happened(CharacterTyped{character});
        i = end;
    }
}

// Backspace: the last character goes, and is said; on an empty line the line closes.
void erase() {
    std::string& text = app.move_line.text;
    if (text.empty()) return close_move_line(true);
    std::size_t last = text.size() - 1;
    while (last > 0 && !starts_character(text[last])) --last;
    const std::string character = text.substr(last);
    text.erase(last);
    app.move_line.refusal.clear();
    happened(CharacterErased{character});
}

// A key while the line is open: its own keys act, F11 and Ctrl are left to their handlers, and
// every other key is taken, as its text (if any) comes as text.
bool take_key_in_line(const SDL_KeyboardEvent& key) {
    switch (key.keysym.sym) {
        case SDLK_BACKSPACE:
            erase();
            return true;
        case SDLK_ESCAPE:
            if (!key.repeat) close_move_line(true);
            return true;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            if (!key.repeat) app.move_line.entered = true;
            return true;
        case SDLK_F11:
        case SDLK_LCTRL:
        case SDLK_RCTRL:
            return false;
        default:
            return true;
    }
}

}  // namespace

bool take_move_line_event(const SDL_Event& event) {
    if (event.type == SDL_TEXTINPUT) {
        if (app.move_line.open) type(event.text.text);
        return true;  // text input is on only for the line
    }
    if (event.type != SDL_KEYDOWN) return false;
    if (app.move_line.open) return take_key_in_line(event.key);
    const bool plain = (event.key.keysym.mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)) == 0;
    if (event.key.keysym.sym != SDLK_m || !plain) return false;
    if (!event.key.repeat) open_line();
    return true;
}

void keep_move_line_to_its_game() {
    if (app.move_line.open && !game_runs()) close_move_line(false);
}

void close_move_line(bool said) {
    const bool was_open = app.move_line.open;
    app.move_line = MoveLine{};
    SDL_StopTextInput();
    if (was_open && said) happened(MoveLineClosed{});
}

}  // namespace brackwell
