#include "main/screens/turn_flow.h"

#include "components/game/ends.h"
#include "components/game/engine.h"
#include "components/shared.h"
#include "i18n/tr.h"
#include "main/app_state.h"
#include "main/happenings.h"
#include "main/input/move_line.h"
#include "main/input/press.h"
#include "main/platform/seams.h"
#include "speech/words.h"

namespace brackwell {

namespace {

// Whether the game has ended; an ended game takes no press but on "back to menu", and its
// result is spoken in the frame that finds it.
void find_result() {
    const bool was_over = app.game_over;
    const GameResult result = get_game_result(BOARD);
    app.game_over = result.over;
    if (!app.game_over) return;
    if (!was_over) happened(ResultFound{i18n::tr(result.text.c_str())});
    if (take_press_in_ended_game() == EndedGamePress::takeback) happened(TakebackInEndedGame{});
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

// The player's move, made by presses or typed; the opponent's pause begins.
void play_players_move(const chess::Move& move) {
    play(move, true);
    clear_selection();
    app.gen_next_move_flag = true;
    app.gen_next_move_timer = next_move_due();
    if (!BOARD.is_game_over()) happened(OpponentThinking{BOARD.side_to_move()});
}

// The player's move to `square` from the selection; false when no selected move goes there.
bool play_selected_move(chess::Square square) {
    for (const chess::Move& m : app.piece_moves) {
        if (m.to_square != square) continue;
        play_players_move(m);
        return true;
    }
    return false;
}

// The newest press, on the square shown where it began (press.h). In an ended game there is
// none left: find_result took it.
void handle_press() {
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

// The move line's entry, after Enter: played as the presses would play it, which closes the
// line; or refused, the line staying open with its text and the refusal shown in its place.
void handle_entry() {
    MoveLine& line = app.move_line;
    if (!line.entered) return;
    line.entered = false;
    if (!line.open || app.game_over) return;
    if (line.text.empty()) return close_move_line(true);
    const chess::Entry entry = chess::read_entry(BOARD, line.text);
    if (entry.move) {
        close_move_line(false);
        return play_players_move(*entry.move);
    }
    line.refusal = speech::entry_refused_label(BOARD, line.text, entry);
    happened(EntryRefused{BOARD, line.text, entry});
}

}  // namespace

void turn_flow() {
    // The result comes first, so that neither a due move nor a press plays on in an ended game.
    find_result();
    play_opponent_move();
    handle_press();
    handle_entry();
}

}  // namespace brackwell
