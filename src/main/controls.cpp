#include "main/controls.h"

#include <iostream>

#include "components/shared.h"
#include "main/app_state.h"
#include "main/archive.h"

namespace brackwell {

namespace {

// A colour as the console writes it: White is "True", Black "False".
const char* colour_text(std::optional<chess::Colour> colour) {
    if (!colour) return "None";
    return *colour == chess::White ? "True" : "False";
}

// The player is to move and has made at least their first move pair.
bool takeback_allowed() {
    return app.PLAYER == BOARD.side_to_move() && !BOARD.move_history().empty() &&
           BOARD.fullmove_number() > 1;
}

}  // namespace

// Undoes the last two moves when allowed, else prints the refusal with the player and the turn.
void takeback(const std::any&) {
    std::cout << "takeback clicked\n";
    if (takeback_allowed()) {
        BOARD.pop();
        BOARD.pop();
        app.gen_next_move_flag = false;
        app.gen_next_move_timer = 0;
        app.game_over = false;
        clear_selection();
    } else {
        std::cout << "takeback not allowed\n"
                  << "player: " << colour_text(app.PLAYER) << '\n'
                  << "turn: " << colour_text(BOARD.side_to_move()) << '\n';
    }
    std::cout.flush();
    end_press();
}

// Back to the menu; an ended game is archived before BOARD is reset.
void go_menu(const std::any&) {
    app.SCREEN_MODE = MENU_MODE;
    if (BOARD.is_game_over()) save_PGN(BOARD);
    BOARD.reset();
    app.game_over = false;
    end_press();
    // A move still pending belongs to the game just left; it must not be played on the new one.
    app.gen_next_move_flag = false;
    clear_selection();
}

}  // namespace brackwell
