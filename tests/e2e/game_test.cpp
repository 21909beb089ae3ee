// Whole games through the real frame loop, as a person at the window plays them: presses on
// the menu, on squares and on the game buttons; the opponent answering in its own frame.
#include <algorithm>
#include <fstream>

#include "components/game/engine.h"
#include "game_fixture.h"
#include "main/turn_flow.h"

namespace brackwell::test {
namespace {

using test::PrintTo;

using chess::Square;

// The SAN of the last move of BOARD.
std::string last_san() {
    chess::Position before = BOARD;
    const chess::Move last = before.pop();
    return chess::to_san(before, last);
}

template <std::size_t N>
bool in_book(const std::array<std::string_view, N>& book, const std::string& san) {
    return std::find(book.begin(), book.end(), san) != book.end();
}

TEST_F(GameTest, AsWhiteTheOpponentAnswersFromTheBookInTheFrameItsPauseSays) {
    start_game(chess::White);
    click(chess::E2);
    ASSERT_EQ(app.sel_square, chess::E2);
    for (Square target : {chess::E3, chess::E4}) {
        EXPECT_COLOUR_NEAR(square_pixel(target), tinted(square_colour(target), MOVE_MARKER))
            << chess::square_name(target);
    }
    EXPECT_EQ(square_pixel(chess::E5), square_colour(chess::E5)) << "no marker beyond e4";
    EXPECT_FALSE(thinking_box_shown());

    // The pause is the next number the random source gives from 60 to 300.
    Random expected_random = random;
    const auto expected_due = app.frame + uniform_int(expected_random, MIN_PAUSE, MAX_PAUSE);
    click(chess::E4);
    EXPECT_EQ(BOARD.move_history().size(), 1u);
    EXPECT_EQ(sounds.played, std::vector<MoveSound>{MoveSound::self});
    EXPECT_EQ(square_pixel(chess::E3), square_colour(chess::E3)) << "markers gone";
    EXPECT_TRUE(thinking_box_shown());
    ASSERT_EQ(app.gen_next_move_timer, expected_due);

    await_opponent();
    EXPECT_EQ(app.frame, expected_due + 1);
    EXPECT_TRUE(in_book(black_openings, last_san())) << last_san();
    EXPECT_EQ(sounds.played, (std::vector<MoveSound>{MoveSound::self, MoveSound::opponent}));
    EXPECT_FALSE(thinking_box_shown());
}

TEST_F(GameTest, AsBlackTheOpponentOpensWithoutAPress) {
    Random expected_random = random;
    const int pause = uniform_int(expected_random, MIN_PAUSE, MAX_PAUSE);
    start_game(chess::Black);
    EXPECT_TRUE(app.FLIP_BOARD);
    int game_frames = 0;  // game frames made before the one in which White moves
    while (BOARD.move_history().empty() && game_frames <= MAX_PAUSE + 1) {
        EXPECT_TRUE(thinking_box_shown() || game_frames == 0) << "frame " << game_frames;
        run_pass();
        ++game_frames;
    }
    --game_frames;
    EXPECT_EQ(game_frames, pause);
    EXPECT_GE(game_frames, MIN_PAUSE);
    EXPECT_LE(game_frames, MAX_PAUSE);
    EXPECT_TRUE(in_book(white_openings, last_san())) << last_san();
    EXPECT_EQ(sounds.played, std::vector<MoveSound>{MoveSound::self});
    EXPECT_FALSE(app.gen_next_move_flag);
}

// The game files in the working directory.
std::vector<std::string> archived() {
    if (!std::filesystem::exists("games")) return {};
    return entries("games");
}

TEST_F(GameTest, FoolsMateByPressesAloneIsShownRefusesPressesAndIsArchivedOnce) {
    TemporaryWorkingDirectory dir;
    start_game(chess::White);
    play_all({"f3", "e5", "g4", "Qh4#"});
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(sounds.played, (std::vector<MoveSound>{MoveSound::self, MoveSound::opponent,
                                                     MoveSound::self, MoveSound::check}));
    const auto pending_due = app.gen_next_move_timer;
    run_pass();  // the ended game is seen from the frame after the mate
    ASSERT_TRUE(app.game_over);
    EXPECT_EQ(shell().result_text, "game over: black wins by checkmate");
    EXPECT_EQ(get_game_result(BOARD).text, "black wins by checkmate");
    EXPECT_TRUE(box_shown(*shell().result_surface, RESULT_BOX_AT.x, RESULT_BOX_AT.y));

    // Presses on the board, and on takeback, do nothing; the pending reply never comes.
    const std::string final_fen = BOARD.fen();
    CapturedOutput out;
    click(chess::E1);
    click(chess::A2);
    click_button(TAKEBACK_AT);
    while (app.frame <= pending_due + 1) run_pass();
    EXPECT_FALSE(app.sel_square);
    EXPECT_EQ(BOARD.fen(), final_fen);
    EXPECT_EQ(BOARD.move_history().size(), 4u);
    EXPECT_EQ(sounds.played.size(), 4u);
    EXPECT_EQ(out.str(), "");
    EXPECT_TRUE(archived().empty());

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

// The window's pixels in a rectangle, row by row.
std::vector<gfx::Rgba> pixels(SDL_Rect r) {
    std::vector<gfx::Rgba> out;
    for (int y = r.y; y < r.y + r.h; ++y) {
        for (int x = r.x; x < r.x + r.w; ++x) out.push_back(gfx::get_pixel(*shell().screen, x, y));
    }
    return out;
}

// The window's pixels of one square of the board.
std::vector<gfx::Rgba> square_pixels(Square s) {
    const SDL_Rect r = square_rect(s, app.FLIP_BOARD);
    return pixels({100 + r.x, 100 + r.y, 50, 50});
}

TEST_F(GameTest, BTurnsTheBoardTheMappingAndTheStripsAtOnce) {
    start_game(chess::White);
    play_all({"e4", "d5", "exd5"});  // Black has lost a pawn; Black to move
    ASSERT_FALSE(HasFatalFailure());
    mouse.point = OFF_BOARD;
    run_pass();
    const SDL_Rect upper{100, 30, 390, 50}, lower{100, 520, 390, 50};
    const auto upper_before = pixels(upper), lower_before = pixels(lower);
    ASSERT_NE(upper_before, lower_before) << "one strip shows the lost pawn";
    std::vector<std::vector<gfx::Rgba>> squares_before;
    for (int s = 0; s < 64; ++s) squares_before.push_back(square_pixels(Square(s)));

    CapturedOutput out;
    push_key(SDLK_b);
    press({175, 475});  // bottom row, second file: g8 once turned
    run_pass();
    EXPECT_EQ(out.str(), "True\n");
    EXPECT_EQ(app.sel_square, chess::G8);
    EXPECT_EQ(pixels(upper), lower_before);
    EXPECT_EQ(pixels(lower), upper_before);
    for (int s = 0; s < 64; ++s) {
        const Square sq = Square(s);
        if (sq == chess::G8 || sq == chess::F6 || sq == chess::H6) continue;  // light, markers
        EXPECT_EQ(square_pixels(sq), squares_before[s]) << chess::square_name(sq);
    }
    EXPECT_COLOUR_NEAR(square_pixel(chess::F6), tinted(square_colour(chess::F6), MOVE_MARKER));
    EXPECT_COLOUR_NEAR(square_pixel(chess::H6), tinted(square_colour(chess::H6), MOVE_MARKER));

    click(chess::F6);
    EXPECT_EQ(last_san(), "Nf6") << "the move goes by the turned mapping";
}

TEST_F(GameTest, ASelectionMadeDuringThePauseIsGoneAfterTheOpponentsMove) {
    start_game(chess::White);
    play("e4");
    ASSERT_FALSE(HasFatalFailure());
    click(chess::H7);  // the opponent's pawn: the side to move during the pause
    ASSERT_EQ(app.sel_square, chess::H7);
    EXPECT_COLOUR_NEAR(square_pixel(chess::H5), tinted(square_colour(chess::H5), MOVE_MARKER));

    await_opponent();  // no book answer goes to h6 or h5
    EXPECT_FALSE(app.sel_square);
    EXPECT_TRUE(app.piece_moves.empty());
    EXPECT_EQ(square_pixel(chess::H5), square_colour(chess::H5)) << "no marker left";
    click(chess::H5);  // the old target: nothing to move there
    EXPECT_EQ(BOARD.move_history().size(), 2u);
    EXPECT_FALSE(app.sel_square);
    EXPECT_EQ(sounds.played.size(), 2u);
}

}  // namespace
}  // namespace brackwell::test
