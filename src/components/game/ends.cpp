#include "components/game/ends.h"

#include "i18n/tr.h"

namespace brackwell {

// Whether the game of `board` has ended and, if so, its result in the player's words. The end
// tests run in a fixed order and the first that holds names the result. The texts stay English
// here (marked for the template); the screen and the voice translate them with i18n::tr.
GameResult get_game_result(const chess::Position& board) {
    if (!board.is_game_over()) return {false, ""};
    if (board.is_checkmate()) {
        return {true, board.side_to_move() == chess::Black ? i18n::N_("white wins by checkmate")
                                                           : i18n::N_("black wins by checkmate")};
    }
    if (board.is_stalemate()) return {true, i18n::N_("draw by stalemate")};
    if (board.is_insufficient_material()) return {true, i18n::N_("draw by insufficient material")};
    if (board.is_seventyfive_moves()) return {true, i18n::N_("draw by 75-move rule")};
    if (board.is_fivefold_repetition()) return {true, i18n::N_("draw by fivefold repetition")};
    return {true, i18n::N_("draw (other reason)")};
}

}  // namespace brackwell
