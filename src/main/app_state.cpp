/*
 * Defines the shell's single state value and keeps a cached result of BOARD in it. A query
 * recomputes that result only when the stored key no longer matches BOARD, and a result learnt
 * elsewhere enters the same cache.
 */
#include "main/app_state.h"

#include "components/shared.h"
#include "i18n/tr.h"
#include "main/platform/seams.h"

namespace brackwell {

AppState app;

std::string_view mode_name(ScreenMode mode) { return mode == MENU_MODE ? "menu" : "game"; }

std::ostream& operator<<(std::ostream& out, ScreenMode mode) { return out << mode_name(mode); }

void reset_app_state() {
    app = AppState{};
    BOARD.reset();
}

std::int64_t next_move_due() {
    return app.frame + uniform_int(*seams.random, MIN_PAUSE, MAX_PAUSE);
}

// The reference points into app, so a reset or a query after BOARD changes overwrites what it
// shows.
const GameResult& board_result() {
    KnownResult& known = app.known_result;
    // A fresh cache has clock -1, so the first query after a reset misses.
    if (known.position != BOARD.repetition_key() ||
        known.halfmove_clock != BOARD.halfmove_clock() || known.history != BOARD.move_history()) {
        know_result(get_game_result(BOARD));
    }
    return known.result;
}

// Call this after the move is on BOARD: the key is read from it here.
void know_result(const GameResult& result) {
    app.known_result = {BOARD.repetition_key(), BOARD.halfmove_clock(), BOARD.move_history(),
                        result};
}

void clear_selection() {
    app.sel_square.reset();
    app.piece_moves.clear();
}

Whereabouts whereabouts() {
    Whereabouts where{.screen = app.SCREEN_MODE,
                      .player = app.PLAYER.value_or(chess::White),
                      .board = BOARD,
                      .result = {},
                      .focus = app.key_focus,
                      .cursor = {}};
    if (app.SCREEN_MODE == GAME_MODE && board_result().over) {
        where.result = i18n::tr(board_result().text.c_str());
    }
    if (app.key_focus == KeyFocus::board) where.cursor = app.cursor;
    return where;
}

}  // namespace brackwell
