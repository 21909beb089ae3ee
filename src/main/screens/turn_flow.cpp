#include "main/screens/turn_flow.h"

#include "components/game/engine.h"
#include "components/shared.h"
#include "i18n/tr.h"
#include "main/app_state.h"
#include "main/happenings.h"
#include "main/input/press.h"
#include "main/platform/seams.h"

namespace brackwell {

namespace {

// Whether the game has ended; an ended game takes no press but on "back to menu" (controls.h),
// and its result is spoken in the frame that finds it.
void find_result() {
    const bool was_over = app.game_over;
    const GameResult& result = board_result();
    app.game_over = result.over;
    if (app.game_over && !was_over) happened(ResultFound{i18n::tr(result.text.c_str())});
}

// Plays `move` on BOARD, made by the player (`by_player`) or the opponent; its sound and its
// words are heard in the same pass. A move of the player's while the opponent's is pending is
// the opponent's side's: the sides swap.
void play(const chess::Move& move, bool by_player) {
    const bool swaps_sides = by_player && app.gen_next_move_flag;
    happened(MovePlayed{BOARD, move, by_player, app.PLAYER, swaps_sides});
    BOARD.push(move);
}

// The opponent's move, in exactly its due frame, while the game runs.
void play_opponent_move() {
    if (!app.gen_next_move_flag || app.gen_next_move_timer != app.frame || app.game_over) return;
    if (const auto choice = do_move(BOARD, *seams.random)) play(choice->move, false);
    app.gen_next_move_flag = false;
    // A selection made before this move belongs to the Position before it.
    clear_selection();
}

// Selects the piece on `square` when it belongs to the side to move; else nothing is selected.
void select(chess::Square square) {
    clear_selection();
    const auto piece = BOARD.piece_at(square);
    if (!piece) return happened(NothingSelected{});
    if (piece->colour != BOARD.side_to_move()) return happened(NotYours{BOARD, square, *piece});
    app.sel_square = square;
    for (const chess::Move& m : BOARD.legal_moves()) {
        if (m.from_square == square) app.piece_moves.push_back(m);
    }
    happened(Selected{BOARD, square, *piece, app.piece_moves});
}

// The player's move to `square` from the selection; false when no selected move goes there.
bool play_selected_move(chess::Square square) {
    for (const chess::Move& m : app.piece_moves) {
        if (m.to_square != square) continue;
        play(m, true);
        clear_selection();
        app.gen_next_move_flag = true;
        app.gen_next_move_timer = next_move_due();
        if (!BOARD.is_game_over()) happened(OpponentThinking{BOARD.side_to_move()});
        return true;
    }
    return false;
}

// The newest press, on the square shown where it began (press.h). An ended game's board takes
// none: its press is the game buttons' (controls.h).
void handle_press() {
    if (app.game_over) return;
    const auto press = take_board_press();
    if (!press) return;
    const auto square = press->square;
    if (!square) {
        clear_selection();
    } else if (app.sel_square && !app.piece_moves.empty()) {
        if (!play_selected_move(*square)) {
            clear_selection();
            happened(NothingSelected{});
        }
    } else {
        select(*square);
    }
}

}  // namespace

void turn_flow() {
    // The result comes first, so that neither a due move nor a press plays on in an ended game.
    find_result();
    play_opponent_move();
    handle_press();
}

}  // namespace brackwell
