#include "main/app_state.h"

#include "components/shared.h"

namespace brackwell {

AppState app;

// Sets every value of the application state to its start value and BOARD to the standard start.
void reset_app_state() {
    app = AppState{};
    BOARD.reset();
}

// Drops the selection: no square, no moves.
void clear_selection() {
    app.sel_square.reset();
    app.piece_moves.clear();
}

// Clears every input flag of the press.
void end_press() {
    app.clicking = false;
    app.clicked = false;
    app.press_point.reset();
}

}  // namespace brackwell
