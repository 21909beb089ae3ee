// Whole games through the real frame loop, as a person at the window plays them: presses on
// the menu, on squares and on the game buttons; the opponent answering in its own frame; the
// archive, by "back to menu" or as the whole program ends.
#include <fstream>
#include <functional>
#include <utility>

#include "game_fixture.h"

namespace brackwell::test {
namespace {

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

// A frame clock that runs a script once, in the wait of the program's first pass, and then
// counts the passes the program makes after it.
class ScriptClock final : public FrameClock {
  public:
    explicit ScriptClock(std::function<void()> script) : script_(std::move(script)) {}
    void wait_frame() override {
        if (stage_ == Stage::before) {
            stage_ = Stage::running;
            script_();
            stage_ = Stage::after;
            if (::testing::Test::HasFatalFailure()) quit();
        } else if (stage_ == Stage::after && ++passes_after > 10) {
            ADD_FAILURE() << "the program did not end";
            quit();
        }
    }
    int passes_after = 0;

  private:
    static void quit() {
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
    }
    enum class Stage { before, running, after };
    std::function<void()> script_;
    Stage stage_ = Stage::before;
};

// The whole program (run_program), from its start-up to its exit status. A script plays in it
// from inside the program's first pass, so that the passes it runs (start_game, play,
// await_opponent, ...) are the program's own; when the script returns, the program's loop goes
// on with whatever events the script left waiting.
class ProgramTest : public GameTest {
  protected:
    void SetUp() override {
        StateTest::SetUp();  // no shell: the program starts its own
        // The program finds its assets under the working directory, as when started there.
        std::filesystem::create_directory_symlink(build_ / "assets", "assets");
    }

    struct Run {
        int status = -1;
        std::string out;
        std::string err;
        int passes_after = 0;  // passes made after the script's, the one that ends the loop too
    };

    Run run_program_with(std::function<void()> script) {
        ScriptClock script_clock(std::move(script));
        seams.clock = &script_clock;
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");  // see ShellTest
        Run run;
        CapturedOutput out;
        ::testing::internal::CaptureStderr();
        run.status = run_program();
        run.err = ::testing::internal::GetCapturedStderr();
        run.out = out.str();
        run.passes_after = script_clock.passes_after;
        seams.clock = &clock;
        return run;
    }

    static void close_window() {
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        push(quit);
    }

    const std::filesystem::path build_ = std::filesystem::current_path();
    TemporaryWorkingDirectory dir_;
};

// A game that "back to menu" could not archive is still on the screen when the program is
// quit: its reason and its text go to standard error, and the status says it was not saved.
TEST_F(ProgramTest, AQuitAfterAFailedBackToMenuWritesTheGameToStandardErrorAndFails) {
    std::ofstream("games") << "a plain file\n";
    std::string pgn;
    const Run run = run_program_with([&] {
        start_game(chess::White);
        play_all({"f3", "e5", "g4", "Qh4#"});
        if (HasFatalFailure()) return;
        run_pass();  // the result is on the screen
        click_button(MENU_AT);
        run_pass();
        ASSERT_EQ(app.save_failure, "game not saved: Not a directory\nin " +
                                        (std::filesystem::current_path() / "games").string());
        pgn = chess::to_pgn(BOARD);
        push_key(SDLK_ESCAPE);
    });
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.passes_after, 1);
    const std::string report =
        "brackwell: could not save the game: cannot write " +
        (std::filesystem::current_path() / "games/2024-05-17_21-05-03.pgn").string() +
        ": Not a directory\n" + pgn + "\n";
    EXPECT_TRUE(run.err.ends_with(report)) << run.err;
    EXPECT_NE(pgn.find("0-1"), std::string::npos) << pgn;
    EXPECT_EQ(read_file("games"), "a plain file\n");
}

// The quit arrives in the batch of the frame in which the opponent's reply is due, and that
// reply mates: the frame is played to its end, and the finished game is archived although its
// result was never on the screen.
TEST_F(ProgramTest, AQuitInThePassWhereTheOpponentMatesArchivesTheGame) {
    const Run run = run_program_with([&] {
        start_game(chess::White);
        play_all({"f3", "e5", "g4"});  // the player moves both sides; Black's reply is pending
        if (HasFatalFailure()) return;
        ASSERT_TRUE(app.gen_next_move_flag);
        while (app.frame < app.gen_next_move_timer) run_pass();
        close_window();
    });
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.passes_after, 1) << "the program ends in the pass that takes the quit";
    EXPECT_EQ(run.out + run.err, "");
    ASSERT_EQ(archived().size(), 1u);
    const ReplayedGame replayed =
        replay_pgn(read_file(std::filesystem::path("games") / archived().front()));
    EXPECT_EQ(replayed.position.move_history().size(), 4u);
    EXPECT_TRUE(replayed.position.is_checkmate()) << replayed.position.fen();
    EXPECT_EQ(replayed.result, "0-1");
}

// Escape and, after it in the same batch of events, the press that would mate: the program
// ends in that pass, and the press plays nothing, so there is no finished game to archive.
TEST_F(ProgramTest, APressAfterEscapeInTheSameBatchDoesNothing) {
    const Run run = run_program_with([&] {
        start_game(chess::White);
        play_all({"f3", "e5", "g4"});
        if (HasFatalFailure()) return;
        click(chess::D8);  // Black's queen, whose move to h4 mates
        ASSERT_EQ(app.sel_square, chess::D8);
        push_key(SDLK_ESCAPE);
        press(centre(chess::H4));
    });
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.passes_after, 1) << "the program ends in the pass that takes Escape";
    EXPECT_EQ(run.out + run.err, "");
    EXPECT_EQ(entries("."), std::vector<std::string>{"assets"}) << "nothing archived";
}

}  // namespace
}  // namespace brackwell::test
