#include "main/app_state.h"

#include "components/shared.h"

namespace brackwell {

AppState app;

void reset_app_state() {
    app = AppState{};
    BOARD.reset();
}

void clear_selection() {
    app.sel_square.reset();
    app.piece_moves.clear();
}

}  // namespace brackwell
