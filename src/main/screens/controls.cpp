#include "main/screens/controls.h"

#include <ctime>
#include <exception>
#include <iostream>
#include <string>

#include "chess/notation.h"
#include "components/shared.h"
#include "i18n/tr.h"
#include "main/app_state.h"
#include "main/archive/archive.h"
#include "main/happenings.h"
#include "main/input/keys.h"
#include "main/screens/game_screen.h"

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

// A failed save: the folder tried and the system's reason in the player's language ("Not a
// directory", "Kein Verzeichnis") when the archive gives them, else the failure's message. The
// console's report keeps what() in English.
GameNotSaved not_saved(const std::exception& failure) {
    if (const auto* error = dynamic_cast<const ArchiveError*>(&failure)) {
        return {error->folder(), i18n::system_reason(error->code().value())};
    }
    return {{}, failure.what()};
}

// The two moves a takeback allowed now takes back, with the position before it.
TakenBack taken_back() {
    const auto& history = BOARD.move_history();
    return {BOARD, {history[history.size() - 2], history.back()}};
}

// Why the takeback is refused now.
TakebackRefused refused() {
    const bool opponent = app.PLAYER != BOARD.side_to_move();
    return {app.PLAYER, BOARD,
            opponent ? TakebackRefusal::opponent_to_move : TakebackRefusal::no_move_pair};
}

}  // namespace

void takeback(const std::any&) {
    std::cout << "takeback clicked\n";
    if (takeback_allowed()) {
        happened(taken_back());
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
        happened(refused());
    }
    std::cout.flush();
}

void go_menu(const std::any&) {
    app.save_failure.clear();
    if (BOARD.is_game_over()) {
        try {
            const std::tm local = archive_time();
            happened(GameSaved{save_PGN(BOARD, local), local});
        } catch (const std::exception& failure) {
            const GameNotSaved failed = not_saved(failure);
            app.save_failure = save_failure_text(failed);
            happened(failed);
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
    happened(MenuBack{});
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
