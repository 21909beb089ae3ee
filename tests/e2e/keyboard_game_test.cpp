// Whole games from the keyboard alone: the menu, moves, a takeback and "back to menu", with the
// pointer resting in a corner, never moved or pressed. This is the keyboard game's one home;
// tests/window/keyboard.sh only checks that the keys of a real X server reach the game.
#include "e2e/game_fixture.h"

namespace brackwell::test {
namespace {

using test::PrintTo;

class KeyboardGameTest : public GameTest, public ::testing::WithParamInterface<chess::Colour> {
  protected:
    static void key(SDL_Keycode k) {
        push_key(k);
        run_pass();
    }
    // The cursor moved onto `target` with Right and Down alone (both wrap), then Space.
    static void press_square(chess::Square target) {
        ASSERT_TRUE(app.cursor);
        const SDL_Rect to = square_rect(target, app.FLIP_BOARD);
        for (int i = 0; i < 16 && app.cursor != target; ++i) {
            const SDL_Rect at = square_rect(*app.cursor, app.FLIP_BOARD);
            key(at.x != to.x ? SDLK_RIGHT : SDLK_DOWN);
        }
        ASSERT_EQ(app.cursor, target);
        key(SDLK_SPACE);
    }
    // The move `san` of the side to move, by the keys.
    static void play_by_keys(const std::string& san) {
        const chess::Move move = chess::parse_san(BOARD, san);
        const std::size_t before = BOARD.move_history().size();
        press_square(move.from_square);
        ASSERT_EQ(app.sel_square, move.from_square) << san;
        press_square(move.to_square);
        ASSERT_EQ(BOARD.move_history().size(), before + 1) << san;
    }
};

TEST_P(KeyboardGameTest, AWholeGameWithATakebackWithoutThePointer) {
    const chess::Colour colour = GetParam();
    const bool white = colour == chess::White;
    mouse.point = {5, 595};  // resting in a corner, never moved
    CapturedOutput out;
    run_pass();
    key(SDLK_DOWN);  // "play game as white"
    if (!white) key(SDLK_DOWN);
    key(SDLK_RETURN);
    ASSERT_EQ(app.SCREEN_MODE, GAME_MODE);
    ASSERT_EQ(app.PLAYER, colour);
    if (!white) await_opponent();

    key(SDLK_UP);  // the cursor shows on the king's pawn
    ASSERT_EQ(app.cursor, white ? chess::E2 : chess::E7);
    play_by_keys(white ? "e4" : "e5");
    await_opponent();
    play_by_keys(white ? "Nf3" : "Nc6");
    await_opponent();
    const std::size_t plies = BOARD.move_history().size();

    key(SDLK_TAB);  // "takeback"
    key(SDLK_SPACE);
    EXPECT_EQ(BOARD.move_history().size(), plies - 2);
    EXPECT_NE(out.str().find("takeback clicked\n"), std::string::npos);

    key(SDLK_TAB);  // "back to menu"
    key(SDLK_RETURN);
    EXPECT_EQ(app.SCREEN_MODE, MENU_MODE);
    run_pass();
    EXPECT_EQ(BOARD.move_history().size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Colours, KeyboardGameTest, ::testing::Values(chess::White, chess::Black),
                         [](const auto& info) {
                             return std::string(info.param == chess::White ? "White" : "Black");
                         });

}  // namespace
}  // namespace brackwell::test
