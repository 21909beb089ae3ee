// Whole games through the real frame loop, as a person at the window plays them: presses on
// the menu, on squares and on the game buttons; the opponent answering in its own frame; the
// archive, by "back to menu". The ways out of the program are tested in tests/main/quit_test.cpp.
#include "game_fixture.h"

namespace brackwell::test {
namespace {

// How "back to menu" archives the ended game is tested in tests/main/controls_test.cpp.
TEST_F(GameTest, FoolsMateByPressesAloneIsShownAndLeftByBackToMenu) {
    TemporaryWorkingDirectory dir;
    start_game(chess::White);
    play_all({"f3", "e5", "g4", "Qh4#"});
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(sounds.played, (std::vector<MoveSound>{MoveSound::self, MoveSound::opponent,
                                                     MoveSound::self, MoveSound::check}));
    const std::string final_fen = BOARD.fen();
    run_pass();  // the ended game is seen from the frame after the mate
    ASSERT_TRUE(app.game_over);
    EXPECT_EQ(shell().result_text, "game over: black wins by checkmate");
    EXPECT_EQ(get_game_result(BOARD).text, "black wins by checkmate");
    EXPECT_TRUE(box_shown(*shell().result_surface, RESULT_BOX_AT.x, RESULT_BOX_AT.y));
    passes(3);
    EXPECT_EQ(BOARD.fen(), final_fen) << "the ended game takes no press and no reply";

    back_to_menu();

    start_game(chess::White);
    EXPECT_EQ(BOARD.fen(), chess::Position().fen());
    EXPECT_TRUE(BOARD.move_history().empty());
    EXPECT_FALSE(app.gen_next_move_flag);
    click(chess::E2);
    EXPECT_EQ(app.piece_moves.size(), 2u) << "the new game takes presses";
    EXPECT_FALSE(app.game_over);
}

}  // namespace
}  // namespace brackwell::test
