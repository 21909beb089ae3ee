// What the game says, as a chess player would say it: short, the most important first. Each
// function gives the words of one event of the game from the position it happened in; none
// speaks, so every one is tested without a server. Every text is looked up in the player's
// language (i18n/tr.h) when it is asked for; the English texts given here are those of the C
// locale.
#pragma once

#include <ctime>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "chess/entry.h"
#include "chess/position.h"

namespace brackwell::speech {

// What one side has lost: (type, count) in PieceType order, as the captured-piece strips count
// it; a brackwell::LostPieces binds to it.
using LostCounts = std::span<const std::pair<chess::PieceType, int>>;

// "white knight".
std::string piece_words(chess::Piece piece);

// The board cursor on `square`: "e2, white pawn", "e4, empty". While a piece is selected on
// `selected` (with its legal `moves`): its own square adds "selected", a square it can move
// to "a move", one where it takes "takes" ("h7, black pawn, takes"; "d6, empty, takes en
// passant").
std::string cursor_words(const chess::Position& position, chess::Square square,
                         std::optional<chess::Square> selected, std::span<const chess::Move> moves);

// Before the first arrow key there is no cursor to speak of.
std::string no_cursor();

// A selected piece and where it can go, the nearest square first, and what it takes there:
// "white knight g1, to f3 or h3", "white queen h5, to g4, h4, g6 takes pawn or h7 takes pawn",
// "white pawn e5, to e6 or d6 takes pawn en passant"; "white rook a1, no moves".
std::string selection_words(const chess::Position& position, chess::Square square,
                            std::span<const chess::Move> moves);

// A press that leaves nothing selected.
std::string nothing_selected();

// A press on a piece of the side not to move: "black pawn e7, not yours to move".
std::string not_yours_words(const chess::Position& position, chess::Square square);

// `move` played in `before`: "white knight g1 to f3", "black bishop c5 takes knight f2,
// check", "white castles kingside", "white pawn e5 takes pawn d5 en passant, to d6" (the square
// the taken pawn stood on, then where the pawn lands),
// "black pawn b2 takes rook a1, promotes to queen, checkmate".
std::string move_words(const chess::Position& before, const chess::Move& move);

// What a move did to the king of the other side, as its words end.
enum class CheckMark { none, check, checkmate };

// As move_words(before, move), with `mark` known to be what the move did: the words of a move
// whose outcome was worked out where it was played.
std::string move_words(const chess::Position& before, const chess::Move& move, CheckMark mark);

// The player moved a piece of the other side (in the opponent's pause), so the sides swap:
// "you moved black pawn e7 to e5; you now play black". `player_now` is the side the player
// plays from now on.
std::string swap_words(chess::Colour player_now, const chess::Position& before,
                       const chess::Move& move);
// As swap_words above, with `mark` known (move_words with a mark).
std::string swap_words(chess::Colour player_now, const chess::Position& before,
                       const chess::Move& move, CheckMark mark);

// The last move of each side, the newest last: "last moves: white pawn e2 to e4, black knight
// g8 to f6"; "last move: ..." after one; "no moves yet".
std::string last_moves_words(const chess::Position& position);

// The last two moves of `before` taken back: "taken back: white pawn e2 to e4, black pawn e7
// to e5".
std::string takeback_words(const chess::Position& before);

// Why a takeback by `player` in `position` is refused, as the console gives it in figures:
// "takeback not allowed, black to move" or "takeback not allowed, no move pair to take back".
std::string takeback_refused_words(chess::Colour player, const chess::Position& position);

// A takeback asked for once the game is over.
std::string takeback_game_over();

// The whole position: each side's pieces by square (file by file), kings first and pawns last, then
// the side to move (and check): "white: king e1, queen d1, rooks a1 and h1, ... pawns a2, ... and
// h2. black: ... . white to move".
std::string position_words(const chess::Position& position);

// One rank of the board around `square`, a to h: "rank 4: e4 white pawn, the rest empty";
// every square where no more than two are empty ("rank 2: a2 white pawn, b2 empty, ...");
// "rank 4: empty".
std::string rank_words(const chess::Position& position, chess::Square square);

// One file of the board around `square`, 1 to 8, as rank_words reads a rank: "e file: e1
// white king, e2 white pawn, e7 black pawn, e8 black king, the rest empty".
std::string file_words(const chess::Position& position, chess::Square square);

// Whose turn it is and what each side has lost, the dearest first: "white to move. white has
// lost a knight and 2 pawns; black has lost nothing".
std::string turn_and_material_words(const chess::Position& position, LostCounts white_lost,
                                    LostCounts black_lost);

// What attacks `square` on the board as it stands (pinned pieces and guards of a piece there
// included), the cheapest first, White's then Black's: "e4: attacked by white pawn d3 and white
// knight f3; by black queen e7", "e4: attacked by nobody".
std::string attackers_words(const chess::Position& position, chess::Square square);

// The side drawn at the bottom: "black at the bottom".
std::string orientation_words(bool black_at_bottom);

// A game begins: "new game, you play white".
std::string game_start_words(chess::Colour player);

// The pause before the opponent's move: "thinking".
std::string thinking();

// The same pause, saying for which side the machine thinks: "thinking for black" (the sides
// may have swapped since the game began).
std::string thinking_words(chess::Colour machine);

// The archive: "game saved as games/2024-05-01_14-03-07.pgn".
std::string saved_words(std::string_view path);

// The archive by folder and time, the file's name left out: "saved in games, 16 December 2026
// at 03:14".
std::string saved_words(std::string_view folder, const std::tm& when);

// A save that failed, the whole folder and the system's reason, and the two ways on: "game not
// saved in /home/ann/chess/games: Not a directory. back to menu tries again; Escape quits and
// writes the game to standard error".
std::string not_saved_words(std::string_view folder, std::string_view reason);

// The buttons as the keys reach them: "takeback", "back to menu", "play game as white".
std::string takeback_button();
std::string back_to_menu_button();
std::string play_button(chess::Colour colour);

// Screens: the menu at start-up ("brackwell, menu: Down to choose a colour"), when a game is
// left ("menu"), and Enter on the menu with no colour chosen.
std::string menu_at_start();
std::string menu();
std::string menu_how_to();

// Where the player is, in one short sentence, said on arrival (the window gains the focus, or
// speech turns on) and by R before anything else was said: the screen, the player's side,
// whose turn it is (or the game's `result`, already in the player's language, once it has
// ended), and the cursor's square or the focused button's words (`focus`, when a button has the
// focus): "brackwell, game: you play white, white to move, cursor e2"; "brackwell, game: you
// play black, white wins by checkmate, back to menu"; without cursor or focus, the sentence
// ends after the turn.
std::string game_arrival_words(chess::Colour player, const chess::Position& position,
                               std::string_view result, std::optional<chess::Square> cursor,
                               std::string_view focus = {});

// The same on the menu, with the focused button's words: "brackwell, menu: play game as
// white"; with nothing focused, menu_at_start().
std::string menu_arrival_words(std::string_view focus);
// The move line, where a move is typed: it opens ("move:") and closes without a move ("move
// line closed").
std::string move_line_opened();
std::string move_line_closed();

// Why the line does not open: the game is over, or there is no game (the menu).
std::string move_line_game_over();
std::string move_line_on_menu();

// One character typed into the line (UTF-8), said back: "e", "4", "capital N" (so that "B", the
// bishop, is not heard as "b", the file), "dash", "equals", "plus", "hash", "space".
std::string typed_character_words(std::string_view character);

// Why `text`, typed in `position`, plays no move (`entry`, as chess::read_entry read it): "Nz9:
// not a move", "no knight can reach f5", "Nd2: the knight on b1 or the knight on f3?", "white
// knight e2 is pinned", "the king would be in check on f1", "no castling out of check".
std::string entry_refused_words(const chess::Position& position, std::string_view text,
                                const chess::Entry& entry);

// The same refusal as the move line shows it, short enough for its place: the candidates by
// their squares alone ("Nd2: b1 or f3?"), as the board shows their pieces, and text that is no
// move without the text ("not a move"), which may be as wide as the line holds.
std::string entry_refused_label(const chess::Position& position, std::string_view text,
                                const chess::Entry& entry);

// The move line as it shows `text`: "move: Nf3".
std::string move_line_label(std::string_view text);

}  // namespace brackwell::speech
