// The middle of the shell's road: one input, resolved by the front end (the loop's events, the
// press, the keys), applied to the one state (app_state.h) and BOARD by apply(), which returns
// what happened; the caller hands that to the listeners (hear, happenings.h). The road, and how
// to add an input or a listener, is drawn in docs/architecture.md.
#pragma once

#include <exception>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "chess/position.h"
#include "main/happenings.h"

namespace brackwell {

// The board took a press: on `square`, or off the board (none).
struct SquarePressed {
    std::optional<chess::Square> square;
};
// The opponent's pending move is due in this frame.
struct OpponentDue {};
// "takeback" (in an ended game too, where it is only answered), "back to menu" and the two
// start buttons pressed.
struct TakebackPressed {};
struct BackToMenuPressed {};
struct PlayPressed {
    chess::Colour colour = chess::White;
};
// B: the board turned.
struct TurnBoard {};
// The keys' focus stepped `step` places along the screen's order (Tab, Shift+Tab; Up and Down
// on the menu), or the board's cursor moved a square as seen on the screen (the arrows in a
// game; keys.h).
struct FocusStep {
    int step = 1;
};
struct CursorStep {
    int right = 0;
    int down = 0;
};

// The move line (input/move_line.h): M opens it; text typed into it (UTF-8); Backspace; Escape;
// and, in the game frame after Enter, its entry read and played, or refused.
struct OpenMoveLine {};
struct TypeInMoveLine {
    std::string text;
};
struct EraseInMoveLine {};
struct CloseMoveLine {};
struct MoveEntered {};

// The window lost the keyboard focus to another window, or gained it (`gained`).
struct WindowFocus {
    bool gained = false;
};

using Input =
    std::variant<SquarePressed, OpponentDue, TakebackPressed, BackToMenuPressed, PlayPressed,
                 TurnBoard, FocusStep, CursorStep, OpenMoveLine, TypeInMoveLine, EraseInMoveLine,
                 CloseMoveLine, MoveEntered, WindowFocus>;

// What applying one input did: what happened, in order, each with every fact its listeners
// need; and a save that failed, which "back to menu" passes on to its button's report.
struct Outcome {
    std::vector<Happening> happenings;
    std::exception_ptr failure;
};

// Applies `input` to the state and BOARD; tells nothing itself.
Outcome apply(const Input& input);

// Applies `input` and hands its outcome to the listeners (hear).
Outcome apply_and_tell(const Input& input);

// A move about to be played on `before`, with what it does worked out once: the Position after
// it, whether it captures, castles, checks or mates, and the result of the game after it.
MovePlayed move_played(const chess::Position& before, const chess::Move& move, bool by_player,
                       std::optional<chess::Colour> player, bool swaps_sides = false);

// Called as the program ends: archives a finished game that is still on the game screen, as
// "back to menu" would. When that save fails, writes the failure and the game's PGN text to
// standard error and returns false. True when the save succeeded or there was nothing to save
// (the menu, or a game still running).
bool archive_before_exit();

}  // namespace brackwell
