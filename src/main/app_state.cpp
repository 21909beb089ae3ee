#include "main/app_state.h"

#include "components/shared.h"

namespace brackwell {

AppState app;

std::string_view mode_name(ScreenMode mode) { return mode == MENU_MODE ? "menu" : "game"; }

std::ostream& operator<<(std::ostream& out, ScreenMode mode) { return out << mode_name(mode); }

void reset_app_state() {
    app = AppState{};
    BOARD.reset();
}

void clear_selection() {
    app.sel_square.reset();
    app.piece_moves.clear();
}

}  // namespace brackwell
