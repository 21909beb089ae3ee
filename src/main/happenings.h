// What happened in the game, said once: each operation of the shell that changes what a player
// sees or hears tells it here as one plain value that carries its own facts, and happened()
// hands it to the listeners, the move sounds (sounds.h) and the voice (voice/announce.h). No
// listener reads the state for what the value holds, so none depends on whether it hears of a
// move before or after the move is pushed: a value about a move carries the Positions before
// and after it. The order in which the listeners hear is in docs/architecture.md.
#pragma once

#include <array>
#include <ctime>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "chess/entry.h"
#include "chess/position.h"
#include "main/app_state.h"

namespace brackwell {

// A move is played on `before`, giving `after`, by the player (`by_player`) or the opponent;
// `player` is the colour the player chose (none when no game was chosen). `swaps_sides`: the
// player made the move that the opponent was about to make (a press in the opponent's pause),
// so the player now plays the side that moved, and the opponent the other. What the move did
// is worked out once, where it is played (move_played, middle.h), so that no listener pushes
// it again: whether it captured (en passant included), castled, checked or mated, and the
// game's result after it.
struct MovePlayed {
    chess::Position before;
    chess::Position after;
    chess::Move move{};
    bool by_player = false;
    std::optional<chess::Colour> player;
    bool swaps_sides = false;
    bool captured = false;
    bool castled = false;
    bool checked = false;
    bool mated = false;
    GameResult result;
};

// The opponent's pause has begun, in a game that goes on; the opponent will move for
// `machine`.
struct OpponentThinking {
    chess::Colour machine = chess::Black;
};

// The player's last move and the opponent's reply after it (`moves`, in the order played) are
// about to be taken back from `before`.
struct TakenBack {
    chess::Position before;
    std::array<chess::Move, 2> moves{};
};

// Why a takeback is refused: the opponent is to move, or the player has no move pair yet.
enum class TakebackRefusal { opponent_to_move, no_move_pair };

// A takeback was refused in `board`, to `player` (none when no game was chosen). (In an ended
// game the takeback takes no press at all: TakebackInEndedGame.)
struct TakebackRefused {
    std::optional<chess::Colour> player;
    chess::Position board;
    TakebackRefusal why = TakebackRefusal::opponent_to_move;
};

// A press on the board selected `piece` on `square`, in `board`, with its legal `moves`.
struct Selected {
    chess::Position board;
    chess::Square square{};
    chess::Piece piece{};
    std::vector<chess::Move> moves;
};

// A press on the board left nothing selected.
struct NothingSelected {};

// A press on "takeback" in an ended game, which takes none.
struct TakebackInEndedGame {};

// Space or Enter with nothing focused (no button, no cursor yet) on `screen`.
struct NothingFocused {
    ScreenMode screen = MENU_MODE;
};

// A press fell on `piece` on `square` of `board`, which is not the side to move's: nothing is
// selected.
struct NotYours {
    chess::Position board;
    chess::Square square{};
    chess::Piece piece{};
};

// The game in BOARD has just been found ended, with `text` ("black wins by checkmate").
struct ResultFound {
    std::string text;
};

// The ended game was archived at `path` (relative to the working directory), named after the
// local time `local`.
struct GameSaved {
    std::string path;
    std::tm local{};
};

// The ended game could not be archived: the system's `reason` in the player's language, and
// the `folder` tried (empty when the failure named none; `reason` is then the failure's whole
// message).
struct GameNotSaved {
    std::string folder;
    std::string reason;
};

// B turned the board: Black's side is now drawn at the bottom (`black_at_bottom`) or White's.
struct BoardTurned {
    bool black_at_bottom = false;
};

// A game begins with the player playing `player`; the opponent moves first when
// `opponent_first`.
struct GameStarted {
    chess::Colour player = chess::White;
    bool opponent_first = false;
};

// The menu is back after a game. (The menu at start is said by the voice as it comes on, which
// may be well after the menu was first drawn.)
struct MenuBack {};

// The board's cursor on `square` of `board`, with the selection there is: `selected` and its
// legal `moves`.
struct CursorView {
    chess::Position board;
    chess::Square square{};
    std::optional<chess::Square> selected;
    std::vector<chess::Move> moves;
};

// The keys' focus is on `focus` (shown where it was, or moved); on the board, `cursor` is where
// its cursor stands (none before the first arrow key of a game).
struct FocusMoved {
    KeyFocus focus = KeyFocus::board;
    std::optional<CursorView> cursor;
};

// The board's cursor moved, or was shown where it was.
struct CursorMoved {
    CursorView cursor;
};

// The move line opened (input/move_line.h).
struct MoveLineOpened {};

// M found no running game to open the line in: the game is over (`game_over`), or there is no
// game, the menu being shown.
struct MoveLineUnavailable {
    bool game_over = false;
};

// One character (UTF-8) was typed into the move line.
struct CharacterTyped {
    std::string character;
};

// Backspace deleted one character (UTF-8) of the move line.
struct CharacterErased {
    std::string character;
};

// The move line closed without a move: Escape, or Backspace on an empty line.
struct MoveLineClosed {};

// The move line's `text` plays no move in `board`, for the reason in `entry`.
struct EntryRefused {
    chess::Position board;
    std::string text;
    chess::Entry entry;
};

// The game's window lost the keyboard focus: another window (and the screen reader speaking
// for it) has it.
struct WindowLeft {};

// The window has the keyboard focus again after WindowLeft; `where` is where the player is.
struct WindowBack {
    Whereabouts where;
};

using Happening =
    std::variant<MovePlayed, OpponentThinking, TakenBack, TakebackRefused, Selected,
                 NothingSelected, NotYours, TakebackInEndedGame, NothingFocused, ResultFound,
                 GameSaved, GameNotSaved, BoardTurned, GameStarted, MenuBack, FocusMoved,
                 CursorMoved, MoveLineOpened, MoveLineUnavailable, CharacterTyped, CharacterErased,
                 MoveLineClosed, EntryRefused, WindowLeft, WindowBack>;

// Hands `what` to every listener: the move sounds first, then the voice. (The order is no rule
// anything relies on: see docs/architecture.md.)
void happened(const Happening& what);

// Hands each of `what`, in order, to every listener.
void hear(const std::vector<Happening>& what);

}  // namespace brackwell
