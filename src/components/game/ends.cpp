#include "components/game/ends.h"

namespace brackwell {

// Whether the game of `board` has ended and, if so, its result in the player's words. The end
// tests run in a fixed order and the first that holds names the result.
GameResult get_game_result(const chess::Position& board) {
    if (!board.is_game_over()) return {false, ""};
    if (board.is_checkmate()) {
        return {true, board.side_to_move() == chess::Black ? "white wins by checkmate"
                                                           : "black wins by checkmate"};
    }
    if (board.is_stalemate()) return {true, "draw by stalemate"};
    if (board.is_insufficient_material()) return {true, "draw by insufficient material"};
    if (board.is_seventyfive_moves()) return {true, "draw by 75-move rule"};
    if (board.is_fivefold_repetition()) return {true, "draw by fivefold repetition"};
    return {true, "draw (other reason)"};
}

}  // namespace brackwell
