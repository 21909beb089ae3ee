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

// A game that cannot be saved stays on the screen with the reason under its result, and a
// press after the fault is gone saves it and goes to the menu; no game ever restarts on it.
TEST_F(GameTest, AFinishedGameThatCannotBeSavedStaysOnScreenUntilItIs) {
    TemporaryWorkingDirectory dir;
    std::ofstream("games") << "notes\n";
    start_game(chess::White);
    play_all({"f3", "e5", "g4", "Qh4#"});
    ASSERT_FALSE(HasFatalFailure());
    run_pass();
    ASSERT_TRUE(app.game_over);
    const std::string final_fen = BOARD.fen();

    CapturedOutput out;
    ::testing::internal::CaptureStderr();
    click_button(MENU_AT);
    run_pass();
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(out.str().rfind("error when button back to menu was clicked: ", 0), 0u) << out.str();
    EXPECT_EQ(app.SCREEN_MODE, GAME_MODE);
    EXPECT_EQ(BOARD.fen(), final_fen);
    EXPECT_TRUE(box_shown(*shell().result_surface, RESULT_BOX_AT.x, RESULT_BOX_AT.y));
    const gfx::Surface reason = gfx::render_text(*shell().font, app.save_failure, WHITE_TEXT);
    EXPECT_EQ(app.save_failure, "game not saved: Not a directory");
    const SDL_Rect result = box_rect(*shell().result_surface, RESULT_BOX_AT.x, RESULT_BOX_AT.y);
    const int result_bottom = result.y + result.h;
    EXPECT_TRUE(box_shown(*reason, RESULT_BOX_AT.x, result_bottom + 6 + 10 + reason->h / 2));

    std::filesystem::remove("games");
    back_to_menu();
    EXPECT_EQ(archived().size(), 1u);
    start_game(chess::White);
    EXPECT_EQ(BOARD.fen(), chess::Position().fen());
    EXPECT_FALSE(app.game_over);
}

}  // namespace
}  // namespace brackwell::test
