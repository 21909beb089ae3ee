// Whole games through the real frame loop: games are started from the menu, moves are made by
// presses on squares, the opponent is waited for frame by frame, and "back to menu" archives.
#pragma once

#include <sstream>

#include "chess/notation.h"
#include "components/game/ends.h"
#include "main/screens/menu.h"
#include "support/pictures.h"
#include "support/shell_fixture.h"

namespace brackwell::test {

// A game read back from its PGN text: the moves replayed from the start, and the result token.
struct ReplayedGame {
    chess::Position position;
    std::string result;
};

// Replays the movetext of a PGN game move by move; a move that is not legal throws.
inline ReplayedGame replay_pgn(const std::string& text) {
    ReplayedGame game;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty() || line.front() == '[') continue;
        std::istringstream tokens(line);
        for (std::string token; tokens >> token;) {
            if (token == "1-0" || token == "0-1" || token == "1/2-1/2" || token == "*") {
                game.result = token;
            } else if (token.back() != '.') {  // not a move number such as "12." or "12..."
                game.position.push(chess::parse_san(game.position, token));
            }
        }
    }
    return game;
}

class GameTest : public ShellTest {
  protected:
    // From the menu, a press on the start button of `colour`; the game is on from the next
    // pass. The button is released in that pass.
    void start_game(chess::Colour colour) {
        ASSERT_EQ(app.SCREEN_MODE, MENU_MODE);
        click_button(colour == chess::White ? WHITE_BUTTON_AT : BLACK_BUTTON_AT);
        ASSERT_EQ(app.SCREEN_MODE, GAME_MODE);
        ASSERT_EQ(app.PLAYER, colour);
        mouse.point = OFF_BOARD;
    }

    // The move `san` of the side to move, made by a press on its piece and one on its target.
    void play(const std::string& san) {
        const chess::Move move = chess::parse_san(BOARD, san);
        const std::size_t before = BOARD.move_history().size();
        click(move.from_square);
        ASSERT_EQ(app.sel_square, move.from_square) << san;
        click(move.to_square);
        ASSERT_EQ(BOARD.move_history().size(), before + 1) << san;
        ASSERT_EQ(BOARD.move_history().back(), move) << san;
    }
    void play_all(const std::vector<std::string>& moves) {
        for (const auto& san : moves) {
            play(san);
            if (::testing::Test::HasFatalFailure()) return;
        }
    }

    // Runs game frames until the pending opponent move has been played in its due frame.
    void await_opponent() {
        ASSERT_TRUE(app.gen_next_move_flag);
        const auto due = app.gen_next_move_timer;
        const std::size_t before = BOARD.move_history().size();
        while (app.frame < due) {
            run_pass();
            ASSERT_EQ(BOARD.move_history().size(), before) << "early, in frame " << app.frame - 1;
        }
        run_pass();
        ASSERT_EQ(BOARD.move_history().size(), before + 1) << "not played in its frame " << due;
        ASSERT_FALSE(app.gen_next_move_flag);
    }

    // A press on "back to menu"; the menu shows from the next pass.
    void back_to_menu() {
        click_button(MENU_AT);
        ASSERT_EQ(app.SCREEN_MODE, MENU_MODE);
        run_pass();  // the menu, which also takes the release
    }

    // Whether the window shows a black box round `text` centred at (x, y): its padding above
    // and left of the text is black.
    static bool box_shown(const SDL_Surface& text, int x, int y) {
        const SDL_Rect r = box_rect(text, {x, y});
        return pixel(x, r.y + 4) == BLACK_PIXEL && pixel(r.x + 4, y) == BLACK_PIXEL;
    }
};

}  // namespace brackwell::test
