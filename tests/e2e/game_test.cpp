// Whole games through the real frame loop, as a person at the window plays them: presses on
// the menu, on squares and on the game buttons; the opponent answering in its own frame.
#include <fstream>

#include "game_fixture.h"

namespace brackwell::test {
namespace {

using test::PrintTo;

// The game files in the working directory.
std::vector<std::string> archived() {
    if (!std::filesystem::exists("games")) return {};
    return entries("games");
}

TEST_F(GameTest, FoolsMateByPressesAloneIsShownAndArchivedOnceByBackToMenu) {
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
    EXPECT_TRUE(archived().empty()) << "not before back to menu";

    const std::vector<chess::Move> history = BOARD.move_history();
    back_to_menu();
    ASSERT_EQ(archived().size(), 1u);
    const ReplayedGame replayed =
        replay_pgn(read_file(std::filesystem::path("games") / archived().front()));
    EXPECT_EQ(replayed.position.fen(), final_fen);
    EXPECT_EQ(replayed.position.move_history(), history);
    EXPECT_EQ(replayed.result, "0-1");

    start_game(chess::White);
    EXPECT_EQ(BOARD.fen(), chess::Position().fen());
    EXPECT_TRUE(BOARD.move_history().empty());
    EXPECT_FALSE(app.gen_next_move_flag);
    click(chess::E2);
    EXPECT_EQ(app.piece_moves.size(), 2u) << "the new game takes presses";
    EXPECT_FALSE(app.game_over);
    EXPECT_EQ(archived().size(), 1u);
}

}  // namespace
}  // namespace brackwell::test
