// The application state of the game: the values that the frame loop, the turn flow, the game
// screen and the four button actions share. They live for the whole process; BOARD, the one
// game, lives beside them in components/shared.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "chess/position.h"
#include "components/mouse.h"

namespace brackwell {

// The two screens: the menu, on which the player chooses a colour, and the game.
enum class ScreenMode { menu, game };
inline constexpr ScreenMode MENU_MODE = ScreenMode::menu;
inline constexpr ScreenMode GAME_MODE = ScreenMode::game;

// The mode as the game's description calls it: "menu" or "game".
std::string_view mode_name(ScreenMode mode);
std::ostream& operator<<(std::ostream& out, ScreenMode mode);

// What the keys point at when they lead (see keys.h): the board's cursor or a button.
enum class KeyFocus { board, takeback, back_to_menu, play_white, play_black };

// The move line (input/move_line.h): open or not, the text typed, the refusal shown in its
// place (empty when none), and whether Enter waits for the next game frame.
struct MoveLine {
    bool open = false;
    std::string text;
    std::string refusal;
    bool entered = false;
};

// Every value keeps the name that the rest of the shell uses for it.
struct AppState {
    // The screen; the frame loop reads it once at the top of each pass.
    ScreenMode SCREEN_MODE = MENU_MODE;
    // The orientation: true when Black's side of the board is drawn at the bottom.
    bool FLIP_BOARD = false;
    // The colour the human chose on the menu; none before the first game.
    std::optional<chess::Colour> PLAYER;
    // Game frames made since the program started; never reset, not by a new game either.
    std::int64_t frame = 0;
    // The game in BOARD has ended, as the result query found at the start of the frame.
    bool game_over = false;
    // An opponent move is pending, due in the game frame gen_next_move_timer.
    bool gen_next_move_flag = false;
    std::int64_t gen_next_move_timer = 0;
    // The selection: the selected square and the legal moves that start on it.
    std::optional<chess::Square> sel_square;
    std::vector<chess::Move> piece_moves;
    // The keyboard's place: the focused element (none before the first key of a screen), the
    // board cursor's square (none before the first arrow key of a game), whether the lights
    // follow the keys rather than the pointer, and where the pointer was, in window pixels,
    // when the keys took the lead.
    std::optional<KeyFocus> key_focus;
    std::optional<chess::Square> cursor;
    bool keys_lead = false;
    Point pointer_at_lead;
    // The move line, where a move is typed.
    MoveLine move_line;
    // The frame loop goes on.
    bool running = true;
    // Why the last "back to menu" could not archive the ended game, as the game screen shows
    // it; empty when there is nothing to show.
    std::string save_failure;
};

extern AppState app;

// The opponent's pause, in game frames, drawn afresh for every pending move.
inline constexpr int MIN_PAUSE = 60;
inline constexpr int MAX_PAUSE = 300;

// The due frame of an opponent move scheduled now: frame plus a random pause.
std::int64_t next_move_due();

// Sets every value of the application state to its start value and BOARD to the standard
// start. The press under way and the picture last drawn, which lie above this state, are reset
// with it by reset_loop_state (loop.h).
void reset_app_state();

// Drops the selection: no square, no moves.
void clear_selection();

}  // namespace brackwell
