// The application state of the game: everything a pass of the frame loop reads and writes, in
// one value with one reset (reset_app_state). It lives for the whole process; BOARD, the one
// game, lives beside it in components/shared. What other threads or a signal handler reach
// (the loop's wake, the signal pipe) stays beside the code that owns it, and says so there.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "chess/position.h"
#include "components/game/ends.h"
#include "components/mouse.h"
#include "gfx/gfx.h"
#include "main/input/reader_keys.h"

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

// The press under way, of the pointer or the keys (its rules are in input/press.h).
struct PressState {
    // The left button is held down.
    bool clicking = false;
    // A press that no game frame has consumed yet.
    bool clicked = false;
    // Where the newest press began, in picture pixels, until the buttons of one pass have seen
    // it; a press of the keys on the board's cursor has no point (it lies on no button).
    std::optional<Point> press_point;
    // The newest press waits for the buttons of this pass (at press_point, if it has one).
    bool press_waiting = false;
    // The square the board takes the press on, resolved where the press began: the square
    // shown there then (none: off the board), even when B turns the board later in the take.
    std::optional<chess::Square> press_square;
    // SDL will drop the next left press: its release stands for the whole press.
    bool press_dropped = false;
};

// What the picture of a pass is made of. The game screen draws from this value and from nothing
// else that can change (its fixed images and texts aside; the buttons keep their own colours,
// which are here too). So a new visible input cannot reach the picture without being added
// here, and once it is here the comparison that skips unchanged passes sees it (redraw.h).
struct PictureInputs {
    ScreenMode screen = MENU_MODE;  // the screen the pass draws: the mode read at its top
    bool flip = false;
    // The square under the lights on the game screen: its hover light and its name. The
    // pointer's exact point shows nowhere else but in the buttons' colours below.
    std::optional<chess::Square> hovered;
    // The move line's label, shown where the square's name shows, in its place; empty while the
    // line is closed.
    std::string line;
    // BOARD, from which the pieces and the strips are drawn; it is compared by what it holds,
    // the two values below.
    const chess::Position* board = nullptr;
    std::uint64_t position = 0;                // placement, side to move, castling rights
    std::size_t plies = 0;                     // ... and how far its game has come
    std::vector<chess::Move> markers;          // the selection's moves: a marker on each target
    bool thinking = false;                     // the "thinking..." box
    std::string result;                        // the result box's text; empty while the game runs
    std::string save_failure;                  // the box under it
    std::array<gfx::Rgb, 4> button_colours{};  // each button's fill as it will be drawn

    friend bool operator==(const PictureInputs&, const PictureInputs&) = default;
};

// The result of the game in BOARD, worked out once for each board it was asked of: the board
// as far as the result depends on it (the placement, side to move and castling rights, the
// halfmove clock and the moves that led there), and its result.
struct KnownResult {
    std::uint64_t position = 0;
    int halfmove_clock = -1;  // -1: not worked out yet
    std::vector<chess::Move> history;
    GameResult result;
};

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
    // The press under way.
    PressState press;
    // What the picture last drawn on the canvas was made of; none before the first.
    std::optional<PictureInputs> drawn;
    // Where it differs from the one drawn before it, in picture pixels (redraw.h).
    std::vector<SDL_Rect> drawn_changes;
    // The last pass was followed at once, unpaced (loop.cpp's picture_behind).
    bool went_on = false;
    // The result of BOARD as last worked out (board_result).
    KnownResult known_result;
    // The last news the voice said, which R repeats.
    std::string last_message;
    // Another window has the keyboard focus (the window went away, and has not come back).
    bool window_away = false;
    // The voice heard the window go away and not come back: it says only the opponent's move
    // and the result, at the away priority.
    bool voice_away = false;
    // The news the voice said last (the opponent's move, the result), which the window going
    // away must not lose while it is not yet spoken to its end.
    std::vector<std::string> news;
    // The screen reader's modifier keys held now (reader_keys.h).
    ReaderModifiers reader_modifiers;
};

extern AppState app;

// The opponent's pause, in game frames, drawn afresh for every pending move.
inline constexpr int MIN_PAUSE = 60;
inline constexpr int MAX_PAUSE = 300;

// The due frame of an opponent move scheduled now: frame plus a random pause.
std::int64_t next_move_due();

// Sets every value of the application state to its start value (no press under way, no
// picture drawn yet) and BOARD to the standard start: the one reset, for start-up and tests.
void reset_app_state();

// The result of the game in BOARD: worked out once for each board it is asked of (KnownResult),
// then given again as it was, however often a pass asks.
const GameResult& board_result();

// `result` is the result of BOARD as it is now, known without working it out (a move's outcome
// brought it).
void know_result(const GameResult& result);

// Drops the selection: no square, no moves.
void clear_selection();

// Where the player is, as one sentence says it on arrival (speech/words.h): the screen, the
// side played, the board and the result of an ended game (in the player's language; empty
// while it runs), and the keys' focus on a button or the board's cursor.
struct Whereabouts {
    ScreenMode screen = MENU_MODE;
    chess::Colour player = chess::White;
    chess::Position board;
    std::string result;
    std::optional<KeyFocus> focus;
    std::optional<chess::Square> cursor;
};

// Where the player is as the state stands now.
Whereabouts whereabouts();

}  // namespace brackwell
