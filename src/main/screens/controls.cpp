#include "main/screens/controls.h"

#include <exception>
#include <iostream>
#include <string>

#include "chess/notation.h"
#include "components/shared.h"
#include "i18n/tr.h"
#include "main/app_state.h"
#include "main/archive/archive.h"
#include "main/input/keys.h"
#include "main/screens/game_screen.h"
#include "main/voice/announce.h"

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

// The line under the result when a save failed: the folder tried and the system's reason
// ("Not a directory") when the archive gives them, else the failure's message.
std::string failure_line(const std::exception& failure) {
    if (const auto* error = dynamic_cast<const ArchiveError*>(&failure)) {
        return save_failure_line(error->folder(), error->code().message());
    }
    return i18n::fill(i18n::tr("game not saved: {reason}"), {{"reason", failure.what()}});
}

}  // namespace

void takeback(const std::any&) {
    std::cout << "takeback clicked\n";
    if (takeback_allowed()) {
        announce_takeback(BOARD);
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
        announce_takeback_refused();
    }
    std::cout.flush();
}

void go_menu(const std::any&) {
    app.save_failure.clear();
    if (BOARD.is_game_over()) {
        try {
            announce_saved(save_PGN(BOARD));
        } catch (const std::exception& failure) {
            app.save_failure = failure_line(failure);
            announce_not_saved();
            throw;
        }
    }
    app.SCREEN_MODE = MENU_MODE;
    reset_keys();
    BOARD.reset();
    app.game_over = false;
    // A move still pending belongs to the game just left; it must not be played on the new one.
    app.gen_next_move_flag = false;
    clear_selection();
    announce_menu();
}

bool archive_before_exit() {
    if (app.SCREEN_MODE != GAME_MODE || !BOARD.is_game_over()) return true;
    try {
        save_PGN(BOARD);
        return true;
    } catch (const std::exception& failure) {
        std::cerr << "brackwell: could not save the game: " << failure.what() << '\n'
                  << chess::to_pgn(BOARD) << std::endl;
        return false;
    }
}

}  // namespace brackwell
